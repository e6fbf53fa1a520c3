#pragma once

#include "main_runtime/sync/feed_owners.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// The document owners the routes hand changes to. An owner left empty refuses
// its changes as an unknown owner key is refused.
struct MainFeedRouteOwners {
    FeedOwner recallFeeds;           // MainRecallFeedOwner.apply
    FeedOwner wasteFeeds;            // MainWasteFeedOwner.apply
    FeedOwner transferCommandFeeds;  // MainTransferCommandFeedOwner.apply
    FeedOwner transferMetadataFeeds; // MainTransferMetadataFeedOwner.apply
    FeedOwner countApplicationFeeds; // CountCommandOwner.applyApplicationFeed
    FeedOwner countTerminalFeeds;    // CountCommandOwner.applyTerminalFeed
    FeedOwner countInventoryFeeds;   // CountCommandOwner.applyInventoryFeed
    FeedOwner saleFeeds;             // MainSaleFeedOwner.apply
    FeedOwner paidReturnFeeds;       // MainPaidReturnFeedOwner.apply
    FeedOwner receiptFeeds;          // MainReceiptFeedOwner.apply
    FeedOwner transferFeeds;         // MainTransferReceiptFeedOwner.apply
};

// Picks the owner of the changes that depend on the Main's own outbox: an echo
// is routed by the operation type of the outbox envelope whose operation id is
// the change's correlation id. Runs inside the page's transaction.
class MainFeedRouter {
public:
    explicit MainFeedRouter(MainFeedRouteOwners owners);

    // Echoes of the Main's business documents.
    void businessFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    // Commands, directives and their documents.
    void commandFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    // Stock rows: movements, lots, branch stocks.
    void inventoryFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    MainFeedRouteOwners owners_;
};

}  // namespace tovera
