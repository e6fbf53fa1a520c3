/*
 * Builds the services that take purchase receipts and transfers into the Main database, and hands
 * the feed owners among them to the routes as callbacks. Each object goes into a member slot whose
 * set returns a reference to what it stores, so one expression both keeps an owner and links it.
 * execution_ is dereferenced by both methods, days_ by the first and requiredWork_ by the second,
 * so these must be filled beforehand.
 */
#include "main_runtime/runtime/main_services.h"

namespace tovera {
namespace {

// The callback holds a reference to the owner, not a copy, so the owner has to outlive the routes
// that call it.
template <typename Owner>
FeedOwner applyOf(const Owner& owner) {
    return [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.apply(change, transaction);
    };
}

}  // namespace

void MainServices::wireReceiving(MainFeedRouteOwners& routes) {
    receipts_.set(std::make_unique<MainPurchaseReceiptService>(
        storage_, environment_.newId, receiptTimeCheck(*execution_, *days_), execution_->leaseVerifier()));
    transferReceiving_.set(std::make_unique<MainTransferReceiving>(MainTransferReceiving::Services{
        .storage = storage_,
        .newId = environment_.newId,
        .authority = *execution_,
        .days = *days_,
        .fetch = MainSourceEffectOwner::fetchWith(client_, login_)}));
    routes.receiptFeeds = applyOf(receiptFeeds_.set(std::make_unique<MainReceiptFeedOwner>(storage_)));
    routes.transferFeeds =
        applyOf(transferReceiptFeeds_.set(std::make_unique<MainTransferReceiptFeedOwner>(storage_)));
    routes.transferMetadataFeeds =
        applyOf(transferMetadataFeeds_.set(std::make_unique<MainTransferMetadataFeedOwner>(storage_)));
    routes.transferCommandFeeds =
        applyOf(transferCommandFeeds_.set(std::make_unique<MainTransferCommandFeedOwner>(storage_)));
}

void MainServices::wireTransferCommands(DiscoveredFullSyncOwners::Owners& carried) {
    // The owner is stored first, because the commands object handed to the Full Sync as a raw
    // pointer is built on a reference to it.
    MainTransferCommandOwner& owner = transferCommands_.set(std::make_unique<MainTransferCommandOwner>(
        MainTransferCommandOwner::Services{.storage = storage_,
                                           .authority = *execution_,
                                           .clock = environment_.clock,
                                           .newId = environment_.newId,
                                           .fetch = MainSourceEffectOwner::fetchWith(client_, login_)}));
    carried.transferCommands =
        &fullSyncTransferCommands_.set(std::make_unique<MainTransferCommands>(owner, *requiredWork_));
}

}  // namespace tovera
