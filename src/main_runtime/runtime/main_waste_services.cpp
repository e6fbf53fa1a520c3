/*
 * Connects waste feeds and waste commands to the sync code. Feed changes go through a route to the
 * feed owner; commands go through an adapter to the command owner, which gets its server calls as
 * callbacks. `execution_` and `requiredWork_` must be set before wireWasteCommands, which
 * dereferences both.
 */
#include "main_runtime/runtime/main_services.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/sync_store.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// The operation's upload has an APPLIED receipt that answers its envelope.
QCoro::Task<bool> appliedUpload(MainStorage& storage, std::string operationId) {
    const std::optional<BundleReceipt> receipt = co_await SyncStore(storage).receipt(operationId);
    // No receipt and a receipt that is not applied both answer false, before the outbox is read.
    if (!receipt || !receipt->isApplied()) co_return false;
    auto envelopeOf = [operationId](StorageTransaction& transaction) -> std::optional<OperationEnvelope> {
        for (OperationEnvelope& envelope : transaction.outbox()) {
            if (envelope.id() == operationId) return std::move(envelope);
        }
        return std::nullopt;
    };
    const std::optional<OperationEnvelope> envelope = co_await storage.read(std::move(envelopeOf));
    // False means not applied yet. An applied receipt without its envelope in the outbox is a
    // contradiction, so it throws and does not look like an upload still to wait for.
    if (!envelope) throw StateError("Original committed Waste must be APPLIED before cancellation settlement");
    receipt->requireMatches(*envelope);
    co_return true;
}

}  // namespace

void MainServices::wireWasteFeeds(MainFeedRouteOwners& routes) {
    const MainWasteFeedOwner& owner = wasteFeeds_.set(std::make_unique<MainWasteFeedOwner>(storage_));
    // The route holds a reference to the owner, so the owner kept in `wasteFeeds_` must live as
    // long as the routes are used.
    routes.wasteFeeds = [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.apply(change, transaction);
    };
}

void MainServices::wireWasteCommands(DiscoveredFullSyncOwners::Owners& carried) {
    // Callbacks copy this pointer and the login, so they do not depend on these locals after the
    // return, but the client itself must outlive them.
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    WasteCancellationSettlement::Calls cancellation{
        .commandById = [client, login](std::string id) { return client->commandById(login, std::move(id)); },
        .receipt =
            [client, login](std::string wasteId, std::string cancellationId, WasteCancellationReceiptRequest request) {
                return client->wasteCancellationReceipt(login, std::move(wasteId), std::move(cancellationId),
                                                        std::move(request));
            },
        .drain = [this] { return drainOutbox("Original Waste drain remains "); },
        .applied = [this](std::string operationId) { return appliedUpload(storage_, std::move(operationId)); }};
    MainWasteCommandOwner& owner = wasteCommands_.set(std::make_unique<MainWasteCommandOwner>(
        MainWasteCommandOwner::Services{
            .storage = storage_,
            .authority = *execution_,
            .clock = environment_.clock,
            .sessionId = login_.session().id(),
            .newId = environment_.newId,
            .waste = [client, login](std::string wasteId) { return client->waste(login, std::move(wasteId)); },
            .commandById = cancellation.commandById,
            .reportFailure =
                [client, login](MainCommandFailureRequest request) {
                    return client->reportCommandFailure(login, std::move(request));
                },
            .cancellation = cancellation}));
    // `carried` receives a plain pointer, while the adapter stays owned by its holder here.
    carried.wasteCommands = &fullSyncWasteCommands_.set(std::make_unique<MainWasteCommands>(owner, *requiredWork_));
}

}  // namespace tovera
