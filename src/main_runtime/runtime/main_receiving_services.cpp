#include "main_runtime/runtime/main_services.h"

namespace tovera {
namespace {

template <typename Owner>
FeedOwner applyOf(const Owner& owner) {
    return [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.apply(change, transaction);
    };
}

}  // namespace

void MainServices::wireReceivingFeeds(MainFeedRouteOwners& routes) {
    routes.receiptFeeds = applyOf(receiptFeeds_.set(std::make_unique<MainReceiptFeedOwner>(storage_)));
    routes.transferFeeds =
        applyOf(transferReceiptFeeds_.set(std::make_unique<MainTransferReceiptFeedOwner>(storage_)));
    routes.transferMetadataFeeds =
        applyOf(transferMetadataFeeds_.set(std::make_unique<MainTransferMetadataFeedOwner>(storage_)));
}

}  // namespace tovera
