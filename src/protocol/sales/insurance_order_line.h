#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// One order line as priced for insurance, as the counter's credit side carries it.
// Amounts in Money units; the quantity is its decimal text.
struct InsuranceOrderLine {
    std::string lineId;
    std::string name;
    std::string quantity;
    BigInteger unitPrice;
    BigInteger lineTotal;
    BigInteger boxPrice;
    std::optional<BigInteger> marketPrice;
    std::optional<BigInteger> lastBatchPrice;
    std::optional<std::string> rule;
    std::optional<BigInteger> ownUnitPrice;
    BigInteger discount;

    static InsuranceOrderLine fromJson(const Json& line);
    Json toJson() const;
};

}  // namespace tovera
