#pragma once

#include <functional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

#include <optional>

#include "main_runtime/storage/stored_local_result.h"

namespace tovera {
class MainClock;
class MainStorage;
class MainTransaction;
}  // namespace tovera

namespace tovera::test {

// Runs `write` inside one MAIN_COMMAND_APPLICATION transaction of its own, as
// the branch writer would hand it to a command owner's body; a throw rolls it back.
void inCommandApplication(MainStorage& storage, const std::function<void(const MainTransaction&)>& write);


// The APPLY command body of an INITIAL count of `products` products, product
// n (from 1) with one new lot of n base units; every identifier derives from n.
Json initialCountCommand(const std::string& countId, int products);

// The service's COUNT command for `countId` at row version 4, sent in attempt 2:
// its payload is `payload` with the count's scope, identity and `action` added.
Json countCommand(const MainStoreScope& scope, const std::string& countId, const std::string& commandId, int version,
                  const std::string& action, Json payload, const std::string& state = "PENDING");

// Applies the approved APPLY command `commandId` of the INITIAL count
// `countId` (`products` products, initialCountCommand) through a count
// command owner, under the permit of the running Full Sync testUuid(900) of
// session testUuid(901), which the caller has recorded with the COUNT gate.
std::optional<StoredLocalResult> applyApprovedInitialCount(MainStorage& storage, const MainClock& clock,
                                                           const std::string& countId, const std::string& commandId,
                                                           int products);

// Identifiers of product n's line, allocation, stock, lot, movement and product.
std::string initialLineId(int n);
std::string initialAllocationId(int n);
std::string initialStockId(int n);
std::string initialLotId(int n);
std::string initialMovementId(int n);
std::string initialProductId(int n);

}  // namespace tovera::test
