#pragma once

#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The validated order with its lines, as the order service keeps, commits and
// uploads it: every line's figures and taxes and the order totals add up.
class CommercialOrder : public FrozenRecord {
public:
    explicit CommercialOrder(const Json& order);

    const std::string& id() const noexcept { return id_; }
    std::vector<Json> lines() const;

private:
    std::string id_;
};

// The price of an insurance price object, whose rule must follow from its prices.
BigInteger insuranceLineFigures(const Json& insurancePrice);

}  // namespace tovera
