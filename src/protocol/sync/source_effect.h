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

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& lotId() const noexcept { return fields_.lotId; }
    const std::string& receiptId() const noexcept { return fields_.receiptId; }
    const std::string& transferId() const noexcept { return fields_.transferId; }
    const std::string& date() const noexcept { return fields_.date; }
    const std::optional<std::string>& openingId() const noexcept { return fields_.openingId; }
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    const ProtocolInstant& occurredAt() const noexcept { return *fields_.occurredAt; }

    // The change of the lot's physical stock: the quantity negated.
    Quantity physicalDelta() const;

private:
    struct Fields {
        std::string id;
        std::string lotId;
        std::string receiptId;
        std::string transferId;
        std::string date;
        std::optional<std::string> openingId;
        Quantity quantity = Quantity::fromUnits(0);
        std::optional<ProtocolInstant> occurredAt;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

}  // namespace tovera
