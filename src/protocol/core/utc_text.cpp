/*
 * Writes a UTC time as ISO text by splitting it into a calendar day and the time within that day,
 * then choosing a fraction of three or six digits.
 */
#include "protocol/core/utc_text.h"

#include <cstdio>

namespace tovera {

std::string utcIsoText(UtcDateTime at) {
    using namespace std::chrono;
    // Rounds towards the earlier day, so the time of day is not negative even before 1970.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> time(at - day);
    const long long micros = time.subseconds().count();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    char fraction[16];
    // 120000 microseconds give ".120Z", while 120500 need all six digits and give ".120500Z".
    if (micros % 1000 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%03lldZ", micros / 1000);
    } else {
        std::snprintf(fraction, sizeof fraction, ".%06lldZ", micros);
    }
    return std::string(text) + fraction;
}

}  // namespace tovera
