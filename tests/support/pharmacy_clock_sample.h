#pragma once

#include "main_runtime/write/main_clock.h"
#include "protocol/core/json.h"

namespace tovera::test {

// A pharmacy three hours ahead of UTC with no summer time: an instant late in the evening by UTC, 22:41, is
// 01:41 of the next morning there, whatever zone the computer running the test is set to.
inline Json threeHoursAheadClockRow() {
    return Json{{"country_code", "SA"}, {"business_day_start_time", "06:00"}, {"dst_enabled", false}};
}

inline MainPharmacyClock threeHoursAheadClock() { return MainPharmacyClock(threeHoursAheadClockRow()); }

}  // namespace tovera::test
