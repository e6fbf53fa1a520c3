/*
 * Parses ISO 8601 style text into a wall-clock time and an optional UTC offset. parseIsoDateTime
 * passes one IsoCursor through readDate, readTime and readOffset, each going on where the last one
 * stopped. A malformed or out-of-range part gives nullopt for the whole text, and so does anything
 * left over at the end.
 */
#include "protocol/dto/iso_date_time.h"

#include <chrono>

#include "protocol/shapes.h"

namespace tovera {

namespace {

using namespace std::chrono;

// Reads left to right; every reader consumes only on success.
class IsoCursor {
public:
    explicit IsoCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }

    bool take(char c) {
        if (!atEnd() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool takeOneOf(std::string_view choices, char& taken) {
        if (!atEnd() && choices.find(text_[at_]) != std::string_view::npos) {
            taken = text_[at_++];
            return true;
        }
        return false;
    }

    bool nextIsDigit() const { return !atEnd() && isAsciiDigit(text_[at_]); }

    // Exactly `count` digits as a number.
    std::optional<int> digits(std::size_t count) {
        // at_ never passes the end of the text, so this unsigned subtraction cannot wrap.
        if (text_.size() - at_ < count) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (!isAsciiDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        // Moves on only after every digit has been read, so a failure leaves the position
        // unchanged.
        at_ += count;
        return value;
    }

    // One or more digits read as microseconds; digits beyond the sixth are dropped.
    std::optional<int> fractionMicroseconds() {
        if (!nextIsDigit()) {
            return std::nullopt;
        }
        int micros = 0;
        int place = 0;
        while (nextIsDigit()) {
            // Extra digits are consumed but cut off without rounding: 1234567 gives 123456.
            if (place < 6) {
                micros = micros * 10 + (text_[at_] - '0');
                ++place;
            }
            ++at_;
        }
        // Scales a short fraction up to microseconds: 5 is read as one place and becomes 500000.
        for (; place < 6; ++place) {
            micros *= 10;
        }
        return micros;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Two digits after an optional colon, within 0 ..= maximum.
std::optional<int> clockField(IsoCursor& cursor, int maximum) {
    // The colon stays consumed even if the digits then fail, which does no harm because a failure
    // ends the whole parse.
    cursor.take(':');
    const auto value = cursor.digits(2);
    if (!value || *value > maximum) {
        return std::nullopt;
    }
    return value;
}

std::optional<sys_days> readDate(IsoCursor& cursor) {
    const auto yearValue = cursor.digits(4);
    if (!yearValue) {
        return std::nullopt;
    }
    // A dash after the year demands one after the month too. 2024-01-02 and 20240102 pass, while
    // 2024-0102 and 202401-02 do not.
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
    // Needed before the conversion, because sys_days would carry 2023-02-29 over to 1 March
    // instead of failing.
    if (!date.ok()) {
        return std::nullopt;
    }
    return sys_days{date};
}

std::optional<microseconds> readTime(IsoCursor& cursor) {
    const auto hourValue = cursor.digits(2);
    if (!hourValue || *hourValue > 23) {
        return std::nullopt;
    }
    microseconds time = hours{*hourValue};
    // A digit or a colon means that minutes follow, so 10, 1030 and 10:30 are all read. Anything
    // else ends the time at the hour and is left for the caller, such as a zone sign. A colon with
    // no digits after it fails.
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
    if (!secondValue || *secondValue > 59) {
        return std::nullopt;
    }
    time += seconds{*secondValue};
    char point = 0;
    // A fraction is accepted only after seconds, with a point or a comma, and needs at least one
    // digit.
    if (cursor.takeOneOf(".,", point)) {
        const auto fraction = cursor.fractionMicroseconds();
        if (!fraction) {
            return std::nullopt;
        }
        time += microseconds{*fraction};
    }
    return time;
}

// Minutes east of UTC, or none for a malformed offset.
std::optional<int> readOffset(IsoCursor& cursor, char sign) {
    const auto hourValue = cursor.digits(2);
    if (!hourValue || *hourValue > 23) {
        return std::nullopt;
    }
    int minutesValue = 0;
    // The minutes may be left out, but whatever follows the hour must be minutes.
    if (!cursor.atEnd()) {
        const auto minuteValue = clockField(cursor, 59);
        if (!minuteValue) {
            return std::nullopt;
        }
        minutesValue = *minuteValue;
    }
    // The sign applies to the whole sum: +05:30 gives 330 and -0330 gives -210.
    const int offset = *hourValue * 60 + minutesValue;
    return sign == '-' ? -offset : offset;
}

}  // namespace

std::optional<IsoDateTime> parseIsoDateTime(std::string_view text) {
    IsoCursor cursor(text);
    const auto date = readDate(cursor);
    if (!date) {
        return std::nullopt;
    }
    // A date on its own is complete and stands for midnight with no offset.
    IsoDateTime parsed{LocalDateTime{date->time_since_epoch()}, std::nullopt};
    char separator = 0;
    if (cursor.atEnd()) {
        return parsed;
    }
    if (!cursor.takeOneOf("Tt ", separator)) {
        return std::nullopt;
    }
    const auto time = readTime(cursor);
    if (!time) {
        return std::nullopt;
    }
    parsed.wallClock += *time;
    char zone = 0;
    if (cursor.takeOneOf("Zz", zone)) {
        // Zero marks an explicit UTC zone, while text without a zone leaves the offset empty. In
        // neither case, nor with a signed offset, is wallClock shifted.
        parsed.offsetMinutes = 0;
    } else if (cursor.takeOneOf("+-", zone)) {
        parsed.offsetMinutes = readOffset(cursor, zone);
        if (!parsed.offsetMinutes) {
            return std::nullopt;
        }
    }
    // Refuses trailing characters, for example anything after Z.
    if (!cursor.atEnd()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace tovera
