#pragma once

#include <optional>
#include <string>

#include "protocol/sales/counter_wire.h"

namespace tovera::test {

// A choice of the one product "P" in the unit "box"; a test sets what differs.
inline CounterChoice choiceOf(std::string stockId, std::optional<std::string> firstExpiry, std::string available,
                              std::optional<std::string> factor = "1.000000") {
    CounterChoice choice;
    choice.stockId = std::move(stockId);
    choice.unitId = "box";
    choice.name = "P";
    choice.unit = "BOX";
    choice.price = "10.0000";
    choice.available = std::move(available);
    choice.firstExpiry = std::move(firstExpiry);
    choice.factor = std::move(factor);
    choice.productId = "P";
    return choice;
}

inline CounterCartLine cartLine(std::string stockId, std::string quantity, std::string unitId = "box") {
    return CounterCartLine{std::move(stockId), std::move(unitId), std::move(quantity), "0", std::nullopt};
}

}  // namespace tovera::test
