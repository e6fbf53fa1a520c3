#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/busy_button.h"

namespace tovera {

struct MainRuntimeSnapshot;
class StockCountReadback;

// What the count-and-day page reads of the Main controller, with the values
// derived from it once per build.
struct CountDayFacts {
    const MainRuntimeSnapshot* snapshot = nullptr;
    bool busy = false;
    bool runtimeHeld = false;

    const StockCountReadback* count() const;
    bool released() const;
    bool ready() const;
    // A paid return neither recorded nor cancelled holds the Count back.
    bool paidReturnOpen() const;
    bool dayRecorded() const;
    // The recorded day had its FULL or CYCLE Count already.
    bool dayCountTaken() const;
    bool actionsAllowed() const;
    bool canStart() const;
    bool countBlocksBusiness() const;
    // "INITIAL" while no business day is recorded, else "FULL".
    std::string recommendedType() const;
};

class KpiTile;

// The page's three figure tiles: the day or the active count, its review, and
// whether business is blocked or a count could start.
std::vector<KpiTile*> countDayTiles(const CountDayFacts& facts);
// Writes the facts into tiles made by countDayTiles, in place.
void fillCountDayTiles(const std::vector<KpiTile*>& tiles, const CountDayFacts& facts);

// "Start a Count": the INITIAL and FULL cards, `notices` under them when
// given, then the checks in their order. `begin` gives the action of a type's
// button.
QWidget* countStartPanel(const CountDayFacts& facts, const std::function<BusyButton::Action(std::string)>& begin,
                         QWidget* notices = nullptr);

// "Business day": the day's rows, the open-day button, the held-proof check
// while a proof is held, `notices` under them when given, and the notice of an
// active count.
QWidget* businessDayPanel(const CountDayFacts& facts, BusyButton::Action openDay, BusyButton::Action checkAgain,
                          QWidget* notices = nullptr);

}  // namespace tovera
