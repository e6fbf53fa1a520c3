#pragma once

#include "main_runtime/sales/local_catalogue.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;

// Keeps a source branch's transfer-out of this Main's held stock as a
// projection, once its lot is proven to be this branch's.
class MainSourceEffectFeedOwner {
public:
    explicit MainSourceEffectFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
    LocalSaleCatalogue catalogue_;
};

}  // namespace tovera
