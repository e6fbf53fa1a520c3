#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/core/exact_values.h"

namespace tovera {

class StorageTransaction;

// What the Main holds of some lots beside their checkpoint rows, read
// together in a few statements whatever their number: baselines, projection
// documents, local effects with their bucket parts, and the source effects the
// installed checkpoint does not hold yet. Working quantities and bucket overlays of the
// same lots share one reading.
class LotLocalRows {
public:
    struct Effect {
        std::string delta;
        std::string localSequence;
        // Set for an effect that moves stock between buckets.
        std::optional<std::string> holdDelta;
        std::optional<std::string> quarantineDelta;
    };
    struct SourceEffect {
        std::string physicalDelta;
        std::string holdDelta;
        std::string afterSequence;
    };
    struct Lot {
        std::optional<std::string> baseline;
        // The lot's INVENTORY_LOT document: a projection that may be newer than its row.
        std::optional<std::string> projection;
        std::vector<Effect> effects;
        std::vector<SourceEffect> sourceEffects;
    };

    LotLocalRows(const StorageTransaction& transaction, const std::vector<std::string>& lotIds);

    const ProtocolInt64& incorporated() const noexcept { return incorporated_; }
    // One of the lots read; std::out_of_range for any other.
    const Lot& of(const std::string& lotId) const { return lots_.at(lotId); }

private:
    ProtocolInt64 incorporated_;
    std::unordered_map<std::string, Lot> lots_;
};

}  // namespace tovera
