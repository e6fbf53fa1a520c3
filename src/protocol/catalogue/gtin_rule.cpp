/*
 * Decides whether a code can serve as a catalogue GTIN and derives the sibling codes of a 14-digit
 * one. gtinRule tests shape, then check digit, then restricted ranges, and the first failure is
 * the reason given. The order matters, because the helpers do arithmetic on the characters and
 * lengths that the shape test has admitted.
 */
#include "protocol/catalogue/gtin_rule.h"

#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::size_t kGtinLength = 14;

// The GS1 check digit of the digits before the last one.
char checkDigitFor(std::string_view digits) {
    // Weights run 3, 1, 3 leftwards from the digit before the last. For 12345670 the sum is
    // 21+6+15+4+9+2+3 = 60, and the outer % 10 turns 10 into 0.
    int sum = 0;
    int weight = 3;
    for (std::size_t at = digits.size() - 1; at-- > 0;) {
        sum += (digits[at] - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string padded(std::string_view code) {
    return std::string(kGtinLength - code.size(), '0') + std::string(code);
}

int leadingNumber(std::string_view digits, std::size_t count) {
    int value = 0;
    for (std::size_t at = 0; at < count; ++at) {
        value = value * 10 + (digits[at] - '0');
    }
    return value;
}

bool isRestricted(std::string_view code) {
    if (code.size() == 8) {
        return code.front() == '0' || code.front() == '2';
    }
    // Prefixes are read from the 13-digit form: a 12-digit code starting with 2 gets a zero in
    // front, so p2 is 2.
    const std::string gtin13 = padded(code).substr(1);
    const int p2 = leadingNumber(gtin13, 2);
    const int p3 = leadingNumber(gtin13, 3);
    return (p2 >= 20 && p2 <= 29) || p2 == 2 || p2 == 4 || p3 >= 980;
}

}  // namespace

bool gtinCheckDigitValid(std::string_view digits) {
    return isAsciiDigits(digits) && digits.back() == checkDigitFor(digits);
}

GtinCheck gtinRule(std::string_view code) {
    const std::string_view trimmed = trimWhiteSpace(code);
    const std::size_t length = trimmed.size();
    if (!isAsciiDigits(trimmed) || (length != 8 && length != 12 && length != 13 && length != 14)) {
        return GtinCheck::refused(GtinProblem::shape);
    }
    if (!gtinCheckDigitValid(trimmed)) {
        return GtinCheck::refused(GtinProblem::checkDigit);
    }
    if (isRestricted(trimmed)) {
        return GtinCheck::refused(GtinProblem::restricted);
    }
    return GtinCheck::accepted(padded(trimmed));
}

std::vector<std::string> gtinItemForms(std::string_view code) {
    // The input comes first as given, without a test of its check digit.
    std::vector<std::string> forms{std::string(code)};
    // Indicator 9 marks variable-measure items, which have no packaging levels.
    if (code.size() != kGtinLength || !isAsciiDigits(code) || code.front() == '9') {
        return forms;
    }
    for (char indicator = '0'; indicator <= '8'; ++indicator) {
        if (indicator == code.front()) {
            continue;
        }
        // The final '0' only holds the place; checkDigitFor ignores it, and the digit differs by
        // indicator.
        std::string form = indicator + std::string(code.substr(1, 12)) + '0';
        form.back() = checkDigitFor(form);
        forms.push_back(std::move(form));
    }
    return forms;
}

}  // namespace tovera
