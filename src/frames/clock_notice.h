#pragma once

#include <QString>

#include <functional>

namespace tovera {

class StatusChipButton;

// "Clock is wrong" (short, "main-clock-off-line") or "This computer's clock
// is wrong" (long, "main-clock-off-chip").
QString clockOffChipText(bool shortForm);

// The warn chip of a clock that is off; a tap runs `openMain`, the Main home
// page showing how far off it is.
StatusChipButton* clockOffChip(bool shortForm, std::function<void()> openMain);

}  // namespace tovera
