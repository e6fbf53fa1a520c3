#pragma once

#include "protocol/core/exact_values.h"

// Selling prices are kept per box: any other packaging unit is priced from the
// box price, the same way wherever a price is shown or charged.
namespace tovera {

// The price of one packaging unit of `unitFactor` base units, from the price of
// a box of `boxFactor` base units (both above zero): the box price itself for a
// unit the size of the box, else box price × unit ÷ box, half up to 0.01. A
// price beyond money's bounds fails as money text does ("Excess decimal precision").
Money unitPriceFromBox(const Money& boxPrice, const Quantity& unitFactor, const Quantity& boxFactor);

// `quantity` units at `unitPrice` each, half up to the money's four places.
Money quotedAmount(const Quantity& quantity, const Money& unitPrice);

}  // namespace tovera
