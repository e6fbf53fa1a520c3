#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <string>

#include "features/call_center/human_call_center_journal.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

class CallCenterBranchStatus;

// The words of a controller's problem code; a SELL_FIRST refusal names its batch.
QString callCenterProblemText(const std::string& code, const std::optional<SellFirstBatch>& sellFirst);
// "Sell batch B-7 first: it expires 2026-01-31." and its Arabic, the expiry as the server gave it.
QString sellFirstText(const SellFirstBatch& batch);

// What the branch's Main can do now, and the tone it is shown in.
struct BranchStatusWords {
    Words words;
    TvTone tone;
};
BranchStatusWords branchStatusWords(const CallCenterBranchStatus& status);

// A timestamp in the computer's local time: "HH:MM" on `today`, else the
// business date and the time; "—" when it cannot be read.
QString callCenterTime(const std::string& timestamp, QDate today = QDate::currentDate());

}  // namespace tovera
