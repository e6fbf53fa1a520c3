/*
 * Prints a JSON number as text. Integers go straight to std::to_string, while a double is first
 * written in shortest scientific form and then rebuilt by moving the decimal point. Working from
 * that one string means no digit is rounded a second time.
 */
#include "protocol/core/json_number_text.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tovera {

std::string jsonNumberText(const Json& number) {
    // is_number_integer() is also true for unsigned values, so this test comes first; otherwise
    // values above the signed maximum would be read as int64_t.
    if (number.is_number_unsigned()) {
        return std::to_string(number.get<std::uint64_t>());
    }
    if (number.is_number_integer()) {
        return std::to_string(number.get<std::int64_t>());
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number.get<double>(),
                                       std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    if (negative) {
        mantissa.remove_prefix(1);
    }
    std::string_view exponentText = scientific.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    // std::from_chars accepts no leading '+', so the sign is cut off by hand and applied
    // afterwards.
    exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    exponent = negativeExponent ? -exponent : exponent;
    if (exponent <= -7 || exponent >= 21) {
        return std::string(scientific);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') {
            digits += c;
        }
    }
    std::string text;
    if (exponent < 0) {
        // 0.00125 is "1.25e-03": two zeros, then the digits 125.
        text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
        // 1500.0 is "1.5e+03": digits "15" padded to four places, giving "1500.0".
        text = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0') + ".0";
    } else {
        // 1234.5 has exponent 3, so the point follows four digits.
        text = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
               digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return negative ? "-" + text : text;
}

}  // namespace tovera
