/*
 * Wires paid returns into the Main's services: online steps go to the cloud client, local checks
 * run in storage transactions, and branch changes from the feed reach their own owner. The objects
 * are built in order of dependence, the sale loader and workflow before the service that refers to
 * them. The closures keep references to these services and their members, so they are usable only
 * while those exist.
 */
#include "main_runtime/returns/paid_return_admission.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "transport/main_cloud_client.h"

namespace tovera {

// Tests for a closed runtime first, so a late call ends in StateError before the admission check
// reads anything.
void MainServices::verifyPaidReturn(const StorageTransaction& transaction, const MainSaleContext& context,
                                    const PaidReturnIntent& intent) const {
    if (links_.isClosed()) throw StateError("Runtime closed");
    verifyPaidReturnAdmission(transaction, storage_, *execution_, context, intent);
}

// Needs execution_ to be set already, because the lease verifier is taken from it during wiring
// and not at the first return.
void MainServices::wirePaidReturns(MainFeedRouteOwners& routes) {
    OriginalReturnSaleLoader& sales = returnSales_.set(std::make_unique<OriginalReturnSaleLoader>(storage_));
    PaidReturnOnline online{
        .prepare = [this](PaidReturnIntent intent) -> QCoro::Task<PaidReturnPreparation> {
            // Fails first when the Main may not act.
            co_await mainSaleContext();
            // The context awaited above is dropped; only its failure matters. Recover, authorize
            // and cancel call the client without that step.
            co_return co_await client_.preparePaidReturn(login_, std::move(intent));
        },
        .recover = [this](PaidReturnIntent intent) { return client_.recoverPaidReturn(login_, std::move(intent)); },
        .authorize =
            [this](PaidReturnIntent intent, std::string requestId) {
                return client_.authorizePaidReturn(login_, std::move(intent), std::move(requestId));
            },
        .cancel =
            [this](PaidReturnIntent intent, std::string requestId) {
                return client_.cancelPaidReturn(login_, std::move(intent), std::move(requestId));
            }};
    // The session ID is read once, at wiring, whereas the online calls above pass login_ afresh
    // each time.
    PaidReturnWorkflow& workflow = paidReturnWorkflow_.set(std::make_unique<PaidReturnWorkflow>(
        storage_, login_.session().id(), std::move(online), *environment_.scheduler));
    paidReturns_.set(std::make_unique<MainPaidReturnService>(
        storage_, workflow,
        PaidReturnServicePorts{
            .now = [clock = environment_.clock] { return clock->now(); },
            .saleContext = [this] { return mainSaleContext(); },
            .contextInTransaction = [this](SqliteConnection& db) { return execution_->contextInTransaction(db); },
            .loadSale = [&sales](const StorageTransaction& transaction,
                                 const PaidReturnIntent& intent) {
                // The sale is looked up by the order ID inside the intent's JSON, in the
                // transaction the service passes in.
                return sales.loadIn(transaction, stringField(intent.toJson(), "original_order_id"));
            },
            .verifyReturn = [this](const StorageTransaction& transaction, const MainSaleContext& context,
                                   const PaidReturnIntent& intent) { verifyPaidReturn(transaction, context, intent); },
            .verifyLease = execution_->leaseVerifier()}));
    // The route keeps a reference to this owner, and applies each change in the feed's own
    // transaction.
    const MainPaidReturnFeedOwner& echoes = paidReturnFeeds_.set(std::make_unique<MainPaidReturnFeedOwner>(storage_));
    routes.paidReturnFeeds = [&echoes](const BranchChange& change, const FeedTransaction& transaction) {
        echoes.apply(change, transaction);
    };
}

}  // namespace tovera
