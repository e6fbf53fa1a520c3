#pragma once

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// Checks the cloud's "MAIN_SUPPLIER_RETURN/1" echo of a return this Main
// made against the envelope it uploaded; a matching echo writes nothing.
class MainSupplierReturnFeedOwner {
public:
    explicit MainSupplierReturnFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
};

}  // namespace tovera
