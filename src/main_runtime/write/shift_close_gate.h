#pragma once

#include <string_view>

#include "protocol/core/failures.h"

namespace tovera {

// The runtime-state row that, while present, holds counter commands until the
// last shift is closed.
inline constexpr std::string_view kCloseShiftRequiredKey = "CLOSE_SHIFT_REQUIRED";

class ShiftCloseRequired : public StateError {
public:
    ShiftCloseRequired() : StateError("Close the last shift to start the new day") {}
    const char* typeName() const noexcept override { return "ShiftCloseRequired"; }
};

}  // namespace tovera
