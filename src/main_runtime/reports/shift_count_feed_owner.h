#pragma once

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// Checks the cloud's "MAIN_SHIFT_COUNT/1" echo of a count this Main uploaded
// against the envelope that carried it; a matching echo writes nothing.
class MainShiftCountFeedOwner {
public:
    explicit MainShiftCountFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
};

}  // namespace tovera
