/*
 * Reads an ISO-8601 date, optionally followed by a time and a UTC offset, in one pass from left to
 * right. The helpers share a single cursor and each consumes its own part, so their order is the
 * grammar. A part that does not fit makes the whole result empty, as does text left over at the
 * end.
 */
#include "protocol/core/iso_date_time.h"

#include <chrono>

#include "protocol/core/digit_cursor.h"

namespace tovera {

namespace {

using namespace std::chrono;

// Two digits after an optional colon, within 0 ..= maximum.
std::optional<int> clockField(DigitCursor& cursor, int maximum) {
    // The result is ignored on purpose: "+0530" and "+05:30" both pass.
    cursor.take(':');
    const auto value = cursor.digits(2);
    if (!value || *value > maximum) {
        return std::nullopt;
    }
    return value;
}

std::optional<sys_days> readDate(DigitCursor& cursor) {
    const auto yearValue = cursor.digits(4);
    if (!yearValue) {
        return std::nullopt;
    }
    // A dash after the year makes the second one compulsory: "2024-01-15" and "20240115" pass,
    // "2024-0115" does not.
    const bool extended = cursor.take('-');
    const auto monthValue = cursor.digits(2);
    if (!monthValue || (extended && !cursor.take('-'))) {
        return std::nullopt;
    }
    const auto dayValue = cursor.digits(2);
    if (!dayValue) {
        return std::nullopt;
    }
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    // The digits alone allow days such as 30 February; the calendar check must come before the
    // conversion to sys_days.
    if (!date.ok()) {
        return std::nullopt;
    }
    return sys_days{date};
}

std::optional<microseconds> readTime(DigitCursor& cursor) {
    const auto hourValue = cursor.digits(2);
    if (!hourValue || *hourValue > 23) {
        return std::nullopt;
    }
    microseconds time = hours{*hourValue};
    // With neither a digit nor a colon next, the time ends at the hour: "14+02" is 14:00, and the
    // plus is left for the offset.
    if (!cursor.nextIsDigit() && !cursor.take(':')) {
        return time;
    }
    const auto minuteValue = cursor.digits(2);
    if (!minuteValue || *minuteValue > 59) {
        return std::nullopt;
    }
    time += minutes{*minuteValue};
    if (!cursor.nextIsDigit() && !cursor.take(':')) {
        return time;
    }
    const auto secondValue = cursor.digits(2);
    // A leap second written as 60 is refused.
    if (!secondValue || *secondValue > 59) {
        return std::nullopt;
    }
    time += seconds{*secondValue};
    if (cursor.takeOneOf(".,")) {
        const auto fraction = cursor.fractionMicroseconds();
        if (!fraction) {
            return std::nullopt;
        }
        time += microseconds{*fraction};
    }
    return time;
}

// Minutes east of UTC, or none for a malformed offset.
std::optional<int> readOffset(DigitCursor& cursor, char sign) {
    const auto hourValue = cursor.digits(2);
    if (!hourValue || *hourValue > 23) {
        return std::nullopt;
    }
    int minutesValue = 0;
    if (!cursor.atEnd()) {
        const auto minuteValue = clockField(cursor, 59);
        if (!minuteValue) {
            return std::nullopt;
        }
        minutesValue = *minuteValue;
    }
    // The sign covers hours and minutes together: "-0330" gives -(3 * 60 + 30) = -210.
    const int offset = *hourValue * 60 + minutesValue;
    return sign == '-' ? -offset : offset;
}

}  // namespace

std::optional<IsoDateTime> parseIsoDateTime(std::string_view text) {
    DigitCursor cursor(text);
    const auto date = readDate(cursor);
    if (!date) {
        return std::nullopt;
    }
    IsoDateTime parsed{LocalDateTime{date->time_since_epoch()}, std::nullopt};
    if (cursor.atEnd()) {
        return parsed;
    }
    if (!cursor.takeOneOf("Tt ")) {
        return std::nullopt;
    }
    const auto time = readTime(cursor);
    if (!time) {
        return std::nullopt;
    }
    // The wall clock stays as written: "10:00+02:00" keeps 10:00 beside an offset of 120. Without
    // a zone the offset stays empty, which differs from the 0 of "Z".
    parsed.wallClock += *time;
    if (cursor.takeOneOf("Zz")) {
        parsed.offsetMinutes = 0;
    } else if (const auto sign = cursor.takeOneOf("+-")) {
        parsed.offsetMinutes = readOffset(cursor, *sign);
        if (!parsed.offsetMinutes) {
            return std::nullopt;
        }
    }
    if (!cursor.atEnd()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace tovera
