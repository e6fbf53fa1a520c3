/*
 * Turns instants into a pharmacy's local dates, business days and wall-clock texts, and back. A
 * MainPharmacyClock checks its configuration once in the constructor and afterwards only reads it.
 * Its conversions find the offset in force at the instant or wall time, then do plain arithmetic
 * on it. Egypt with summer time enabled follows a rule coded here, while other countries add the
 * adjustment of a configured period to a fixed offset.
 */
#include "main_runtime/write/main_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

using namespace std::chrono;

constexpr std::int64_t millisecondsPerDay = 86'400'000;

// Whole hours ahead of UTC, before any summer-time adjustment.
struct CountryOffset {
    std::string_view code;
    int hours;
};

constexpr CountryOffset countryOffsets[] = {
    {"EG", 2}, {"SA", 3}, {"AE", 4}, {"KW", 3}, {"QA", 3}, {"BH", 3}, {"OM", 4}, {"JO", 3}, {"US", -5},
    {"GB", 0}, {"DE", 1}, {"FR", 1}, {"IT", 1}, {"ES", 1}, {"SD", 2}, {"LY", 2}, {"IQ", 3}, {"LB", 2},
};

[[noreturn]] void unsupportedConfiguration() {
    throw FormatException("Unsupported pharmacy time configuration");
}

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Expects digits only; callers check the format first, since another character would silently give
// a wrong number.
int digitsValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Date and time to the second: the first 19 characters of the ISO-8601 text.
std::string isoSeconds(UtcDateTime value) {
    const sys_days day = floor<days>(value);
    const hh_mm_ss time{floor<seconds>(value - day)};
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return isoDay(UtcDateTime{day}) + text;
}

// The wall time must already include the offset, which is only written behind it: -300 minutes
// gives "-05:00". The sign is taken separately so that the division works on a positive number.
std::string offsetText(UtcDateTime wall, int offsetMinutes) {
    const int magnitude = std::abs(offsetMinutes);
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return isoSeconds(wall) + text;
}

UtcDateTime utcTimeOf(const ProtocolInstant& instant) { return UtcDateTime{microseconds{instant.microseconds()}}; }

// Whole milliseconds of an instant, rounded down.
std::int64_t millisecondsOf(const ProtocolInstant& instant) {
    return floor<milliseconds>(utcTimeOf(instant)).time_since_epoch().count();
}

// Weekday subtraction wraps to 0 to 6 days, so the day itself is returned when it already matches.
// For 30 April 2024, a Tuesday, and Friday, it goes back 4 days to 26 April.
sys_days lastWeekdayOnOrBefore(sys_days day, weekday wanted) { return day - (weekday{day} - wanted); }

// Egypt's summer time since 2023: from 00:00 local standard time on the last
// Friday of April to 24:00 local summer time on the last Thursday of October.
int egyptOffsetMinutes(UtcDateTime instant) {
    // The UTC year is enough, because the changes fall in April and October, far from the turn of
    // the year.
    const year y = year_month_day{floor<days>(instant)}.year();
    if (y < year{2023}) return 120;
    // Midnight at +02:00 is 22:00 UTC the evening before: in 2024 the start is 25 April 22:00 UTC.
    const UtcDateTime start = lastWeekdayOnOrBefore(sys_days{y / April / 30}, Friday) - hours{2};
    // The end of Thursday at +03:00 is 21:00 UTC on that same Thursday, in 2024 on 31 October.
    const UtcDateTime end = lastWeekdayOnOrBefore(sys_days{y / October / 31}, Thursday) + hours{21};
    return start <= instant && instant < end ? 180 : 120;
}

// The instant an Egyptian wall-clock time names: the earlier one in the
// repeated autumn hour; in the lost spring hour, the reading an hour later.
UtcDateTime egyptWallToUtc(UtcDateTime wall) {
    // The wall time is read as if it were UTC here. A full day on either side outweighs that error
    // of two or three hours, so the two offsets are those before and after a nearby change.
    const int before = egyptOffsetMinutes(wall - hours{24});
    const int after = egyptOffsetMinutes(wall + hours{24});
    std::optional<UtcDateTime> earliest;
    for (const int candidate : {before, after}) {
        const UtcDateTime instant = wall - minutes{candidate};
        // A candidate counts only if it is really in force at the instant it yields. For 23:30 on
        // 31 October 2024 both do, giving 20:30 and 21:30 UTC, and the earlier is kept.
        if (egyptOffsetMinutes(instant) == candidate && (!earliest || instant < *earliest)) earliest = instant;
    }
    // In the lost hour neither candidate fits. 00:30 on 26 April 2024 then takes the earlier
    // offset, giving 22:30 UTC, which reads as 01:30 in summer time.
    return earliest.value_or(wall - minutes{before});
}

// Adjustments may be fractions of an hour: 3 and 0.5 give 210 minutes.
int roundedMinutes(int offsetHours, double adjustmentHours) {
    return static_cast<int>(std::lround((offsetHours + adjustmentHours) * 60.0));
}

}  // namespace

UtcDateTime MainClock::utc() const { return utcTimeOf(now()); }

ProtocolInstant SystemMainClock::now() const {
    const UtcDateTime current = floor<microseconds>(system_clock::now());
    char fraction[16];
    // Six padded digits keep the place value: 42 microseconds must read ".000042Z".
    std::snprintf(fraction, sizeof fraction, ".%06lldZ",
                  static_cast<long long>((current - floor<seconds>(current)).count()));
    return ProtocolInstant::parse(isoSeconds(current) + fraction);
}

Json MainPharmacyClock::configurationOf(const Json& pharmacyRow) {
    Json configuration = Json::object();
    for (const char* key : {"country_code", "business_day_start_time", "dst_enabled", "dst_periods"}) {
        // Absent members stay absent, so a clock made from the copy meets the same checks as one
        // made from the whole row.
        if (const Json* value = findMember(pharmacyRow, key)) configuration[key] = *value;
    }
    return configuration;
}

MainPharmacyClock::MainPharmacyClock(const Json& pharmacyRow) : configuration_(configurationOf(pharmacyRow)) {
    const Json* country = findMember(pharmacyRow, "country_code");
    if (country == nullptr || !country->is_string()) unsupportedConfiguration();
    // " eg " and "EG" name the same country.
    const std::string code = upperAscii(trimWhiteSpace(country->get_ref<const std::string&>()));
    const auto* known = std::find_if(std::begin(countryOffsets), std::end(countryOffsets),
                                     [&](const CountryOffset& entry) { return entry.code == code; });
    if (known == std::end(countryOffsets)) unsupportedConfiguration();
    offsetHours_ = known->hours;

    const Json* start = findMember(pharmacyRow, "business_day_start_time");
    if (start == nullptr || !start->is_string()) unsupportedConfiguration();
    const std::string_view startTime = trimWhiteSpace(start->get_ref<const std::string&>());
    if (!isClockTime(startTime, ClockSeconds::Optional)) unsupportedConfiguration();
    // A text longer than "HH:MM" carries seconds from position 6. The format check above makes
    // these fixed positions valid.
    const int startSeconds = startTime.size() > 5 ? digitsValue(startTime.substr(6, 2)) : 0;
    startMilliseconds_ = digitsValue(startTime.substr(0, 2)) * 3'600'000LL +
                         digitsValue(startTime.substr(3, 2)) * 60'000LL + startSeconds * 1'000LL;

    const Json* dstEnabled = findMember(pharmacyRow, "dst_enabled");
    if (dstEnabled == nullptr || !dstEnabled->is_boolean()) unsupportedConfiguration();
    enabled_ = dstEnabled->get<bool>();
    // With this flag set the offsets ignore dst_periods, though the periods are still checked
    // below. With summer time disabled Egypt stays at its fixed +02:00.
    cairo_ = enabled_ && code == "EG";

    const Json* periods = findMember(pharmacyRow, "dst_periods");
    if (periods != nullptr && !periods->is_null()) {
        if (!periods->is_array()) throw FormatException("DST periods array required");
        for (const Json& item : *periods) {
            if (!item.is_object()) throw FormatException("DST period object required");
            // The adjustment is one hour unless the period states its own.
            DstPeriod period{tovera::calendarDate(stringField(item, "start_date")),
                             tovera::calendarDate(stringField(item, "end_date")), 1.0};
            const Json* adjustment = findMember(item, "adjustment_hours");
            if (adjustment != nullptr && !adjustment->is_null()) {
                if (!adjustment->is_number()) throw FormatException("Invalid DST period");
                period.adjustmentHours = adjustment->get<double>();
            }
            // Dates are compared as text, which follows calendar order for YYYY-MM-DD. A period of
            // a single day is allowed.
            if (period.startDate > period.endDate || !std::isfinite(period.adjustmentHours) ||
                period.adjustmentHours < -3.0 || period.adjustmentHours > 3.0) {
                throw FormatException("Invalid DST period");
            }
            periods_.push_back(std::move(period));
        }
    }
    // Sorting by start date lets the loop below find any overlap by comparing neighbours alone.
    std::stable_sort(periods_.begin(), periods_.end(),
                     [](const DstPeriod& left, const DstPeriod& right) { return left.startDate < right.startDate; });
    for (std::size_t i = 1; i < periods_.size(); ++i) {
        // Both dates are inclusive, so neighbours may not share a day.
        if (periods_[i].startDate <= periods_[i - 1].endDate) {
            throw FormatException("Overlapping inclusive DST periods");
        }
    }
}

std::string cairoDayOf(const ProtocolInstant& instant) {
    const UtcDateTime at = utcTimeOf(instant);
    return isoDay(at + minutes{egyptOffsetMinutes(at)});
}

double MainPharmacyClock::adjustmentOn(std::string_view date) const {
    for (const DstPeriod& period : periods_) {
        // Periods cannot overlap after construction, so at most one matches.
        if (period.startDate <= date && date <= period.endDate) return period.adjustmentHours;
    }
    return 0.0;
}

int MainPharmacyClock::offsetMinutesAt(UtcDateTime instant) const {
    if (cairo_) return egyptOffsetMinutes(instant);
    if (!enabled_) return offsetHours_ * 60;
    // The date that selects the period is taken at the standard offset, because the adjusted one
    // is not known yet. A period therefore begins and ends at midnight standard time.
    return roundedMinutes(offsetHours_, adjustmentOn(isoDay(instant + hours{offsetHours_})));
}

// Moving the local time back by the shift makes a day begin at the shift instead of at midnight.
// With a 06:00 start, 03:00 on 2 May becomes 21:00 on 1 May and so belongs to 1 May.
std::string MainPharmacyClock::localDate(const ProtocolInstant& instant, std::int64_t shiftMilliseconds) const {
    const std::int64_t local =
        millisecondsOf(instant) + offsetMinutesAt(utcTimeOf(instant)) * 60'000LL - shiftMilliseconds;
    return isoDay(UtcDateTime{milliseconds{local}});
}

std::string MainPharmacyClock::calendarDate(const ProtocolInstant& instant) const { return localDate(instant, 0); }

std::string MainPharmacyClock::businessDate(const ProtocolInstant& instant) const {
    return localDate(instant, startMilliseconds_);
}

int MainPharmacyClock::minuteOfBusinessDay(const ProtocolInstant& instant) const {
    const std::int64_t value =
        millisecondsOf(instant) + offsetMinutesAt(utcTimeOf(instant)) * 60'000LL - startMilliseconds_;
    // The second remainder keeps the result positive when the value is negative, as for instants
    // before 1970. With a 06:00 start, 05:59 gives 1439.
    const std::int64_t intoDay = ((value % millisecondsPerDay) + millisecondsPerDay) % millisecondsPerDay;
    return static_cast<int>(intoDay / 60'000);
}

std::string MainPharmacyClock::dayStart() const {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(startMilliseconds_ / 3'600'000),
                  static_cast<int>(startMilliseconds_ % 3'600'000 / 60'000));
    return text;
}

PharmacyWallTime MainPharmacyClock::wallTime(std::string_view businessDate, int minute) const {
    const std::string date = tovera::calendarDate(businessDate);
    const year_month_day day{year{digitsValue(std::string_view(date).substr(0, 4))},
                             month{static_cast<unsigned>(digitsValue(std::string_view(date).substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(digitsValue(std::string_view(date).substr(8, 2)))}};
    // Minutes count from the start of the business day, so with a 06:00 start minute 1200 is 02:00
    // on the next calendar date.
    const UtcDateTime wall = sys_days{day} + milliseconds{startMilliseconds_} + minutes{minute};
    if (cairo_) {
        const UtcDateTime instant = egyptWallToUtc(wall);
        // The text is rebuilt from the instant, since a time in the lost spring hour has to be
        // shown an hour later than asked.
        const int offset = egyptOffsetMinutes(instant);
        return {offsetText(instant + minutes{offset}, offset), instant};
    }
    // Only the wall time is known at this point, so its own date selects the period.
    const int offset = roundedMinutes(offsetHours_, enabled_ ? adjustmentOn(isoDay(wall)) : 0.0);
    return {offsetText(wall, offset), wall - minutes{offset}};
}

std::string MainPharmacyClock::wallTimeOf(UtcDateTime value) const {
    const int offset = offsetMinutesAt(value);
    return offsetText(value + minutes{offset}, offset);
}

std::string MainPharmacyClock::clockTimeOf(const ProtocolInstant& instant) const {
    // The wall text reads "YYYY-MM-DDTHH:MM:SS+HH:MM".
    return wallTimeOf(UtcDateTime{std::chrono::microseconds{instant.microseconds()}}).substr(11, 5);
}

}  // namespace tovera
