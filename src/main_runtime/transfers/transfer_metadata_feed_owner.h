#pragma once

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// Keeps the Main's copy of each stock transfer from or to this branch that
// the feed brings outside the Main's own operations ("STOCK_TRANSFER/1"),
// as the "STOCK_TRANSFER" document of its id. A copy only moves forward in
// row_version; an equal version must be the same record.
class MainTransferMetadataFeedOwner {
public:
    explicit MainTransferMetadataFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
};

}  // namespace tovera
