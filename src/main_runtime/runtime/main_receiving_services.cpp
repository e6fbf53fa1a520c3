#include "main_runtime/runtime/main_services.h"

#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

template <typename Owner>
FeedOwner applyOf(const Owner& owner) {
    return [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.apply(change, transaction);
    };
}

}  // namespace

void MainServices::wireReceiving(MainFeedRouteOwners& routes) {
    transferReceiving_.set(std::make_unique<MainTransferReceiving>(MainTransferReceiving::Services{
        .storage = storage_,
        .newId = environment_.newId,
        .authority = *execution_,
        .days = *days_,
        .fetch = [client = &client_, login = login_](std::string transferId) {
            return client->stockTransfer(login, std::move(transferId));
        }}));
    routes.receiptFeeds = applyOf(receiptFeeds_.set(std::make_unique<MainReceiptFeedOwner>(storage_)));
    routes.transferFeeds =
        applyOf(transferReceiptFeeds_.set(std::make_unique<MainTransferReceiptFeedOwner>(storage_)));
    routes.transferMetadataFeeds =
        applyOf(transferMetadataFeeds_.set(std::make_unique<MainTransferMetadataFeedOwner>(storage_)));
}

}  // namespace tovera
