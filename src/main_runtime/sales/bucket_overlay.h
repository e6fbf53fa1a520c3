#pragma once

#include <optional>
#include <utility>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class StorageTransaction;

// A lot's on-hold and quarantine quantities: its projected row while nothing
// local is pending, else its base row plus the pending bucket effects and
// source-effect holds, optionally as they stood right after a local sequence.
class MainBucketOverlay {
public:
    // (on hold, quarantine).
    static std::pair<Quantity, Quantity> buckets(const StorageTransaction& transaction, const Json& baseRow,
                                                 const Json& projectedRow,
                                                 const std::optional<ProtocolInt64>& throughSequence = std::nullopt);
};

}  // namespace tovera
