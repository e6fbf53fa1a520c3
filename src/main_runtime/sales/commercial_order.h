#pragma once

#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

class TaxSnapshot;

// The validated order with its lines, as the order service keeps, commits and
// uploads it: every line's figures and taxes and the order totals add up.
class CommercialOrder : public FrozenRecord {
public:
    explicit CommercialOrder(const Json& order);
    // An order composed here of quoted lines, whose line at each place may
    // carry a tax snapshot already read (none past the end or where null): the
    // same checks, without reading those entries or the order's text again.
    CommercialOrder(const Json& order, const std::vector<const TaxSnapshot*>& readSnapshots);

    const std::string& id() const noexcept { return id_; }
    std::vector<Json> lines() const;

private:
    std::string id_;
};

// The price of an insurance price object, whose rule must follow from its prices.
BigInteger insuranceLineFigures(const Json& insurancePrice);

}  // namespace tovera
