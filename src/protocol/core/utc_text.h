#pragma once

#include <string>

#include "protocol/core/business_days.h"

namespace tovera {

// "YYYY-MM-DDTHH:MM:SS.mmmZ", with six fraction digits when the time has
// microseconds beyond the millisecond.
std::string utcIsoText(UtcDateTime at);

}  // namespace tovera
