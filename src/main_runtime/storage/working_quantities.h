#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"

namespace tovera {

class StorageTransaction;

// The working quantities of some lots, read together in a few statements:
// each lot's baseline plus the local and source effects the installed
// checkpoint does not hold yet.
class WorkingQuantities {
public:
    WorkingQuantities(const StorageTransaction& transaction, const std::vector<std::string>& lotIds);

    // One of the lots read. A stored figure that does not parse fails here,
    // for its own lot only.
    Quantity of(const std::string& lotId) const;

private:
    struct LotRows {
        std::optional<std::string> baseline;
        // (delta, local sequence) of the lot's local effects.
        std::vector<std::pair<std::string, std::string>> effects;
        std::vector<std::string> sourceDeltas;
    };

    ProtocolInt64 boundary_;
    std::map<std::string, LotRows> lots_;
};

}  // namespace tovera
