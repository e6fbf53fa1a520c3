#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

// Hand-written checkers for the fixed text shapes of the protocol. They stand
// in for anchored patterns: each accepts the whole text or nothing (no final
// newline slips through), and digits are ASCII 0-9 only.
namespace tovera {

inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// One or more ASCII digits and nothing else.
bool isAsciiDigits(std::string_view text);

// `count` ASCII digits starting at `at`, all within the text.
inline bool isAsciiDigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    return at + count <= text.size() && isAsciiDigits(text.substr(at, count));
}

// The value of a short run of ASCII digits the caller has already checked.
inline int asciiDigitsValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// 8-4-4-4-12 hexadecimal digits of either case, no braces, no white space.
bool isUuidText(std::string_view text);

// The same shape with lower-case hexadecimal digits only.
bool isLowerUuidText(std::string_view text);

// Zero or more lower-case hexadecimal digits.
bool isLowerHex(std::string_view text);

// Exactly 64 lower-case hexadecimal digits: a SHA-256 as the protocol writes it.
bool isSha256Hex(std::string_view text);

// 0 or a digit 1-9 followed by digits: no sign, no leading zero, no white space.
bool isCanonicalNonNegativeInteger(std::string_view text);

// The accepted form of a decimal text: at least one integer digit, then
// optionally a point and at least one fraction digit.
struct DecimalForm {
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
    bool minus = false;                        // an optional leading '-'
    std::size_t integerDigits = kUnbounded;    // at most this many integer digits
    std::size_t fractionDigits = kUnbounded;   // at most this many fraction digits
    bool noLeadingZero = false;                // integer part 0 or starting with 1-9
};

struct DecimalParts {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;  // empty when no point was written
};

// The parts of the text when it has the given form, else nothing.
std::optional<DecimalParts> matchDecimal(std::string_view text, const DecimalForm& form = {});

// "YYYY-MM-DD" with ASCII digits; the shape only, not the calendar.
bool isDateShape(std::string_view text);

enum class ClockSeconds { Optional, Required };

// "HH:MM" or "HH:MM:SS" with hours 00-23, minutes and seconds 00-59, and after
// the seconds optionally a point and 1 to `fractionDigits` digits.
bool isClockTime(std::string_view text, ClockSeconds seconds, std::size_t fractionDigits = 0);

}  // namespace tovera
