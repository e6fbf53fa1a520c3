/*
 * Decodes two pharmacy settings from JSON; each factory builds its object only after both the
 * value and its row version have been read and checked.
 */
#include "protocol/identity/pharmacy_settings.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"

namespace tovera {
namespace {

std::int64_t rowVersionOf(const Json& setting) {
    const std::optional<std::int64_t> version = jsonInt64Member(setting, "row_version");
    if (!version) throw FormatException("Expected row version");
    return *version;
}

// 00:00 to 23:59 with two-digit hours and minutes.
bool isClockTime(std::string_view text) {
    // The length is tested first, which makes the fixed positions after it valid to read. "7:30"
    // fails here on its length, while "24:00" has the right shape and fails the hour limit below.
    if (text.size() != 5 || text[2] != ':' || !isAsciiDigitsAt(text, 0, 2) || !isAsciiDigitsAt(text, 3, 2)) {
        return false;
    }
    return asciiDigitsValue(text.substr(0, 2)) <= 23 && asciiDigitsValue(text.substr(3, 2)) <= 59;
}

}  // namespace

FirstExpiryFirstOut FirstExpiryFirstOut::fromJson(const Json& setting) {
    if (!isBooleanMember(setting, "force_first_expiry_first_out")) throw FormatException("Expected the setting");
    const bool force = memberIsTrue(setting, "force_first_expiry_first_out");
    return FirstExpiryFirstOut(force, rowVersionOf(setting));
}

NewDayTime NewDayTime::fromJson(const Json& setting) {
    std::string time = stringField(setting, "new_day_time");
    // Read before the clock check, so a setting with no version and a bad time reports the
    // version.
    const std::int64_t version = rowVersionOf(setting);
    if (!isClockTime(time)) throw FormatException("Expected HH:MM new-day time");
    return NewDayTime(std::move(time), version);
}

}  // namespace tovera
