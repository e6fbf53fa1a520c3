#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/sales/lot_row.h"
#include "main_runtime/storage/lot_local_rows.h"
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
    // From rows already read, shared with the lots' working quantities.
    explicit MainBucketOverlay(std::shared_ptr<const LotLocalRows> rows) : rows_(std::move(rows)) {}

    // (on hold, quarantine) of one of the lots read, whose id the base row carries.
    std::pair<Quantity, Quantity> of(const Json& baseRow, const Json& projectedRow,
                                     const std::optional<ProtocolInt64>& throughSequence = std::nullopt) const;
    // The same from the lot's local rows, found already among those read, and its rows' members.
    std::pair<Quantity, Quantity> of(const LotLocalRows::Lot& lot, const LotRow& baseRow, const LotRow& projectedRow,
                                     const std::optional<ProtocolInt64>& throughSequence = std::nullopt) const;

    // The same for one lot, read on its own.
    static std::pair<Quantity, Quantity> buckets(const StorageTransaction& transaction, const Json& baseRow,
                                                 const Json& projectedRow,
                                                 const std::optional<ProtocolInt64>& throughSequence = std::nullopt);

private:
    std::shared_ptr<const LotLocalRows> rows_;
};

}  // namespace tovera
