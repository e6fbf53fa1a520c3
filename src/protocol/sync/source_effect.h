#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The transfer-out of held stock from this branch's lot that another branch's
// transfer receipt brings about.
class SourceEffectPayload : public FrozenRecord {
public:
    explicit SourceEffectPayload(const Json& object);

    // The work's payload hash must be the canonical hash of this payload;
    // else "Source-effect canonical payload hash differs".
    void requireHash(std::string_view hash) const;

    const std::string& id() const noexcept { return id_; }
    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& receiptId() const noexcept { return receiptId_; }
    const std::string& transferId() const noexcept { return transferId_; }
    const std::string& date() const noexcept { return date_; }
    const std::optional<std::string>& openingId() const noexcept { return openingId_; }
    const Quantity& quantity() const noexcept { return quantity_; }
    const ProtocolInstant& occurredAt() const noexcept { return *occurredAt_; }

    // The change of the lot's physical stock: the quantity negated.
    Quantity physicalDelta() const;

private:
    std::string id_;
    std::string lotId_;
    std::string receiptId_;
    std::string transferId_;
    std::string date_;
    std::optional<std::string> openingId_;
    Quantity quantity_ = Quantity::fromUnits(0);
    std::optional<ProtocolInstant> occurredAt_;
};

}  // namespace tovera
