#pragma once

#include <QString>

#include <optional>

#include "protocol/sales/counter_order_view.h"
#include "ui/unit_words.h"

// The words for order states that the counter and the screens beside it
// share; the unit words come with them.
namespace tovera {

// In the language in force; none is "Unknown state".
QString orderStateWord(const std::optional<OrderState>& status);

}  // namespace tovera
