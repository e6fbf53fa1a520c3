/*
 * Works out the received quantity, paid amount and unit cost of an invoice line in whole-number
 * units, so no binary fraction enters the sums. Each text is first turned into an integer at a
 * fixed scale, six digits for quantities and unit sizes and four for costs. The public functions
 * then combine those integers, round at most once at the end, and write the result as text.
 * Malformed input raises a FormatException that names the value at fault.
 */
#include "protocol/receiving/receipt_bonus.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// The units of an unsigned decimal text with at most `scale` fraction digits.
BigInteger scaled(std::string_view text, int scale, std::string_view label) {
    DecimalForm form;
    form.fractionDigits = static_cast<std::size_t>(scale);
    const auto parts = matchDecimal(trimWhiteSpace(text), form);
    if (!parts) {
        throw FormatException(std::string(label) + " needs a number with at most " + std::to_string(scale) +
                              " decimals");
    }
    // Joins both digit runs and pads the fraction with zeros up to the scale: "2.5" at scale 6
    // gives "2" + "5" + "00000", or 2500000 units. The length limit set in the form keeps the
    // unsigned subtraction from wrapping round.
    std::string digits(parts->integerDigits);
    digits += parts->fractionDigits;
    digits.append(static_cast<std::size_t>(scale) - parts->fractionDigits.size(), '0');
    return integerFromFewDigits(digits);
}

BigInteger paidQuantityUnits(std::string_view text) { return scaled(text, 6, "The paid quantity"); }
BigInteger bonusQuantityUnits(std::string_view text) { return scaled(text, 6, "The bonus quantity"); }
BigInteger paidCostUnits(std::string_view text) { return scaled(text, 4, "The paid cost"); }
BigInteger unitSizeUnits(std::string_view text) { return scaled(text, 6, "The unit size"); }

}  // namespace

// The bonus comes first in the parameter list, and both are plain text, so swapped arguments still
// compile. The sum would be the same, but an error would name the wrong quantity.
std::string receiptReceivedQuantity(std::string_view bonusQuantity, std::string_view paidQuantity) {
    const BigInteger paid = paidQuantityUnits(paidQuantity);
    const BigInteger bonus = bonusQuantityUnits(bonusQuantity);
    return Quantity::fromUnits(paid + bonus).toWire();
}

std::string receiptPaidAmount(std::string_view paidQuantity, std::string_view paidCost) {
    const BigInteger paid = paidQuantityUnits(paidQuantity);
    const BigInteger cost = paidCostUnits(paidCost);
    // Scales 6 and 4 add up to 10 in the product. Paid 3 at cost 2.5 is 3000000 x 25000 =
    // 75000000000, which is 7.5 at scale 10 and is rounded just once, to the money scale.
    return Money::fromUnits(roundUnits(paid * cost, 10, Money::kScale, Rounding::halfUp)).toWire();
}

std::string receiptUnitCost(std::string_view bonusQuantity, std::string_view unitSize,
                            std::string_view paidQuantity, std::string_view paidCost) {
    const BigInteger paid = paidQuantityUnits(paidQuantity);
    const BigInteger bonus = bonusQuantityUnits(bonusQuantity);
    const BigInteger cost = paidCostUnits(paidCost);
    const BigInteger size = unitSizeUnits(unitSize);
    // Zero paid is refused even when there is a bonus; with no bonus either, the divisor below
    // would be zero.
    if (paid <= 0) {
        throw FormatException("The paid quantity must be above zero");
    }
    if (size <= 0) {
        throw FormatException("The unit size must be above zero");
    }
    // Scale 16 over scale 12 leaves the unit cost at scale 4.
    const BigInteger numerator = paid * cost * 1000000;
    // Paid 10, bonus 1, unit size 1 and cost 1 give 10^17 / (1.1 x 10^13) = 9090.9..., rounded to
    // 9091 units, or 0.9091.
    const BigInteger denominator = (paid + bonus) * size;
    return Money::fromUnits(roundQuotient(numerator, denominator, Rounding::halfUp)).toWire();
}

}  // namespace tovera
