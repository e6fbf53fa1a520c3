#pragma once

#include <chrono>

#include "protocol/core/business_days.h"

namespace tovera::local {

// The service stamps what it keeps on the computer's clock.
inline UtcDateTime serviceNow() {
    return std::chrono::time_point_cast<UtcDateTime::duration>(std::chrono::system_clock::now());
}

}  // namespace tovera::local
