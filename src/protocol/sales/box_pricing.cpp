#include "protocol/sales/box_pricing.h"

namespace tovera {

Money unitPriceFromBox(const Money& boxPrice, const Quantity& unitFactor, const Quantity& boxFactor) {
    if (unitFactor.units() == boxFactor.units()) return boxPrice;
    const BigInteger hundredths =
        roundQuotient(boxPrice.units() * unitFactor.units(), boxFactor.units() * 100, Rounding::halfAwayFromZero);
    // Through the text, so that a price beyond money's bounds is refused as any such amount is.
    return Money(moneyText(hundredths * 100));
}

Money quotedAmount(const Quantity& quantity, const Money& unitPrice) {
    return Money::fromUnits(roundQuotient(quantity.units() * unitPrice.units(), BigInteger(1'000'000), Rounding::halfUp));
}

}  // namespace tovera
