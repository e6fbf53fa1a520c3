#pragma once

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// Checks the cloud's echoes of the Main's own transfer command applications
// (the application, its acknowledgement, the transfer, the source lots and
// stocks, the movements and a recall companion's records) against the
// application, its stored result and the lots as of its sequence, then
// projects each that passes. Reached behind the feed router.
class MainTransferCommandFeedOwner {
public:
    explicit MainTransferCommandFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
};

}  // namespace tovera
