#pragma once

#include <functional>
#include <string>

#include "protocol/failures.h"

namespace tovera::test {

// The message of the FormatException the step throws, or "accepted".
inline std::string formatRefusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return "accepted";
}

}  // namespace tovera::test
