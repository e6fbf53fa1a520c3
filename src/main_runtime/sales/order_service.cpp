/*
 * Keeps local orders as versioned JSON documents and moves them from open to edited, declined or
 * approved. Each operation first looks for a stored result of the same actor and request, then
 * prepares an operation id, then hands BranchWriter a body that checks the order again inside the
 * transaction, writes the document and returns the event with its result. Approval also allocates
 * stock lots and records the movements. A request that finds the order approved already is bound
 * to that earlier approval instead of taking stock twice.
 */
#include "main_runtime/sales/order_service.h"

#include <utility>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/sale_intents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Order documents are written and looked up under this same kind, so changing it would leave
// stored orders unfound.
constexpr const char* kOrderKind = "MAIN_LOCAL_ORDER";
constexpr const char* kPendingUpload = "COMMITTED_PENDING_UPLOAD";

// Raised inside an approval body that finds the order approved already, so
// that the request is bound to that approval once the transaction is gone.
class AlreadyApproved final : public ToveraFailure {
public:
    // Both values come from the approved document and name the request that made the approval;
    // approve uses them after the catch to find its stored result.
    AlreadyApproved(std::string actor, std::string requestId)
        : ToveraFailure("Order already approved"), actor_(std::move(actor)), requestId_(std::move(requestId)) {}
    const char* typeName() const noexcept override { return "AlreadyApproved"; }
    const std::string& actor() const noexcept { return actor_; }
    const std::string& requestId() const noexcept { return requestId_; }

private:
    std::string actor_;
    std::string requestId_;
};

// Returns a reference into the argument, so the result must not outlive the Json it was taken
// from.
const Json& orderHeader(const Json& commercial) { return commercial.at("order"); }

std::string businessDateOf(const CommercialOrder& order) {
    return stringField(orderHeader(order.toJson()), "business_date");
}

std::optional<std::string> orderNumberOf(const CommercialOrder& order) {
    // The header is copied because it is used in later statements, when a temporary from toJson
    // would be gone.
    const Json header = orderHeader(order.toJson());
    if (!header.contains("order_number")) return std::nullopt;
    return stringField(header, "order_number");
}

// The commercial member is JSON text inside the JSON document, so it is parsed a second time.
// Keeping it as text lets a replay compare an order by its exact stored form.
CommercialOrder commercialOf(const Json& document) {
    return CommercialOrder(parseJsonText(stringField(document, "commercial")));
}

// Reads through the transaction's own connection, so a commit body sees the state it is about to
// change; none means there is no such order.
std::optional<Json> orderDocument(const StorageTransaction& transaction, const std::string& orderId) {
    const std::optional<std::string> text = LocalDocuments(transaction.connection()).one(kOrderKind, orderId);
    if (!text) return std::nullopt;
    return parseJsonText(*text);
}

Json requireOrderDocument(const std::optional<Json>& document) {
    if (!document) throw StateError("Known local order required");
    return *document;
}

// Versions are kept as text, so "1" is parsed, raised by one and written back as "2".
std::string nextVersion(const std::string& version) {
    return ProtocolInt64::fromValue(ProtocolInt64::parse(version).value() + 1).toWire();
}

// Recovery looks up a result by actor and request id alone, so callers use this to detect a
// request id reused for another kind of operation.
bool isOperation(const StoredLocalResult& stored, std::string_view type) {
    return stored.envelope().operation().operationType() == type;
}

// A stored result answers a replay only for the terminal, day and opening
// that made the request.
void verifyRecoveryContext(const StorageTransaction& transaction, const std::string& actor,
                           const StoredLocalResult& stored, const MainSaleContext& context) {
    // The row is expected to carry the identity fields that the operations below pass to prepare:
    // the commercial text, the terminal and the opening.
    auto row = transaction.connection().prepare(
        "SELECT identity_json FROM local_sale_intents WHERE actor_key=? AND request_id=?");
    row.bindText(1, actor).bindText(2, stored.requestId());
    // A stored result without its intent row cannot be tied to a terminal or day, so it is refused
    // rather than returned.
    if (!row.step()) throw StateError("Original sales intent evidence required");
    const Json identity = parseJsonText(row.text(0));
    const Json commercial = parseJsonText(stringField(identity, "commercial"));
    // The day comes from the order's own header inside the commercial text, while terminal and
    // opening stand directly in the identity.
    if (!memberIs(identity, "originating_terminal_id", context.terminalId()) ||
        !memberIs(identity, "opening_id", context.openingId()) ||
        !memberIs(orderHeader(commercial), "business_date", context.businessDate())) {
        throw RequestIntentConflict();
    }
}

// The outer date, opening and time are those of the execution context; the order keeps its own
// business date in its header, which may be earlier.
Json event(const CommercialOrder& order, const MainSaleContext& context, const std::string& status) {
    const Json commercial = order.toJson();
    return Json{{"originating_terminal_id", context.terminalId()},
                {"occurred_at", context.at().text()},
                {"business_date", context.businessDate()},
                {"business_day_opening_id", context.openingId()},
                {"order", commercial.at("order")},
                {"lines", commercial.at("lines")},
                {"status", status}};
}

// A lot may be sold only from a counted start: a baseline of the installed
// checkpoint or a receipt made after it.
bool hasVerifiedBaseline(const StorageTransaction& transaction, const std::string& lotId) {
    // Sequences are cast to integers because a comparison as text would put 10 before 9. Both
    // numbered parameters share one bound value.
    auto row = transaction.connection().prepare(
        "SELECT EXISTS(SELECT 1 FROM stock_baselines WHERE lot_id=?1) OR EXISTS("
        "SELECT 1 FROM local_receipt_metadata r JOIN local_outbox o ON o.operation_id=r.operation_id "
        "JOIN main_metadata m ON m.id=1 WHERE r.kind='inventory.inventory_lots' AND r.id=?1 "
        "AND CAST(o.local_sequence AS INTEGER)>CAST(m.incorporated_sequence AS INTEGER))");
    row.bindText(1, lotId);
    // A SELECT of EXISTS yields exactly one row, so the lot's state is read from the value and not
    // from whether a row came back.
    row.step();
    return row.int64(0) != 0;
}

}  // namespace

MainOrderService::MainOrderService(MainStorage& storage, IdMaker newId, SaleVerifier verifySale,
                                   LeaseCheck verifyLease)
    : storage_(storage),
      newId_(std::move(newId)),
      saleLots_(storage),
      verifySale_(std::move(verifySale)),
      verifyLease_(std::move(verifyLease)) {}

// Stored results are looked up by this key and the request id, so the same request id used by two
// actors, or in two scopes, does not collide.
std::string MainOrderService::actorKey(const MainSaleContext& context) const {
    return "MAIN_ORDER/" + storage_.scope().key() + "/" + context.actor();
}

// Callers pass the same intent here that they later place in the MainCommitIntent, so the identity
// and the committed intent stay in step.
QCoro::Task<std::string> MainOrderService::prepare(std::string actor, std::string requestId,
                                                   std::string operationType, Json identity) {
    QCoro::Task<std::string> prepared = preparedOperationId(storage_, newId_, std::move(actor), std::move(requestId),
                                                            std::move(operationType), std::move(identity));
    co_return co_await std::move(prepared);
}

QCoro::Task<std::optional<StoredLocalResult>> MainOrderService::replay(std::string actor, std::string requestId,
                                                                       MainSaleContext context) {
    // The lookup and the context check run in one read. The values are captured by copy, so the
    // job does not depend on the caller's arguments.
    auto job = [actor, requestId, context](StorageTransaction& transaction) -> std::optional<StoredLocalResult> {
        std::optional<StoredLocalResult> stored = transaction.recover(actor, requestId);
        if (stored) verifyRecoveryContext(transaction, actor, *stored, context);
        return stored;
    };
    co_return co_await storage_.read(std::move(job));
}

// Runs the injected sale check first, then the day rule. The dates are compared as text, which
// follows the calendar only while both use the same year-first form.
void MainOrderService::admit(const StorageTransaction& transaction, const MainSaleContext& context,
                             const CommercialOrder& order) const {
    verifySale_(transaction, context, order);
    if (businessDateOf(order) > context.businessDate()) {
        throw StateError("Original order day cannot follow execution day");
    }
}

QCoro::Task<StoredLocalResult> MainOrderService::open(CommercialOrder order, MainSaleContext context,
                                                      std::string requestId) {
    const std::string actor = actorKey(context);
    std::optional<StoredLocalResult> stored = co_await replay(actor, requestId, context);
    if (stored) {
        const Json result = parseJsonText(stored->resultJson());
        // An open and an edit share the operation type and the OPEN status. The absent
        // expected_version is what marks an open, so an edit's request id cannot be replayed as
        // one.
        if (!memberIs(result, "order_id", order.id()) || !memberIs(result, "commercial", order.storedText()) ||
            !isAbsentOrNull(result, "expected_version") || !memberIs(result, "status", "OPEN") ||
            !isOperation(*stored, "ORDER_STATE")) {
            throw RequestIntentConflict();
        }
        co_return *stored;
    }
    Json intent{{"commercial", order.storedText()},
                {"originating_terminal_id", context.terminalId()},
                {"opening_id", context.openingId()}};
    std::string operationId = co_await prepare(actor, requestId, "ORDER_STATE", intent);
    CommitBody body = [this, order, context](const MainTransaction& transaction) {
        const StorageTransaction& storage = transaction.storage();
        admit(storage, context, order);
        // Stricter than admit, which accepts an earlier day: a new order must carry exactly the
        // day of the context.
        if (businessDateOf(order) != context.businessDate()) {
            throw StateError("New order requires the current recorded business day");
        }
        // Checked inside the transaction, so a second open of the same id under another request
        // cannot overwrite the first order and reset its version.
        if (orderDocument(storage, order.id())) {
            throw StateError("Order already exists; use explicit versioned edit");
        }
        // The same object is stored and returned as the result, which is why a later replay can
        // compare the order id, commercial text and status against it.
        Json document{{"order_id", order.id()},
                      {"commercial", order.storedText()},
                      {"status", "OPEN"},
                      {"version", "1"},
                      {"local_state", kPendingUpload}};
        transaction.putDocument(kOrderKind, order.id(), WireJson::javascript(document));
        return CommitProjection{event(order, context, "OPEN"), std::move(document)};
    };
    BranchWriter writer(storage_, verifyLease_);
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId), SupportedOperation::parse("ORDER_STATE", "2"),
                                  std::move(intent)};
    co_return co_await writer.commit(std::move(commitIntent), std::move(body));
}

// An edit replaces the commercial content and leaves the order open, while raising its version.
QCoro::Task<StoredLocalResult> MainOrderService::edit(CommercialOrder order, MainSaleContext context,
                                                      std::string expectedVersion, std::string requestId) {
    co_return co_await changeState(std::move(order), std::move(context), std::move(expectedVersion),
                                   std::move(requestId), "OPEN");
}

// Takes the content from the stored document instead of the caller, so declining changes the
// status and version but not what was ordered. The read comes before the commit, so changeState
// checks status and version again.
QCoro::Task<StoredLocalResult> MainOrderService::decline(MainSaleContext context, std::string expectedVersion,
                                                         std::string orderId, std::string requestId) {
    requireUuidId(orderId);
    std::optional<std::string> text = co_await LocalDocuments::read(storage_, kOrderKind, orderId);
    if (!text) throw StateError("Known local order required");
    CommercialOrder order = commercialOf(parseJsonText(*text));
    co_return co_await changeState(std::move(order), std::move(context), std::move(expectedVersion),
                                   std::move(requestId), "DECLINED");
}

// Serves both edit and decline, which differ only in the status they pass and in where the order
// comes from.
QCoro::Task<StoredLocalResult> MainOrderService::changeState(CommercialOrder order, MainSaleContext context,
                                                             std::string expectedVersion, std::string requestId,
                                                             std::string status) {
    // The parsed value is dropped; the call rejects a malformed version before anything is looked
    // up or prepared.
    ProtocolInt64::parse(expectedVersion, true);
    const std::string actor = actorKey(context);
    std::optional<StoredLocalResult> stored = co_await replay(actor, requestId, context);
    if (stored) {
        const Json result = parseJsonText(stored->resultJson());
        // The status is part of the comparison because an edit and a decline are both ORDER_STATE
        // operations.
        if (!isOperation(*stored, "ORDER_STATE") || !memberIs(result, "order_id", order.id()) ||
            !memberIs(result, "commercial", order.storedText()) ||
            !memberIs(result, "expected_version", expectedVersion) || !memberIs(result, "status", status)) {
            throw RequestIntentConflict();
        }
        co_return *stored;
    }
    Json intent{{"commercial", order.storedText()},
                {"expected_version", expectedVersion},
                {"status", status},
                {"originating_terminal_id", context.terminalId()},
                {"opening_id", context.openingId()}};
    std::string operationId = co_await prepare(actor, requestId, "ORDER_STATE", intent);
    CommitBody body = [this, order, context, expectedVersion, status](const MainTransaction& transaction) {
        const StorageTransaction& storage = transaction.storage();
        admit(storage, context, order);
        const Json current = requireOrderDocument(orderDocument(storage, order.id()));
        const CommercialOrder stored = commercialOf(current);
        // The date and number identify the order to people, so they stay fixed for its lifetime.
        // For the number, absent equals absent, but adding or removing one counts as a change.
        if (businessDateOf(stored) != businessDateOf(order)) {
            throw StateError("State edit cannot change the original order date");
        }
        if (orderNumberOf(stored) != orderNumberOf(order)) {
            throw StateError("State edit cannot change the original order number");
        }
        // Two edits that both expect version 1 cannot both succeed: the first stores version 2 and
        // the second is refused. Declined and approved orders are closed to further changes here.
        if (!memberIs(current, "status", "OPEN") || !memberIs(current, "version", expectedVersion)) {
            throw StateError("Order changed before state update");
        }
        // The expected version is kept next to the new one because replays compare against it.
        Json document{{"order_id", order.id()},
                      {"commercial", order.storedText()},
                      {"status", status},
                      {"expected_version", expectedVersion},
                      {"version", nextVersion(expectedVersion)},
                      {"local_state", kPendingUpload}};
        transaction.putDocument(kOrderKind, order.id(), WireJson::javascript(document));
        return CommitProjection{event(order, context, status), std::move(document)};
    };
    BranchWriter writer(storage_, verifyLease_);
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId), SupportedOperation::parse("ORDER_STATE", "2"),
                                  std::move(intent)};
    co_return co_await writer.commit(std::move(commitIntent), std::move(body));
}

// An approval ends in one of two ways: a commit that takes stock, or, when the order is approved
// already, a new request row that points to the earlier result.
QCoro::Task<StoredLocalResult> MainOrderService::approve(MainSaleContext context, std::string expectedVersion,
                                                         std::string orderId, std::string requestId) {
    ProtocolInt64::parse(expectedVersion, true);
    requireUuidId(orderId);
    const std::string actor = actorKey(context);
    std::optional<StoredLocalResult> stored = co_await replay(actor, requestId, context);
    if (stored) {
        const Json result = parseJsonText(stored->resultJson());
        // The commercial text is not compared, since the caller names the order by id and version
        // and does not supply its content.
        if (!memberIs(result, "order_id", orderId) || !memberIs(result, "expected_version", expectedVersion) ||
            !isOperation(*stored, "ORDER_APPROVAL")) {
            throw RequestIntentConflict();
        }
        co_return *stored;
    }
    std::optional<std::string> text = co_await LocalDocuments::read(storage_, kOrderKind, orderId);
    if (!text) throw StateError("Known local order required");
    const Json document = parseJsonText(*text);
    CommercialOrder order = commercialOf(document);
    Json intent{{"order_id", orderId},
                {"expected_version", expectedVersion},
                {"commercial", order.storedText()},
                {"originating_terminal_id", context.terminalId()},
                {"opening_id", context.openingId()}};
    // Runs before the approved check, so a request that merely joins an earlier approval has its
    // intent prepared as well.
    std::string operationId = co_await prepare(actor, requestId, "ORDER_APPROVAL", intent);
    MainCommitIntent commitIntent{requestId, actor, std::move(operationId),
                                  SupportedOperation::parse("ORDER_APPROVAL", "2"), std::move(intent)};
    // Carries the earlier approval out of the catch block, because a coroutine may not use
    // co_await inside a handler.
    std::optional<AlreadyApproved> approved;
    if (memberIs(document, "status", "APPROVED")) {
        approved.emplace(stringField(document, "approval_actor"), stringField(document, "approval_request_id"));
    } else {
        CommitBody body = [this, actor, order, context, expectedVersion, orderId,
                           requestId](const MainTransaction& transaction) {
            // The document is read again because another request may have edited or approved the
            // order since the read above.
            const Json current = requireOrderDocument(orderDocument(transaction.storage(), orderId));
            if (memberIs(current, "status", "APPROVED")) {
                throw AlreadyApproved(stringField(current, "approval_actor"),
                                      stringField(current, "approval_request_id"));
            }
            if (!memberIs(current, "status", "OPEN") || !memberIs(current, "version", expectedVersion)) {
                throw StateError("Order changed before approval");
            }
            return approveInTransaction(transaction, actor, order, context, current, expectedVersion, orderId,
                                        requestId);
        };
        try {
            BranchWriter writer(storage_, verifyLease_);
            // The intent is passed by copy here, unlike in the other operations, because the
            // recovery below still needs it if the commit finds an approval.
            StoredLocalResult committed = co_await writer.commit(commitIntent, std::move(body));
            co_return committed;
        } catch (const AlreadyApproved& found) {
            approved.emplace(found);
        }
    }
    co_return co_await recordApprovedRecovery(std::move(order), std::move(context), std::move(expectedVersion),
                                              std::move(commitIntent), approved->actor(), approved->requestId());
}

// Allocates every line to lots, then builds the event payload, the result and the updated
// document. It expects the caller to have checked the status and version already; any throw leaves
// the document unwritten.
CommitProjection MainOrderService::approveInTransaction(const MainTransaction& transaction, const std::string& actor,
                                                        const CommercialOrder& order, const MainSaleContext& context,
                                                        const Json& document, const std::string& expectedVersion,
                                                        const std::string& orderId, const std::string& requestId,
                                                        const std::optional<std::string>& callCenterRequestId) const {
    const StorageTransaction& storage = transaction.storage();
    admit(storage, context, order);
    const std::vector<Json> lines = order.lines();
    if (lines.empty()) throw StateError("Approval requires complete nonempty lines");
    // The rows stay as they are within the approval; its own effects reach the lots through working quantities.
    const SaleLotRows rows = saleLots_.rows(storage, stocksOf(lines));
    Json allocations = Json::array();
    Json movements = Json::array();
    for (const Json& line : lines) {
        const std::string stockId = stringField(line, "branch_batch_stock_id");
        // Loaded afresh for each line so that two lines of the same stock see each other. If the
        // first lot holds 10 and both lines need 6, the first line leaves 4, and the second takes
        // those 4 and 2 more from another lot.
        const std::vector<FefoLot> lots = workingLots(storage, rows, stockId);
        const std::string quantity = stringField(line, "base_unit_quantity");
        // A line can be split over several lots; each portion gives one allocation and one
        // movement, tied together by the movement id.
        for (const FefoPortion& portion : Fefo::allocate(lots, context.calendarDate(), quantity, stockId)) {
            const std::string allocationId = newId_();
            const std::string movementId = newId_();
            const std::string portionQuantity = portion.baseUnitQuantity.toWire();
            allocations.push_back(Json{{"id", allocationId},
                                       {"order_line_id", stringField(line, "id")},
                                       {"inventory_lot_id", portion.lot.lotId()},
                                       {"stock_movement_id", movementId},
                                       {"base_unit_quantity", portionQuantity},
                                       {"unit_cost_snapshot", portion.lot.cost().toWire()}});
            movements.push_back(Json{{"id", movementId},
                                     {"inventory_lot_id", portion.lot.lotId()},
                                     {"branch_batch_stock_id", stockId},
                                     {"movement_type", "SALE_OUT"},
                                     {"from_bucket", "AVAILABLE"},
                                     {"to_bucket", "OUTSIDE"},
                                     {"base_unit_quantity", portionQuantity},
                                     {"correlation_id", orderId},
                                     {"occurred_at", context.at().text()}});
            // The effect is negative because the goods leave the lot, and it is registered before
            // the next line reads its working quantities.
            transaction.addStockEffect(negated(portion.baseUnitQuantity), movementId, portion.lot.lotId());
        }
    }
    // The limit counts portions and not order lines: one line drawn from three lots counts as
    // three.
    if (allocations.size() > kAllocationLimit) throw FormatException("Approval allocation limit exceeded");
    Json payload = event(order, context, "APPROVED");
    Json result{{"order_id", orderId}, {"status", "APPROVED"}, {"expected_version", expectedVersion}};
    // Written to both the event and the result, so the link is sent out and also kept in the
    // stored document through the merge below.
    if (callCenterRequestId) {
        payload["call_center_request_id"] = *callCenterRequestId;
        result["call_center_request_id"] = *callCenterRequestId;
    }
    // The payload takes copies first because the same arrays are moved into the result afterwards;
    // swapping the steps would leave the payload empty.
    payload["allocations"] = allocations;
    payload["movements"] = movements;
    // Raised from the stored document's version, which approve has already matched with
    // expectedVersion.
    result["version"] = nextVersion(stringField(document, "version"));
    result["local_state"] = kPendingUpload;
    result["allocations"] = std::move(allocations);
    result["movements"] = std::move(movements);
    // Starts from the stored document and overwrites it with the result's fields, so members the
    // result lacks, such as the commercial text, survive the approval.
    Json approved = document;
    for (const auto& [key, value] : result.items()) approved[key] = value;
    // These two members let a later request find this approval; approve reads them whenever it
    // meets the APPROVED status.
    approved["approval_actor"] = actor;
    approved["approval_request_id"] = requestId;
    transaction.putDocument(kOrderKind, orderId, WireJson::javascript(approved));
    return CommitProjection{std::move(payload), std::move(result)};
}

// Returns the lots of one stock with their quantities as they stand now. An entry in physical
// replaces the transaction's working quantity for that lot; lots without an entry use the working
// one.
std::vector<FefoLot> MainOrderService::workingLots(const StorageTransaction& transaction, const SaleLotRows& rows,
                                                   const std::string& stockId,
                                                   const std::map<std::string, Quantity>& physical) const {
    std::vector<FefoLot> working;
    for (const FefoLot& lot : saleLots_.loadFrom(transaction, rows, stockId)) {
        // One lot without a baseline refuses the whole approval, even if the allocation would not
        // have reached that lot.
        if (!hasVerifiedBaseline(transaction, lot.lotId())) throw StateError("Approval lot has no verified baseline");
        const auto given = physical.find(lot.lotId());
        const Quantity quantity = given != physical.end() ? given->second : transaction.workingQuantity(lot.lotId());
        working.push_back(lot.withPhysical(quantity.toWire()));
    }
    return working;
}

// Binds a second request to an approval that already exists. It adds neither stock effects nor a
// new operation, and changes nothing in the order document.
QCoro::Task<StoredLocalResult> MainOrderService::recordApprovedRecovery(CommercialOrder order, MainSaleContext context,
                                                                        std::string expectedVersion,
                                                                        MainCommitIntent intent,
                                                                        std::string approvalActor,
                                                                        std::string approvalRequestId) {
    auto job = [this, order, context, expectedVersion, intent, approvalActor,
                approvalRequestId](StorageTransaction& transaction) {
        const std::string hash = intent.hash();
        // Looked up again because the same request may have been stored since the first replay. An
        // equal hash returns that result; a different one means the id was reused for another
        // intent.
        if (std::optional<StoredLocalResult> stored = transaction.recover(intent.actorKey, intent.requestId)) {
            if (stored->intentHash() != hash) throw RequestIntentConflict();
            return *stored;
        }
        // The present context must pass the sale checks too, although the approval itself was made
        // earlier.
        admit(transaction, context, order);
        const std::optional<StoredLocalResult> earlier = transaction.recover(approvalActor, approvalRequestId);
        // The request must have looked at the same version the approval was made from. If version
        // 3 was approved and became 4, a request that expects 3 is accepted and one that expects 4
        // is refused.
        if (!earlier || !memberIs(parseJsonText(earlier->resultJson()), "expected_version", expectedVersion)) {
            throw StateError("Approval review version differs");
        }
        // The row joins this request's own key and hash to the earlier result and operation id, so
        // a later replay of this request finds the approval directly.
        transaction.connection()
            .prepare(
                "INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
                "VALUES(?,?,?,?,?)")
            .bindText(1, intent.actorKey)
            .bindText(2, intent.requestId)
            .bindText(3, hash)
            .bindText(4, earlier->resultJson())
            .bindText(5, earlier->envelope().id())
            .run();
        // The caller gets its own request id and hash with the earlier result and envelope,
        // matching the row just written.
        return StoredLocalResult(intent.requestId, hash, earlier->resultJson(), earlier->envelope());
    };
    // The lookup and the insert share one serialized job, so they act as a single step for this
    // request.
    co_return co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
