#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/design/tv_tone.h"

class QWidget;

namespace tovera {
class AccountingScope;
struct FixedAsset;
}  // namespace tovera

namespace tovera::assets {

// One line of an asset's charges: a charge, a folded run of posted charges or the reversal.
struct ChargeItem {
    QString key;
    QString date;
    std::optional<QString> dateLine;
    QString entry;
    std::optional<QString> entryLine;
    QString how;
    QString charge;
    std::optional<QString> accumulatedAfter;
    QString chip;
    TvTone tone = TvTone::neutral;
    // The start of a folded run, which a tap opens.
    std::optional<std::string> opens;
};

// What the page shows of the schedule beyond the first look.
struct ScheduleView {
    bool allComing = false;
    // The start dates of the folded runs the user opened.
    std::set<std::string> openedRuns;
};

// The lines in date order; on one date posted, reversed, the reversal, due, then worked out.
std::vector<ChargeItem> chargeItems(const AccountingScope& scope, const FixedAsset& asset, const ScheduleView& view);

// The charges section: a table on a wide window, cards on a phone. A tap on a
// folded run tells its start; the show-all button tells nothing.
QWidget* scheduleSection(const AccountingScope& scope, const FixedAsset& asset, const ScheduleView& view, bool phone,
                         std::function<void(const std::string& from)> openRun, std::function<void()> showAll);

}  // namespace tovera::assets
