/*
 * Formats decimal text by slicing characters, without converting to a number, so nothing is
 * rounded or overflows. readableDecimalText splits off sign and fraction and hands the integer
 * digits to groupDigitText.
 */
#include "protocol/core/decimal_text.h"

#include "protocol/core/shapes.h"

namespace tovera {

std::string groupDigitText(std::string_view digits) {
    if (!isAsciiDigits(digits)) return std::string(digits);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes before a digit when the digits left, itself included, divide by three:
        // "1234567" gets them at 1 and 4, "123" none.
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

std::string readableDecimalText(std::string_view text, int fraction) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view unsignedPart = text.substr(negative ? 1 : 0);
    const std::size_t point = unsignedPart.find('.');
    const std::string_view integer = unsignedPart.substr(0, point);
    std::string_view digits = point == std::string_view::npos ? std::string_view() : unsignedPart.substr(point + 1);
    if (!isAsciiDigits(integer) || (point != std::string_view::npos && !isAsciiDigits(digits))) {
        return std::string(text);
    }
    // A negative `fraction` counts as 0. "1234.500" gives "1,234.50" with 2 and "1,234.5" with 0.
    const std::size_t kept = fraction > 0 ? static_cast<std::size_t>(fraction) : 0;
    while (digits.size() > kept && digits.back() == '0') digits.remove_suffix(1);

    std::string shown = negative ? "-" : "";
    shown += groupDigitText(integer);
    if (digits.empty() && kept == 0) return shown;
    shown += '.';
    shown += digits;
    shown.append(kept > digits.size() ? kept - digits.size() : 0, '0');
    return shown;
}

}  // namespace tovera
