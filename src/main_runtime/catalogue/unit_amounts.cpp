/*
 * Normalizes typed numbers to Latin digits and converts a price between quantities in integer
 * units. The two functions are independent of each other: the first leaves judging the text to a
 * parser, while the second parses its own arguments and refuses unusable ones.
 */
#include "main_runtime/catalogue/unit_amounts.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr char32_t kArabicIndicZero = 0x0660;
constexpr char32_t kExtendedArabicIndicZero = 0x06F0;
constexpr char32_t kArabicDecimalSeparator = 0x066B;

// The Latin character a typed code point stands for, or 0 to keep it as it is.
char latinFor(char32_t codePoint) {
    // Both digit blocks are contiguous, so the offset from zero is the digit: U+0663 minus U+0660
    // is 3, giving '3'.
    if (codePoint >= kArabicIndicZero && codePoint <= kArabicIndicZero + 9) {
        return static_cast<char>('0' + (codePoint - kArabicIndicZero));
    }
    if (codePoint >= kExtendedArabicIndicZero && codePoint <= kExtendedArabicIndicZero + 9) {
        return static_cast<char>('0' + (codePoint - kExtendedArabicIndicZero));
    }
    return codePoint == kArabicDecimalSeparator ? '.' : 0;
}

}  // namespace

std::string typedDecimal(std::string_view utf8) {
    const std::string_view text = trimWhiteSpace(utf8);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCodePoint read = decodeCodePoint(text, at);
        // Malformed bytes are copied through unchanged, so a later parser sees them instead of a
        // digit made from a bad sequence.
        if (const char latin = latinFor(read.value); read.wellFormed && latin != 0) {
            plain += latin;
        } else {
            plain.append(text.substr(at, read.length));
        }
        at += read.length;
    }
    return plain;
}

std::string perUnit(std::string_view amount, std::string_view forQuantity, std::string_view toQuantity) {
    const BigInteger amountUnits = Money(amount).units();
    const BigInteger forUnits = Quantity(forQuantity).units();
    const BigInteger toUnits = Quantity(toQuantity).units();
    // Refusing a zero forQuantity here also keeps the division below from having a zero divisor.
    if (amountUnits < 0 || forUnits <= 0 || toUnits <= 0) {
        throw FormatException("A positive unit size and amount required");
    }
    // Multiplying first means a single rounding, and the quantity scale cancels out. An amount of
    // 10 for 3, asked for 1, is 100000 / 3 in ten-thousandths, rounded to 33333, or 3.3333.
    return moneyText(roundQuotient(amountUnits * toUnits, forUnits, Rounding::halfUp));
}

}  // namespace tovera
