/*
 * Joins a store's three ids into one key and checks them on request.
 */
#include "protocol/sync/main_store_scope.h"

#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"

namespace tovera {

std::string MainStoreScope::key() const { return pharmacyId_ + "/" + branchId_ + "/" + terminalId_; }

// The constructor does not call this, so a scope may hold other text until validated.
void MainStoreScope::validate() const {
    for (const std::string* id : {&pharmacyId_, &branchId_, &terminalId_}) {
        if (!isUuidText(*id)) {
            throw FormatException("Expected UUID id");
        }
    }
}

}  // namespace tovera
