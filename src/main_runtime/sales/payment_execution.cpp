/*
 * Runs payment captures and order closings along one path: both build a PaymentEventRequest and
 * hand it to paymentEvent. That looks first for a result already stored for the actor and request
 * id, and only without one prepares an operation id, gathers loyalty inputs if the order is
 * closing, and commits through a BranchWriter. The reads before the commit are separate storage
 * jobs, outside the writer's commit. mainPaymentExecution works over a transaction the caller
 * already holds and derives its answer from the order's stored approval.
 */
#include "main_runtime/sales/payment_execution.h"

#include <exception>
#include <utility>

#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_document.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/payment_event.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Inclusive: capture takes 100 captures and throws on 101, before storage is touched.
constexpr std::size_t kMostCaptures = 100;

}  // namespace

PaymentExecutionAuthority mainPaymentExecution(const StorageTransaction& transaction,
                                               const MainExecutionAuthority& authority, const MainClock& clock,
                                               const MainSaleContext& context, const std::string& orderId) {
    SqliteConnection& db = transaction.connection();
    // The context is verified before the order is looked up, so a refused context learns nothing
    // about the order.
    authority.verifyContext(db, context);
    const std::optional<Json> document = localOrderDocument(db, orderId);
    if (!document) throw StateError("Known Main counter order required");
    // The order document names its approval by actor and request id, the pair stored results are
    // recovered by.
    const std::optional<StoredLocalResult> approval =
        transaction.recover(stringField(*document, "approval_actor"), stringField(*document, "approval_request_id"));
    // The pair alone is not enough: a result of another operation type is refused just like a
    // missing one.
    if (!approval || approval->envelope().operation().operationType() != "ORDER_APPROVAL") {
        throw StateError("Original Main approval evidence required");
    }
    const Json payload = approval->envelope().payload();
    // An absent or null id means no call centre. One that is present must also pass uuidField,
    // called here for its check alone.
    const bool callCenter = !isAbsentOrNull(payload, "call_center_request_id");
    if (callCenter) uuidField(payload, "call_center_request_id");
    return PaymentExecutionAuthority{callCenter, clock.now()};
}

MainOrderService::MainOrderService(MainStorage& storage, IdMaker newId, SaleVerifier verifySale,
                                   LeaseCheck verifyLease, PaymentEventPorts payments)
    : MainOrderService(storage, std::move(newId), std::move(verifySale), std::move(verifyLease)) {
    // Assigned in the body because a delegating constructor cannot initialise members of its own.
    payments_ = std::move(payments);
}

// The parameters are taken by value so that they live in the coroutine's frame across the
// co_await.
QCoro::Task<StoredLocalResult> MainOrderService::capture(MainSaleContext context, std::string expectedVersion,
                                                         std::string orderId,
                                                         std::optional<std::string> paymentPolicyChangeId,
                                                         std::string paymentPolicyVersion,
                                                         std::vector<PaymentCapture> captures, std::string requestId) {
    if (captures.empty() || captures.size() > kMostCaptures) {
        throw FormatException("Payment event requires one to100 captures");
    }
    PaymentEventRequest request{std::move(context),        std::move(expectedVersion),
                                std::move(orderId),        std::move(paymentPolicyChangeId),
                                std::move(paymentPolicyVersion), std::move(captures),
                                false};
    co_return co_await paymentEvent(std::move(request), std::move(requestId));
}

QCoro::Task<StoredLocalResult> MainOrderService::closeOrder(MainSaleContext context, std::string expectedVersion,
                                                            std::string orderId,
                                                            std::optional<std::string> paymentPolicyChangeId,
                                                            std::string paymentPolicyVersion, std::string requestId) {
    // A closing carries no captures, so the count check in capture has no counterpart here.
    PaymentEventRequest request{std::move(context),        std::move(expectedVersion),
                                std::move(orderId),        std::move(paymentPolicyChangeId),
                                std::move(paymentPolicyVersion), {},
                                true};
    co_return co_await paymentEvent(std::move(request), std::move(requestId));
}

QCoro::Task<StoredLocalResult> MainOrderService::paymentEvent(PaymentEventRequest request, std::string requestId) {
    request.requireWellFormed();
    // The actor, the intent and the operation are all derived before the request is moved into the
    // event body.
    const std::string actor = actorKey(request.context);
    Json intent = request.intent();
    // The job owns copies of what it compares, including the intent's canonical text, so it does
    // not depend on the intent that is later moved into the commit.
    auto replayJob = [actor, requestId, type = request.operationType(),
                      identity = WireJson::canonical(intent)](StorageTransaction& transaction) {
        std::optional<StoredLocalResult> stored = transaction.recover(actor, requestId);
        if (!stored) return stored;
        auto row = transaction.connection().prepare(
            "SELECT identity_json FROM local_sale_intents WHERE actor_key=? AND request_id=?");
        row.bindText(1, actor).bindText(2, requestId);
        // A replay needs the saved intent row, the same canonical text and the same operation
        // type; a request id reused for anything else throws instead of returning the older
        // result. step() comes first so that no column is read without a row.
        if (!row.step() || row.text(0) != identity || stored->envelope().operation().operationType() != type) {
            throw RequestIntentConflict();
        }
        return stored;
    };
    std::optional<StoredLocalResult> stored = co_await storage_.read(std::move(replayJob));
    // A replay ends here, with no operation id prepared and no loyalty read.
    if (stored) co_return *stored;

    std::string operationId = co_await prepare(actor, requestId, request.operationType(), intent);
    // Stays empty for a capture, whose operation is then chosen as one without a loyalty snapshot.
    ClosureLoyaltyInputs loyalty;
    if (request.closing) loyalty = co_await closureLoyaltyInputs(request.orderId);
    // Must precede the moves below, which empty both the request and the loyalty inputs. A closing
    // whose catalogue could not be read still counts as having a snapshot.
    SupportedOperation operation = request.operation(loyalty.snapshot.has_value());
    PaymentEventBody body(std::move(request), payments_, storage_.scope(),
                          std::make_shared<const ClosureLoyaltyInputs>(std::move(loyalty)));
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId), std::move(operation), std::move(intent)};
    BranchWriter writer(storage_, verifyLease_);
    co_return co_await writer.commit(std::move(commitIntent), std::move(body));
}

// Fills the inputs in stages, each needing the one before: no snapshot returns them empty, an
// unreadable catalogue returns the snapshot alone, and otherwise the customer is read too.
QCoro::Task<ClosureLoyaltyInputs> MainOrderService::closureLoyaltyInputs(std::string orderId) {
    ClosureLoyaltyInputs inputs;
    auto snapshotJob = [branchId = storage_.scope().branchId()](StorageTransaction& transaction) {
        return readLoyaltySnapshot(transaction.connection(), branchId);
    };
    inputs.snapshot = co_await storage_.read(std::move(snapshotJob));
    if (!inputs.snapshot) co_return inputs;

    std::exception_ptr unreadable;
    // Only the catalogue read is guarded. An exception from the snapshot read above or the
    // customer read below leaves the coroutine and stops the closing.
    try {
        auto catalogueJob = [this, orderId](StorageTransaction& transaction) {
            const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
            return LoyaltyCatalogue::ofOrder(transaction.connection(), catalogue, orderId);
        };
        inputs.catalogue = co_await storage_.read(std::move(catalogueJob));
    } catch (...) {
        unreadable = std::current_exception();
    }
    if (unreadable) {
        logFailure("loyalty", "Loyalty points: the sale catalogue could not be read at closing", unreadable);
        co_return inputs;
    }
    // The dereferences rely on the returns above: an empty snapshot or a failed catalogue read
    // does not get this far.
    auto customerJob = [orderId, snapshot = *inputs.snapshot,
                        catalogue = *inputs.catalogue](StorageTransaction& transaction) {
        return closureLoyaltyCustomer(transaction.connection(), orderId, snapshot, catalogue);
    };
    inputs.customer = co_await storage_.read(std::move(customerJob));
    co_return inputs;
}

}  // namespace tovera
