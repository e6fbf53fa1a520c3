/*
 * Turns a price kept per box into the amount of an order line. linePrice finds the box factor,
 * scales the box price to the unit's size, and only then multiplies by the quantity, so the unit
 * price is already rounded to 0.01 before the quantity applies.
 */
#include "protocol/sales/box_pricing.h"

#include "protocol/core/failures.h"

namespace tovera {

Quantity boxFactorOf(const std::vector<PricingUnit>& units) {
    std::vector<const PricingUnit*> boxes;
    for (const PricingUnit& unit : units) {
        if (unit.codedBox) boxes.push_back(&unit);
    }
    if (boxes.empty()) {
        for (const PricingUnit& unit : units) {
            if (unit.baseUnit) boxes.push_back(&unit);
        }
    }
    if (boxes.size() != 1) throw StateError("One authoritative BOX packaging unit required");
    if (boxes.front()->factor.units().sign() <= 0) throw FormatException("Positive BOX factor required");
    return boxes.front()->factor;
}

Money unitPriceFromBox(const Money& boxPrice, const Quantity& unitFactor, const Quantity& boxFactor) {
    if (unitFactor.units() == boxFactor.units()) return boxPrice;
    // The extra 100 in the divisor takes the price from four places to two. A box at 10.0000 is
    // 100000 units; for 1 base unit out of 3 that gives 100000 ÷ 300 = 333.3, so 333 hundredths,
    // or 3.33.
    const BigInteger hundredths =
        roundQuotient(boxPrice.units() * unitFactor.units(), boxFactor.units() * 100, Rounding::halfAwayFromZero);
    // Through the text, so that a price beyond money's bounds is refused as any such amount is.
    return Money(moneyText(hundredths * 100));
}

Money quotedAmount(const Quantity& quantity, const Money& unitPrice) {
    return Money::fromUnits(roundQuotient(quantity.units() * unitPrice.units(), BigInteger(1'000'000), Rounding::halfUp));
}

Money linePrice(const Money& boxPrice, const Quantity& unitFactor, const std::vector<PricingUnit>& units,
                const Quantity& quantity) {
    return quotedAmount(quantity, unitPriceFromBox(boxPrice, unitFactor, boxFactorOf(units)));
}

}  // namespace tovera
