/*
 * Tells from the digits at one position of a text which GS1 application identifier starts there
 * and how long its value may be. gs1FieldAt looks at two digits first and widens to three and then
 * four only while the shorter prefix decides nothing, so the later tables see just the prefixes
 * that the earlier steps let through. The result carries length limits alone: the value behind the
 * identifier is neither read nor checked, and no state is kept between calls.
 */
#include "features/scanning/gs1_field.h"

#include "protocol/core/shapes.h"

namespace tovera {
namespace {

Gs1Field fixed(std::string_view ai, std::size_t length) { return {std::string(ai), length, length}; }
Gs1Field variable(std::string_view ai, std::size_t maxLength) { return {std::string(ai), std::nullopt, maxLength}; }

std::optional<Gs1Field> fourDigit(std::string_view ai) {
    const int n = asciiDigitsValue(ai);
    // The last digit makes no difference to the length here, so 3100 and 3105 both take six
    // characters. The range stops short of 39nn, which gs1FieldAt hands to amountField instead.
    if (n >= 3100 && n <= 3699) return fixed(ai, 6);
    switch (n) {
        case 7001: return fixed(ai, 13);
        case 7003: return fixed(ai, 10);
        case 7004: return variable(ai, 4);
        case 7006:
        case 8005: return fixed(ai, 6);
        case 7007:
        case 8008: return variable(ai, 12);
        case 8003:
        case 8004: return variable(ai, 30);
        case 8012: return variable(ai, 20);
        case 8020: return variable(ai, 25);
        default: return std::nullopt;
    }
}

std::optional<Gs1Field> threeDigit(std::string_view ai) {
    const int n = asciiDigitsValue(ai);
    if ((n >= 400 && n <= 403) || n == 240 || n == 241 || n == 250 || n == 251 || n == 253) return variable(ai, 30);
    if ((n >= 710 && n <= 717) || n == 243 || n == 254 || n == 420) return variable(ai, 20);
    if (n >= 410 && n <= 417) return fixed(ai, 13);
    switch (n) {
        case 235: return variable(ai, 28);
        case 242: return variable(ai, 6);
        case 255: return variable(ai, 25);
        case 421: return variable(ai, 12);
        case 422:
        case 424:
        case 425:
        case 426: return fixed(ai, 3);
        case 423: return variable(ai, 15);
        case 427: return variable(ai, 3);
        default: return std::nullopt;
    }
}

// The 39nn amounts: 3900-3909 and 3920-3929 amounts, 3910-3919 and 3930-3939
// amounts with a currency, 3940-3943 percentages, 3950-3955 per-unit prices.
std::optional<Gs1Field> amountField(std::string_view ai) {
    // The offset keeps the ranges short: "3922" gives 22 and takes up to 15 characters, while
    // "3932" gives 32 and takes up to 18, the three extra being the currency that gs1Price strips.
    const int n = asciiDigitsValue(ai) - 3900;
    if ((n >= 0 && n <= 9) || (n >= 20 && n <= 29)) return variable(ai, 15);
    if ((n >= 10 && n <= 19) || (n >= 30 && n <= 39)) return variable(ai, 18);
    if (n >= 40 && n <= 43) return fixed(ai, 4);
    if (n >= 50 && n <= 55) return fixed(ai, 6);
    return std::nullopt;
}

}  // namespace

std::optional<Gs1Field> gs1FieldAt(std::string_view text, std::size_t at) {
    const auto digits = [&](std::size_t count) -> std::optional<std::string_view> {
        if (!isAsciiDigitsAt(text, at, count)) return std::nullopt;
        return text.substr(at, count);
    };
    const auto two = digits(2);
    if (!two) return std::nullopt;
    const int n = asciiDigitsValue(*two);
    if (n == 0) return fixed(*two, 18);
    if (n >= 1 && n <= 3) return fixed(*two, 14);
    if (n == 4) return fixed(*two, 16);
    if (n == 10 || n == 21 || n == 22) return variable(*two, 20);
    if (n >= 11 && n <= 19) return fixed(*two, 6);
    if (n == 20) return fixed(*two, 2);
    if (n == 30 || n == 37) return variable(*two, 8);
    if (n == 90) return variable(*two, 30);
    if (n >= 91) return variable(*two, 90);
    // 39 is settled here for good: an unlisted number such as 3960 yields none and never reaches
    // the three-digit table.
    if (n == 39) {
        const auto four = digits(4);
        return four ? amountField(*four) : std::nullopt;
    }
    const auto three = digits(3);
    if (!three) return std::nullopt;
    // Three digits are tried before four, so "2400" is AI 240 with a value that begins with 0,
    // while "8005" finds nothing under 800 and goes on to fourDigit.
    if (auto field = threeDigit(*three)) return field;
    const auto four = digits(4);
    return four ? fourDigit(*four) : std::nullopt;
}

}  // namespace tovera
