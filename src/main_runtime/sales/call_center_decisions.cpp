// The order service's decisions on call-centre requests: an approval at once,
// or a rejection for insufficient stock, each at most once per request.
#include "main_runtime/sales/order_service.h"

#include <utility>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_sale_context.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/counter_order_view.h"

namespace tovera {
namespace {

// These operation types are also what hasOrderEvent looks for in the outbox, so a changed spelling
// would hide decisions already stored there.
constexpr std::string_view kApproval = "ORDER_APPROVAL";
constexpr std::string_view kRejection = "CALL_CENTER_ORDER_REJECTION";

// The request id of a decision command.
std::string attemptKey(const CallCenterOrderView& view, const std::optional<std::string>& attemptId) {
    // Without an attempt id the request's own id is the key, so a repeated call arrives at the
    // same stored intent. An attempt id given by the caller must be a UUID.
    if (!attemptId) return view.id();
    requireUuidId(*attemptId);
    return *attemptId;
}

const Json& headerOf(const Json& commercial) { return objectField(commercial, "order"); }

// The request's intent as the priced order states it.
CallCenterOrderIntent intentOf(const CallCenterOrderView& view, const CommercialOrder& order) {
    // Starts from the request's own intent and overwrites just what the order states, so the
    // members an order does not carry, such as the refresh id, cannot cause a difference.
    const Json commercial = order.toJson();
    const Json& header = headerOf(commercial);
    Json intent = view.intent().toJson();
    intent["order_id"] = order.id();
    intent["customer_id"] = memberOrNull(header, "customer_id");
    intent["order_type"] = orderTypeOf(header);
    Json lines = Json::array();
    // Only the line's id, stock, unit and quantity take part; prices and taxes belong to the
    // priced order and are not compared with the request.
    for (const Json& line : listField(commercial, "lines")) {
        lines.push_back(Json{{"id", memberOrNull(line, "id")},
                             {"branch_batch_stock_id", memberOrNull(line, "branch_batch_stock_id")},
                             {"packaging_unit_id", memberOrNull(line, "packaging_unit_id")},
                             {"sale_quantity", memberOrNull(line, "sale_quantity")}});
    }
    intent["lines"] = std::move(lines);
    return CallCenterOrderIntent(intent);
}

// The intent of an approval, used both for preparing and for committing it. A replay compares the
// commercial text and the three call_center members with the stored identity, so a member renamed
// here must be renamed in approveRequested too.
Json approvalIntent(const CallCenterOrderView& view, const CommercialOrder& order, const MainSaleContext& context) {
    return Json{{"order_id", order.id()},
                {"expected_version", "0"},
                {"commercial", order.storedText()},
                {"originating_terminal_id", context.terminalId()},
                {"opening_id", context.openingId()},
                {"call_center_request_id", view.id()},
                {"call_center_request_hash", view.requestHash()},
                {"call_center_inventory_refresh_id", view.intent().refreshId()}};
}

// Stands in for the order document a call-centre order does not have yet.
Json startingDocument(const CallCenterOrderView& view, const CommercialOrder& order) {
    // Version "0" has to agree with the "0" passed beside this document to approveInTransaction
    // and with the intent's expected_version.
    return Json{{"order_id", order.id()},
                {"commercial", order.storedText()},
                {"version", "0"},
                {"call_center_request_hash", view.requestHash()},
                {"call_center_inventory_refresh_id", view.intent().refreshId()}};
}

// Time and business day come from the context and not from a clock, so the same view and context
// build the same decision again.
Json rejectionDecision(const CallCenterOrderView& view, const MainSaleContext& context) {
    return Json{{"request_id", view.id()},
                {"request_hash", view.requestHash()},
                {"order_id", view.orderId()},
                {"commit_state", "BEFORE_COMMIT"},
                {"code", "INSUFFICIENT_STOCK"},
                {"occurred_at", context.at().text()},
                {"business_date", context.businessDate()},
                {"business_day_opening_id", context.openingId()}};
}

// The bundle id is the id of the prepared operation, which ties the answer to the operation that
// carries the rejection.
Json rejectionResult(const CallCenterOrderView& view, const std::string& operationId) {
    return Json{{"request_id", view.id()},
                {"state", "REJECTED"},
                {"order_id", view.orderId()},
                {"code", "INSUFFICIENT_STOCK"},
                {"commit_state", "BEFORE_COMMIT"},
                {"bundle_id", operationId}};
}

// The member `key` names `id` ignoring case; when it is absent, `fallback` does.
bool namesId(const Json& object, std::string_view key, std::string_view fallback, std::string_view id) {
    // The fallback is used only when the key is absent; a key that is present but names another id
    // answers false even if the fallback would match.
    return findMember(object, key) != nullptr ? memberIsSameId(object, key, id) : memberIsSameId(object, fallback, id);
}

bool namesOrderOrRequest(const Json& payload, const CallCenterOrderView& view) {
    // An order object with an id of its own takes precedence over the payload's order_id, which
    // covers payloads that carry no such object. Naming the request alone is also enough, so a
    // decision is found under either identity.
    const Json* order = findMember(payload, "order");
    const bool namesOrder = order != nullptr && order->is_object() && findMember(*order, "id") != nullptr
                                ? memberIsSameId(*order, "id", view.orderId())
                                : memberIsSameId(payload, "order_id", view.orderId());
    return namesOrder || namesId(payload, "call_center_request_id", "request_id", view.id());
}

bool hasOrderDocument(SqliteConnection& db, const std::string& orderId) {
    // Both sides are lowered because ids differing only in letter case mean the same order, as in
    // the member comparisons above.
    auto row = db.prepare(
        "SELECT 1 FROM local_documents WHERE kind IN ('MAIN_LOCAL_ORDER','POS_ORDER') AND lower(id)=lower(?)");
    row.bindText(1, orderId);
    return row.step();
}

bool hasCheckpointOrder(SqliteConnection& db, const std::string& orderId) {
    // Parses the current order rows one by one until an id matches, so the cost grows with the
    // number of orders in the checkpoint.
    for (const ReplicaRow& row : currentRows(db, std::vector<std::string>{"pos.orders"})) {
        if (memberIsSameId(syncObject(row.rawJson), "id", orderId)) return true;
    }
    return false;
}

// Actor key and request id are needed together: the same request id under another actor key is a
// different intent.
std::optional<Json> storedIdentity(const StorageTransaction& transaction, const std::string& actor,
                                   const std::string& requestId) {
    auto row = transaction.connection().prepare(
        "SELECT identity_json FROM local_sale_intents WHERE actor_key=? AND request_id=?");
    row.bindText(1, actor).bindText(2, requestId);
    if (!row.step()) return std::nullopt;
    return parseJsonText(row.text(0));
}

}  // namespace

// The prefix of its own lets a rejection and an approval share one request id and still be looked
// up separately, which recoverRequestedDecision depends on.
std::string MainOrderService::rejectionActorKey(const MainSaleContext& context) const {
    return "MAIN_CALL_CENTER_REJECTION/" + storage_.scope().key() + "/" + context.actor();
}

// Runs before either decision looks up or prepares its intent. The request must still be pending
// and addressed to this Main and branch, the context must belong to the same terminal, and the
// order must carry the context's business date.
void MainOrderService::requireRequested(const CallCenterOrderView& view, const CommercialOrder& order,
                                        const MainSaleContext& context) const {
    const MainStoreScope& scope = storage_.scope();
    const Json commercial = order.toJson();
    const bool complete = view.state() == "PENDING" && sameIdText(view.mainId(), scope.terminalId()) &&
                          memberIsSameId(view.toJson(), "branch_id", scope.branchId()) &&
                          sameIdText(context.terminalId(), scope.terminalId()) &&
                          memberIs(headerOf(commercial), "business_date", context.businessDate());
    if (!complete) throw StateError("Complete original current-day request for this Main required");
    // The tests above settle place and day; this one sets what the order sells, and to whom,
    // against what was requested.
    view.intent().requireSame(intentOf(view, order));
}

// An order can be known as a local document, as a checkpoint row or merely as an operation in the
// outbox, so all three are searched. The single query goes first, ahead of the scans that parse
// rows and payloads.
bool MainOrderService::hasOrderEvent(const StorageTransaction& transaction, const CallCenterOrderView& view) const {
    SqliteConnection& db = transaction.connection();
    if (hasOrderDocument(db, view.orderId()) || hasCheckpointOrder(db, view.orderId())) return true;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        const std::string& type = envelope.operation().operationType();
        if ((type == "ORDER_STATE" || type == kApproval || type == kRejection) &&
            namesOrderOrRequest(envelope.payload(), view)) {
            return true;
        }
    }
    return false;
}

// Applies the same test as the commit bodies of both decisions, so re-pricing stops as soon as an
// order or a decision exists, even one still in the outbox.
void MainOrderService::requireUndecidedRequestInTransaction(const StorageTransaction& transaction,
                                                            const CallCenterOrderView& view) const {
    if (hasOrderEvent(transaction, view)) throw StateError("A decided Call Center request cannot be re-priced");
}

// A trial allocation that writes nothing. Each line takes from what earlier lines left: with a
// single lot of 10, a first line of 6 leaves 4, so a second line of 5 on the same stock falls
// short and the answer is true.
bool MainOrderService::stockFallsShort(const StorageTransaction& transaction, const CommercialOrder& order,
                                       const MainSaleContext& context) const {
    const std::vector<Json> lines = order.lines();
    const SaleLotRows rows = saleLots_.rows(transaction, stocksOf(lines));
    std::map<std::string, Quantity> physical;
    std::size_t portions = 0;
    for (const Json& line : lines) {
        const std::string stockId = stringField(line, "branch_batch_stock_id");
        const std::string quantity = stringField(line, "base_unit_quantity");
        const std::vector<FefoLot> lots = workingLots(transaction, rows, stockId, physical);
        try {
            for (const FefoPortion& portion : Fefo::allocate(lots, context.calendarDate(), quantity, stockId)) {
                // The remainder replaces the lot's earlier figure instead of being subtracted from
                // it, because the lots were built with the earlier remainders already passed in.
                physical.insert_or_assign(portion.lot.lotId(), Quantity::fromUnits(portion.lot.physical().units() -
                                                                                   portion.baseUnitQuantity.units()));
                ++portions;
            }
        } catch (const InsufficientFefoStock&) {
            // The first line that cannot be filled settles the answer for the whole order; the
            // remaining lines are not tried.
            return true;
        }
        // The count runs across all lines, so the limit bounds the order and not a single line.
        // Going over it is an error and must not be reported as a shortage.
        if (portions > kAllocationLimit) throw FormatException("Approval allocation limit exceeded");
    }
    return false;
}

// A stored result for this request is answered first, after proving it belongs to the same order;
// only without one is a new intent prepared and committed.
QCoro::Task<StoredLocalResult> MainOrderService::approveRequested(std::optional<std::string> attemptId,
                                                                  CommercialOrder order, MainSaleContext context,
                                                                  CallCenterOrderView view) {
    requireRequested(view, order, context);
    const std::string requestId = attemptKey(view, attemptId);
    const std::string actor = actorKey(context);
    if (std::optional<StoredLocalResult> stored = co_await replay(actor, requestId, context)) {
        auto job = [actor, requestId](StorageTransaction& transaction) {
            return storedIdentity(transaction, actor, requestId);
        };
        const std::optional<Json> identity = co_await storage_.read(std::move(job));
        const Json result = parseJsonText(stored->resultJson());
        // A request id reused for another operation type, commercial text, hash or refresh is a
        // conflict, and so is a stored result whose identity row cannot be found. Returning it
        // unchecked would present one order's approval as another's.
        const bool same = stored->envelope().operation().operationType() == kApproval && identity &&
                          memberIs(*identity, "commercial", order.storedText()) &&
                          memberIs(*identity, "call_center_request_hash", view.requestHash()) &&
                          memberIs(*identity, "call_center_request_id", view.id()) &&
                          memberIs(*identity, "call_center_inventory_refresh_id", view.intent().refreshId()) &&
                          memberIs(result, "call_center_request_id", view.id());
        if (!same) throw RequestIntentConflict();
        co_return *stored;
    }
    Json intent = approvalIntent(view, order, context);
    std::string operationId = co_await prepare(actor, requestId, std::string(kApproval), intent);
    CommitBody body = [this, actor, order, context, view, requestId](const MainTransaction& transaction) {
        // Tested inside the commit's own transaction, since an order or decision may have been
        // stored after the request was checked and prepared.
        if (hasOrderEvent(transaction.storage(), view)) throw StateError("Call Center order identity already exists");
        // The attempt's key and the request's id are passed separately, as they differ whenever
        // the caller gave an attempt id.
        return approveInTransaction(transaction, actor, order, context, startingDocument(view, order), "0",
                                    order.id(), requestId, view.id());
    };
    BranchWriter writer(storage_, verifyLease_);
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId),
                                  SupportedOperation::parse(std::string(kApproval), "2"), std::move(intent)};
    co_return co_await writer.commit(std::move(commitIntent), std::move(body));
}

QCoro::Task<StoredLocalResult> MainOrderService::rejectRequestedShortage(std::optional<std::string> attemptId,
                                                                         CommercialOrder order,
                                                                         MainSaleContext context,
                                                                         CallCenterOrderView view) {
    requireRequested(view, order, context);
    const std::string requestId = attemptKey(view, attemptId);
    const std::string actor = rejectionActorKey(context);
    const Json decision = rejectionDecision(view, context);
    // The full decision is part of the intent, so its time and business day belong to what this
    // request id stands for.
    Json intent{{"commercial", order.storedText()},
                {"originating_terminal_id", context.terminalId()},
                {"inventory_refresh_id", view.intent().refreshId()},
                {"decision", decision}};
    std::string operationId = co_await prepare(actor, requestId, std::string(kRejection), intent);
    // The body copies the operation id, so it has to be built before the id is moved into the
    // commit intent below.
    CommitBody body = [this, order, context, view, decision, operationId](const MainTransaction& transaction) {
        const StorageTransaction& storage = transaction.storage();
        admit(storage, context, order);
        if (hasOrderEvent(storage, view)) {
            throw StateError("Existing or attempted order cannot become precommit rejection");
        }
        // A head in the sync store stops the rejection, so a shortage is recorded only when no
        // earlier operation is waiting there.
        if (SyncStore::headInTransaction(storage.connection())) throw UnsettledCallCenterPredecessor();
        // Stock is judged again within the commit, so goods that became available in the meantime
        // turn the rejection away instead of being recorded as missing.
        if (!stockFallsShort(storage, order, context)) throw CallCenterStockNowAvailable();
        return CommitProjection{decision, rejectionResult(view, operationId)};
    };
    BranchWriter writer(storage_, verifyLease_);
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId),
                                  SupportedOperation::parse(std::string(kRejection), "1"), std::move(intent)};
    co_return co_await writer.commit(std::move(commitIntent), std::move(body));
}

// Never starts a new approval: without a recovered result it answers none. With one it goes
// through approveRequested, so the result is still compared with the given order before it is
// returned.
QCoro::Task<std::optional<StoredLocalResult>> MainOrderService::recoverRequestedApproval(
    std::optional<std::string> attemptId, CommercialOrder order, MainSaleContext context, CallCenterOrderView view) {
    const std::string requestId = attemptId.value_or(view.id());
    if (!co_await storage_.recover(actorKey(context), requestId)) co_return std::nullopt;
    co_return co_await approveRequested(std::move(attemptId), std::move(order), std::move(context), std::move(view));
}

QCoro::Task<std::optional<StoredLocalResult>> MainOrderService::recoverRequestedDecision(
    std::optional<std::string> attemptId, CommercialOrder order, MainSaleContext context, CallCenterOrderView view) {
    const std::string requestId = attemptId.value_or(view.id());
    const std::optional<StoredLocalResult> rejection = co_await storage_.recover(rejectionActorKey(context), requestId);
    // The arguments are copied, not moved, because the rejection path below may still need them.
    // Both keys are looked up before anything is answered, so that two opposite decisions on one
    // request are noticed.
    std::optional<StoredLocalResult> approval = co_await recoverRequestedApproval(attemptId, order, context, view);
    if (approval && rejection) throw StateError("Conflicting original Call Center decisions");
    if (approval) co_return approval;
    if (!rejection) co_return std::nullopt;
    // The recovered rejection is not returned directly; going through the normal path checks the
    // request and the order against each other again.
    co_return co_await rejectRequestedShortage(std::move(attemptId), std::move(order), std::move(context),
                                               std::move(view));
}

}  // namespace tovera
