#pragma once

#include <QString>

#include <optional>

#include "protocol/core/json.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/counter_wire.h"

namespace tovera {

// Under a catalogue price with a lot discount: the price before it and the percent.
QString lotWasLabel(const CounterChoice& choice);
// Under an order line: where its lower price comes from; none without a discount.
std::optional<QString> lineDiscountLabel(const std::optional<Json>& snapshot);
// Under an order line: the tax its total adds on top of the shelf's price; none without one.
std::optional<QString> lineTaxOnTopLabel(const CounterOrderLine& line);

}  // namespace tovera
