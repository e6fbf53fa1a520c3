#pragma once

#include <chrono>
#include <string>

#include "protocol/core/utc_text.h"

namespace tovera::test {

// This moment on the computer's clock, as the service stamps a change it makes.
inline std::string wallClockText() {
    return utcIsoText(std::chrono::time_point_cast<UtcDateTime::duration>(std::chrono::system_clock::now()));
}

}  // namespace tovera::test
