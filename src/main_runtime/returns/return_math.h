#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"

namespace tovera {

// Money of one returned piece of a sale line, tax included, as money texts.
struct ReturnPortion {
    std::string gross;
    std::string tax;
    std::string net;
};

// The exact arithmetic of paid returns. A partial return refunds the rounded
// share of everything returned so far less what earlier returns refunded, so
// any series of returns of a line refunds exactly its total once all is back.
class ReturnMath {
public:
    // n / d rounded half up; "Nonnegative exact refund ratio required" unless n >= 0 < d.
    static BigInteger roundRatio(const BigInteger& numerator, const BigInteger& denominator);
    // What the sale can still refund: min(captured, grand total) - prior, never below zero.
    static std::string remainingRefund(std::string_view captured, std::string_view grandTotal,
                                       std::string_view priorGrandTotal);
    // Money texts for the line total, tax and refunded-before; quantities in the sale unit.
    static ReturnPortion portion(std::string_view lineTotal, std::string_view soldQuantity, std::string_view tax,
                                 std::string_view quantity, std::string_view refundedBefore,
                                 std::string_view returnedBefore);
};

}  // namespace tovera
