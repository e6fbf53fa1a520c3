#pragma once

#include <QString>

#include <optional>

#include "protocol/core/json.h"
#include "protocol/sales/counter_wire.h"

namespace tovera {

// Under a catalogue price with a lot discount: the price before it and the percent.
QString lotWasLabel(const CounterChoice& choice);
// Under an order line: where its lower price comes from; none without a discount.
std::optional<QString> lineDiscountLabel(const std::optional<Json>& snapshot);

}  // namespace tovera
