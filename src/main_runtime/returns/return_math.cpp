/*
 * Does the refund arithmetic on whole units, so that rounding happens only in roundRatio. Texts
 * are parsed on entry and results are formatted on the way out, and nothing is stored between
 * calls. Callers must therefore supply the earlier refunded and returned figures, because each
 * portion is the difference between two cumulative targets.
 */
#include "main_runtime/returns/return_math.h"

#include <algorithm>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

BigInteger money(std::string_view text) { return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits); }
BigInteger quantity(std::string_view text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

}  // namespace

BigInteger ReturnMath::roundRatio(const BigInteger& numerator, const BigInteger& denominator) {
    if (numerator < 0 || denominator <= 0) throw StateError("Nonnegative exact refund ratio required");
    return roundQuotient(numerator, denominator, Rounding::halfUp);
}

std::string ReturnMath::remainingRefund(std::string_view captured, std::string_view grandTotal,
                                        std::string_view priorGrandTotal) {
    const BigInteger capturedUnits = money(captured);
    const BigInteger grandUnits = money(grandTotal);
    const BigInteger priorUnits = money(priorGrandTotal);
    // Negative inputs are refused, since a negative prior figure would raise the cap.
    if (capturedUnits < 0 || grandUnits < 0 || priorUnits < 0) {
        throw StateError("Nonnegative recorded refund evidence required");
    }
    // With 100 captured, a grand total of 95 and 20 refunded before, 75 remains. If the prior sum
    // exceeds the limit, the answer is zero rather than an error.
    const BigInteger cap = std::min(capturedUnits, grandUnits) - priorUnits;
    return moneyText(cap > 0 ? cap : BigInteger(0));
}

ReturnPortion ReturnMath::portion(std::string_view lineTotal, std::string_view soldQuantity, std::string_view tax,
                                  std::string_view quantityText, std::string_view refundedBefore,
                                  std::string_view returnedBefore) {
    const BigInteger total = money(lineTotal);
    const BigInteger sold = quantity(soldQuantity);
    const BigInteger taxUnits = money(tax);
    const BigInteger now = quantity(quantityText);
    const BigInteger refunded = money(refundedBefore);
    const BigInteger returned = quantity(returnedBefore);
    // The sold quantity must be positive because it becomes a denominator, and the returned
    // quantities together may not pass it.
    const bool valid = sold > 0 && now > 0 && returned >= 0 && returned + now <= sold && total >= 0 &&
                       refunded >= 0 && refunded <= total && taxUnits >= 0 && taxUnits <= total;
    if (!valid) throw StateError("Return quantity/tax/cumulative cap invalid");

    const BigInteger cumulative = returned + now;
    const BigInteger target = cumulative == sold ? total : roundRatio(total * cumulative, sold);
    // If earlier refunds already exceed the new target, this return refunds nothing instead of a
    // negative amount.
    const BigInteger gross = target > refunded ? BigInteger(target - refunded) : BigInteger(0);
    // Tax follows the money refunded so far, not the quantity. With tax 1.0000 in a total of
    // 10.0000, 3.3333 refunded before and 3.3334 now, the targets are 0.6667 and 0.3333, so tax is
    // 0.3334 and net 3.0000. The zero test also keeps a zero total from reaching roundRatio as a
    // denominator.
    const auto taxTarget = [&](const BigInteger& x) -> BigInteger {
        if (total == 0 || taxUnits == 0 || x == 0) return 0;
        if (x >= total) return taxUnits;
        return roundRatio(taxUnits * x, total);
    };
    const BigInteger taxDifference = taxTarget(refunded + gross) - taxTarget(refunded);
    const BigInteger taxPart = taxDifference > 0 ? taxDifference : BigInteger(0);
    // This keeps net from going below zero.
    if (taxPart > gross) throw StateError("Return tax exceeds gross increment");
    return ReturnPortion{moneyText(gross), moneyText(taxPart), moneyText(gross - taxPart)};
}

}  // namespace tovera
