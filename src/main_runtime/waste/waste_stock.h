#pragma once

#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class StorageTransaction;

// The lot holds less available stock than the Waste asks for. The one refusal
// of a commit that becomes a failure report instead of propagating.
class WasteStockRejection : public StateError {
public:
    WasteStockRejection(std::string lotId, Quantity available, Quantity requested)
        : StateError("Waste quantity exceeds locally available stock"),
          lotId_(std::move(lotId)),
          available_(std::move(available)),
          requested_(std::move(requested)) {}

    const std::string& lotId() const noexcept { return lotId_; }
    const Quantity& available() const noexcept { return available_; }
    const Quantity& requested() const noexcept { return requested_; }

private:
    std::string lotId_;
    Quantity available_;
    Quantity requested_;
};

// Inside the commit: the Waste was applied by no other command, its lot is
// this branch's, sellable, of an initialised product, and holds at least the
// quantity as available stock (physical less hold less quarantine).
void requireWasteStock(const StorageTransaction& transaction, MainStorage& storage, const MainStoreScope& scope,
                       const WasteCommandManifest& manifest);

}  // namespace tovera
