/*
 * Tests text against fixed shapes by hand, checking length first so that the indexed reads stay
 * within the text. The two UUID checks share one walk and differ just in the digit test passed to
 * it. The digit-run check refuses empty text, and the integer, decimal, date and clock checks lean
 * on that to refuse empty parts. Nothing is copied: matchDecimal returns views into the caller's
 * text, which must outlive them.
 */
#include "protocol/core/shapes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovera {

namespace {

bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLowerHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); }

template <typename Digit>
bool isUuidWith(std::string_view text, Digit digit) {
    // The hyphens first, then the groups between them: no place asks which of the two it holds.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return false;
    }
    // Half-open ranges, so each end is the index of a hyphen or, for 36, the end of the text.
    static constexpr std::array<std::pair<std::size_t, std::size_t>, 5> groups{
        {{0, 8}, {9, 13}, {14, 18}, {19, 23}, {24, 36}}};
    for (const auto& [from, to] : groups) {
        for (std::size_t i = from; i < to; ++i) {
            if (!digit(text[i])) {
                return false;
            }
        }
    }
    return true;
}

// Two ASCII digits at `at` whose value is at most `largest`.
bool isTwoDigits(std::string_view text, std::size_t at, int largest) {
    // The caller must have checked that at + 1 lies within the text; nothing here does.
    if (!isAsciiDigit(text[at]) || !isAsciiDigit(text[at + 1])) {
        return false;
    }
    return (text[at] - '0') * 10 + (text[at + 1] - '0') <= largest;
}

}  // namespace

bool isAsciiDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool isUuidText(std::string_view text) { return isUuidWith(text, isHexDigit); }

bool isLowerUuidText(std::string_view text) { return isUuidWith(text, isLowerHexDigit); }

// Empty text passes, since all_of holds for an empty range; callers that need digits must check
// the size too.
bool isLowerHex(std::string_view text) { return std::all_of(text.begin(), text.end(), isLowerHexDigit); }

bool isSha256Hex(std::string_view text) { return text.size() == 64 && isLowerHex(text); }

bool isCanonicalNonNegativeInteger(std::string_view text) {
    return isAsciiDigits(text) && (text.size() == 1 || text.front() != '0');
}

std::optional<DecimalParts> matchDecimal(std::string_view text, const DecimalForm& form) {
    DecimalParts parts;
    if (form.minus && !text.empty() && text.front() == '-') {
        parts.negative = true;
        text.remove_prefix(1);
    }
    // Without a point, find gives npos and substr(0, npos) takes the whole rest as integer digits.
    // With minus allowed, "-12.50" yields negative, "12" and "50".
    const std::size_t point = text.find('.');
    parts.integerDigits = text.substr(0, point);
    if (!isAsciiDigits(parts.integerDigits) || parts.integerDigits.size() > form.integerDigits) {
        return std::nullopt;
    }
    if (form.noLeadingZero && parts.integerDigits.size() > 1 && parts.integerDigits.front() == '0') {
        return std::nullopt;
    }
    if (point != std::string_view::npos) {
        parts.fractionDigits = text.substr(point + 1);
        // A written point needs digits after it: "5." leaves an empty fraction and is refused, as
        // ".5" was for its empty integer part.
        if (!isAsciiDigits(parts.fractionDigits) || parts.fractionDigits.size() > form.fractionDigits) {
            return std::nullopt;
        }
    }
    return parts;
}

bool isDateShape(std::string_view text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && isAsciiDigits(text.substr(0, 4)) &&
           isAsciiDigits(text.substr(5, 2)) && isAsciiDigits(text.substr(8, 2));
}

bool isClockTime(std::string_view text, ClockSeconds seconds, std::size_t fractionDigits) {
    if (text.size() < 5 || !isTwoDigits(text, 0, 23) || text[2] != ':' || !isTwoDigits(text, 3, 59)) {
        return false;
    }
    // "HH:MM" alone is complete just when seconds are optional.
    if (text.size() == 5) {
        return seconds == ClockSeconds::Optional;
    }
    if (text.size() < 8 || text[5] != ':' || !isTwoDigits(text, 6, 59)) {
        return false;
    }
    if (text.size() == 8) {
        return true;
    }
    // At least nine characters remain possible here, so substr(9) stays in range. With
    // fractionDigits at 0, any fraction is refused.
    const std::string_view fraction = text.substr(9);
    return text[8] == '.' && isAsciiDigits(fraction) && fraction.size() <= fractionDigits;
}

}  // namespace tovera
