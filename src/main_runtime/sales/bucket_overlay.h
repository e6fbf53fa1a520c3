#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class StorageTransaction;

// A lot's on-hold and quarantine quantities: its projected row while nothing
// local is pending, else its base row plus the pending bucket effects and
// source-effect holds, optionally as they stood right after a local sequence.
// The pending rows of any number of lots are read together.
class MainBucketOverlay {
public:
    MainBucketOverlay(const StorageTransaction& transaction, const std::vector<std::string>& lotIds);

    // (on hold, quarantine) of one of the lots read, whose id the base row carries.
    std::pair<Quantity, Quantity> of(const Json& baseRow, const Json& projectedRow,
                                     const std::optional<ProtocolInt64>& throughSequence = std::nullopt) const;

    // The same for one lot, read on its own.
    static std::pair<Quantity, Quantity> buckets(const StorageTransaction& transaction, const Json& baseRow,
                                                 const Json& projectedRow,
                                                 const std::optional<ProtocolInt64>& throughSequence = std::nullopt);

private:
    struct Application {
        std::string holdDelta;
        std::string afterSequence;
    };
    struct Effect {
        std::string holdDelta;
        std::string quarantineDelta;
        std::string localSequence;
    };
    struct LotRows {
        std::vector<Application> applications;
        std::vector<Effect> effects;
    };

    ProtocolInt64 incorporated_;
    std::map<std::string, LotRows> lots_;
};

}  // namespace tovera
