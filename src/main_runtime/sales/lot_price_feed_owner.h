#pragma once

#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainClock;
class MainStorage;

// Stores a lot price change made in the back office, as the sale catalogue
// lays it over the lot's price: a LOT_PRICE_CHANGE document under the change's
// entity id, stamped with the time the Main applied it.
class LotPriceFeedOwner {
public:
    // The clock is read on the storage's worker.
    LotPriceFeedOwner(const MainStorage& storage, const MainClock& clock);

    // "LOT_PRICE_CHANGE/1"; refuses anything but an upsert of this branch about itself.
    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
    const MainClock& clock_;
};

// Stores a lot discount set in the back office as the lot discount row the
// sale catalogue reads: a LOT_DISCOUNT_CHANGE document under the change's entity id.
class LotDiscountFeedOwner {
public:
    explicit LotDiscountFeedOwner(const MainStorage& storage);

    // "LOT_DISCOUNT_CHANGE/1"; refuses anything but an upsert of this branch about itself.
    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainStoreScope scope_;
};

}  // namespace tovera
