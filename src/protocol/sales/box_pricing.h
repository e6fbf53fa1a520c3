#pragma once

#include <vector>

#include "protocol/core/exact_values.h"

// Selling prices are kept per box: any other packaging unit is priced from the
// box price, the same way wherever a price is shown or charged.
namespace tovera {

// A packaging unit of a product, as pricing reads it.
struct PricingUnit {
    bool codedBox;    // its unit code is "BOX"
    bool baseUnit;
    Quantity factor;  // base units in one
};

// The factor of the box that prices are kept for, among every packaging unit
// of the product, whether it is sold by itself or not: the unit coded BOX, else
// the base unit. Fails with "One authoritative BOX packaging unit required"
// unless there is exactly one, and "Positive BOX factor required" unless its
// factor is above zero.
Quantity boxFactorOf(const std::vector<PricingUnit>& units);

// The price of one packaging unit of `unitFactor` base units, from the price of
// a box of `boxFactor` base units (both above zero): the box price itself for a
// unit the size of the box, else box price × unit ÷ box, half up to 0.01. A
// price beyond money's bounds fails as money text does ("Excess decimal precision").
Money unitPriceFromBox(const Money& boxPrice, const Quantity& unitFactor, const Quantity& boxFactor);

// `quantity` units at `unitPrice` each, half up to the money's four places.
Money quotedAmount(const Quantity& quantity, const Money& unitPrice);

// What `quantity` of the unit of `unitFactor` base units comes to before any
// discount or tax, from the box price and the product's packaging units.
Money linePrice(const Money& boxPrice, const Quantity& unitFactor, const std::vector<PricingUnit>& units,
                const Quantity& quantity);

}  // namespace tovera
