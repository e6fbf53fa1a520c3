#pragma once

#include <memory>
#include <string>
#include <vector>

#include "main_runtime/storage/lot_local_rows.h"
#include "protocol/core/exact_values.h"

namespace tovera {

class StorageTransaction;

// The working quantities of some lots, read together in a few statements:
// each lot's baseline plus the local and source effects the installed
// checkpoint does not hold yet.
class WorkingQuantities {
public:
    WorkingQuantities(const StorageTransaction& transaction, const std::vector<std::string>& lotIds);
    // From rows already read, shared with the lots' bucket overlay.
    explicit WorkingQuantities(std::shared_ptr<const LotLocalRows> rows) : rows_(std::move(rows)) {}

    // One of the lots read. A stored figure that does not parse fails here,
    // for its own lot only.
    Quantity of(const std::string& lotId) const;
    // The same from the lot's local rows, found already among those read.
    Quantity of(const LotLocalRows::Lot& lot) const;

private:
    std::shared_ptr<const LotLocalRows> rows_;
};

}  // namespace tovera
