/*
 * Checks the sale results that come back through the branch feed against the operations this
 * terminal retained, and stores them as projections only when they agree. apply finds the original
 * by the change's correlation id, then sends an order to checkOrder, which goes on to the captures
 * for payment events, and a lot or branch stock to checkStock, which recomputes its physical
 * quantity from baseline and local effects. The projection is written last, so a failed check
 * leaves nothing of the change stored by this code. What this owner does not handle raises
 * UnsupportedFeedOwner; an echo that disagrees raises another error.
 */
#include "main_runtime/sales/sale_feed_owner.h"

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/installed_rows.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

namespace {

// Names the kind both among the installed rows and in local_receipt_metadata, so the two must go
// on using the same text.
constexpr std::string_view kLotKind = "inventory.inventory_lots";

// Type and schema version are judged together: version 4 is accepted for a payment but not for a
// closure. A new version has to be listed here before its echoes can be applied.
bool isSaleOriginal(const SupportedOperation& operation) {
    const std::string& type = operation.operationType();
    const std::string& version = operation.schemaVersion();
    if (type == "ORDER_STATE" || type == "ORDER_APPROVAL") return version == "2";
    if (type == "ORDER_PAYMENT") return isOneOf(version, {"2", "3", "4"});
    if (type == "ORDER_CLOSURE") return isOneOf(version, {"2", "3"});
    return false;
}

// These two types refer to an earlier approval by "approval_id", and checkOrder takes the order
// and its lines from there.
bool isPaymentEvent(const OperationEnvelope& envelope) {
    const std::string& type = envelope.operation().operationType();
    return type == "ORDER_PAYMENT" || type == "ORDER_CLOSURE";
}

bool isApproval(const OperationEnvelope& envelope) {
    return envelope.operation().operationType() == "ORDER_APPROVAL";
}

// Both members present and exactly the same JSON value, of the same type.
bool sameMember(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    const Json* a = findMember(left, leftKey);
    const Json* b = findMember(right, rightKey);
    // Two missing members are not the same, but two nulls are. The type test is needed because
    // Json equality alone holds the integer 1 equal to the floating 1.0.
    return a != nullptr && b != nullptr && a->type() == b->type() && *a == *b;
}

// Compares the canonical texts, so both sides are judged in one written form.
bool canonicallySame(const Json& left, const Json& right) {
    return WireJson::canonical(left) == WireJson::canonical(right);
}

bool sameInstantText(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    // Compares the parsed instants, not the strings.
    return responseInstantField(left, leftKey).compareTo(responseInstantField(right, rightKey)) == 0;
}

BigInteger quantityUnits(const Json& object, std::string_view key) { return Quantity(stringField(object, key)).units(); }

}  // namespace

// Only the scope is taken from the storage; the connection to read from arrives with each change.
MainSaleFeedOwner::MainSaleFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

Json MainSaleFeedOwner::payload(const OperationEnvelope& envelope) {
    // Parses the whole envelope again on each call, so callers keep the result and pass it on.
    return objectField(parseJsonText(envelope.wireBytes()), "payload");
}

void MainSaleFeedOwner::same(const Json& echoValue, const Json& originalValue) {
    if (!canonicallySame(echoValue, originalValue)) throw StateError("Sale echo differs from original evidence");
}

// Serves both for the operation an echo answers and for the approval a payment refers to, so both
// must be retained here, come from this pharmacy, branch and terminal, and be a supported sale
// type.
OperationEnvelope MainSaleFeedOwner::original(SqliteConnection& db, const std::string& operationId) const {
    auto row = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) throw UnsupportedFeedOwner("Sale echo has no retained original operation");
    OperationEnvelope envelope = OperationEnvelope::restore(row.blob(0));
    if (envelope.pharmacyId() != scope_.pharmacyId() || envelope.branchId() != scope_.branchId() ||
        envelope.terminalId() != scope_.terminalId() || !isSaleOriginal(envelope.operation())) {
        throw UnsupportedFeedOwner("Unsupported sale operation owner");
    }
    return envelope;
}

void MainSaleFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    const std::string key = change.ownerKey();
    // Only these three entity types in these versions, only as UPSERT and only for this branch;
    // everything else is turned away before the database is read.
    if (change.operation() != "UPSERT" || change.branchId() != scope_.branchId() ||
        !isOneOf(key, {"POS_ORDER/2", "INVENTORY_LOT/1", "BRANCH_BATCH_STOCK/1"})) {
        throw UnsupportedFeedOwner("Unsupported sale projection");
    }
    SqliteConnection& db = transaction.connection();
    const OperationEnvelope event = original(db, change.correlationId());
    const Json eventPayload = payload(event);
    const Json& echo = change.payload();
    // The projection is stored under the change's entity id, so the payload must carry the same id
    // or it would be filed under another entity.
    if (!memberIs(echo, "id", change.entityId())) throw StateError("Sale projection identity differs");
    if (change.entityType() == "POS_ORDER") {
        checkOrder(db, echo, event, eventPayload);
    } else {
        // Runs before the version comparison, so an outdated echo is still verified and fails if
        // it disagrees.
        checkStock(db, change, echo, event, eventPayload);
        if (const auto kept = LocalDocuments(db).one(change.entityType(), change.entityId())) {
            const ProtocolInt64 keptVersion = int64Field(syncObject(*kept), "row_version", true);
            // Only an older echo is skipped, and without an error: with version 7 kept, 6 is
            // dropped, while 7 and 8 are written. Without this a late echo would put back an older
            // quantity. Orders have no such comparison.
            if (keptVersion.compareTo(int64Field(echo, "row_version", true)) > 0) return;
        }
    }
    transaction.putProjection(change.entityId(), change.entityType(), WireJson::javascript(echo));
}

void MainSaleFeedOwner::checkOrder(SqliteConnection& db, const Json& echo, const OperationEnvelope& event,
                                   const Json& eventPayload) const {
    const bool paymentEvent = isPaymentEvent(event);
    // A payment or closure finds its order through the approval it names, while a state or
    // approval event carries the order itself. From here on, approvalPayload is the one that holds
    // the order.
    const OperationEnvelope approval =
        paymentEvent ? original(db, uuidField(eventPayload, "approval_id")) : event;
    const Json approvalPayload = paymentEvent ? payload(approval) : eventPayload;
    const Json& order = objectField(approvalPayload, "order");

    // Order id and origin are held against the approval payload, but date, day opening and instant
    // against the event. A payment made the day after the approval must therefore show the
    // payment's day. The origin check may query the outbox and is reached only once the ids before
    // it agree.
    const bool inScope =
        sameMember(echo, "id", order, "id") && memberIs(echo, "event_id", event.id()) &&
        memberIs(echo, "main_terminal_id", scope_.terminalId()) &&
        sameOrigin(db, memberOrNull(echo, "originating_terminal_id"), approvalPayload, stringField(order, "id")) &&
        sameMember(echo, "execution_business_date", eventPayload, "business_date") &&
        sameMember(echo, "business_day_opening_id", eventPayload, "business_day_opening_id") &&
        sameInstantText(echo, "occurred_at", eventPayload, "occurred_at");
    if (!inScope) throw StateError("Sale order echo scope or chronology differs");

    // Walks the members of the original order, so each must return unchanged. Members found only
    // in the echo are not looked at by this loop.
    for (const auto& [key, value] : order.items()) same(memberOrNull(echo, key), value);
    same(memberOrNull(echo, "lines"), memberOrNull(approvalPayload, "lines"));

    // Payment echoes follow their own rules and leave here, because the checks below forbid the
    // very members they must have.
    if (paymentEvent) {
        checkPaymentShape(db, echo, event, eventPayload, approval, approvalPayload);
        return;
    }
    // contains() is also true for a member that is null, so a state or approval echo must leave
    // these two out altogether.
    if (!sameMember(echo, "status", eventPayload, "status") || echo.contains("stock_neutral") ||
        echo.contains("captured_payments")) {
        throw StateError("Order-state echo has incompatible payment shape");
    }
    if (isApproval(event)) {
        // Only an approval's allocations are compared; a plain state echo passes without this
        // step.
        same(memberOrNull(echo, "allocations"), memberOrNull(eventPayload, "allocations"));
        if (!memberIs(echo, "approval_id", event.id())) throw StateError("Approval identity differs");
    }
}

void MainSaleFeedOwner::checkPaymentShape(SqliteConnection& db, const Json& echo, const OperationEnvelope& event,
                                          const Json& eventPayload, const OperationEnvelope& approval,
                                          const Json& approvalPayload) const {
    const bool closure = event.operation().operationType() == "ORDER_CLOSURE";
    // The approval's type is tested here because original() accepts any supported sale operation,
    // so "approval_id" could lead to another payment. The initiating terminal of the echo is
    // matched with the event's originating one: the member names differ on the two sides.
    const bool consistent = isApproval(approval) && memberIs(echo, "approval_id", approval.id()) &&
                            memberIsTrue(echo, "stock_neutral") &&
                            sameMember(echo, "initiating_terminal_id", eventPayload, "originating_terminal_id") &&
                            memberIs(echo, "status", closure ? "CLOSED" : "PAYMENT_PENDING") &&
                            sameMember(echo, "payment_policy_version", eventPayload, "payment_policy_version") &&
                            sameMember(echo, "payment_policy_change_id", eventPayload, "payment_policy_change_id");
    if (!consistent) throw StateError("Payment echo differs from original approval or applied policy");
    // A payment is stock neutral, so its echo must still show the allocations of the approval, not
    // new ones.
    same(memberOrNull(echo, "allocations"), memberOrNull(approvalPayload, "allocations"));
    if (closure && !memberIs(echo, "closure_id", event.id())) throw StateError("Closure identity differs");
    checkPayments(db, echo, event);
}

bool MainSaleFeedOwner::sameOrigin(SqliteConnection& db, const Json& echoOrigin, const Json& approvalPayload,
                                   const std::string& orderId) const {
    const Json& origin = memberOrNull(approvalPayload, "originating_terminal_id");
    // The plain case: both sides name the same origin, or both are null.
    if (echoOrigin.type() == origin.type() && echoOrigin == origin) return true;
    // An order opened at another terminal and approved here: the cloud names its opener.
    if (!memberIs(approvalPayload, "originating_terminal_id", scope_.terminalId()) || !echoOrigin.is_string()) {
        return false;
    }
    // Example: terminal A opens the order and this terminal approves it. The approval names this
    // terminal and the echo names A, which is accepted only if the first retained state of the
    // order names A too. Without a retained state the optional is empty and equals no text.
    return openedBy(db, orderId) == echoOrigin.get<std::string>();
}

std::optional<std::string> MainSaleFeedOwner::openedBy(SqliteConnection& db, const std::string& orderId) {
    // Sorting by length before the value puts sequences held as decimal text in number order: "9"
    // comes before "10", which plain text order would reverse. The envelope is read as a blob,
    // hence the cast to text for json_extract.
    auto row = db.prepare(
        "SELECT envelope FROM local_outbox WHERE json_extract(CAST(envelope AS TEXT),'$.operation_type')='ORDER_STATE' "
        "AND lower(json_extract(CAST(envelope AS TEXT),'$.payload.order.id'))=lower(?) "
        "ORDER BY length(local_sequence),local_sequence LIMIT 1");
    row.bindText(1, orderId);
    if (!row.step()) return std::nullopt;
    return textOrNone(payload(OperationEnvelope::restore(row.blob(0))), "originating_terminal_id");
}

void MainSaleFeedOwner::checkPayments(SqliteConnection& db, const Json& echo, const OperationEnvelope& event) {
    const std::string orderId = uuidField(echo, "id");
    // Counts captures only up to the event's own sequence, that one included. With captures at
    // sequences 5 and 8, the echo of 5 must list one, even though the second is already recorded
    // when it arrives.
    auto rows = db.prepare(
        "SELECT c.raw_json FROM local_payment_captures c JOIN local_outbox o ON o.operation_id=c.operation_id "
        "WHERE lower(c.order_id)=lower(?) AND CAST(o.local_sequence AS INTEGER)<=?");
    rows.bindText(1, orderId).bindInt64(2, event.localSequence().value());
    std::map<std::string, Json> captures;
    while (rows.step()) {
        Json capture = requireObject(parseJsonText(rows.text(0)), "payment capture object");
        // Taken out before the capture is moved into the map, and lowered so that ids match
        // whatever their case.
        const std::string id = lowerAscii(uuidField(capture, "id"));
        captures.emplace(id, std::move(capture));
    }
    const Json* listed = findMember(echo, "captured_payments");
    // Equal counts, together with the test below that each entry is known and not repeated, make
    // the two lists match one to one in any order.
    if (listed == nullptr || !listed->is_array() || listed->size() != captures.size()) {
        throw StateError("Payment echo lacks exact captures");
    }
    std::set<std::string> seen;
    for (const Json& entry : *listed) {
        if (!entry.is_object()) throw FormatException("Capture projection object required");
        const std::string id = lowerAscii(uuidField(entry, "id"));
        const auto local = captures.find(id);
        // For local captures A and B, an echo listing A twice has the right count, but the second
        // insert fails and the echo is refused. The insert runs only for an id that was found.
        const bool known = local != captures.end() && seen.insert(id).second;
        if (!known) throw StateError("Capture echo differs from original evidence");
        const Json& capture = local->second;
        // Both sides must hold these as JSON text, so an amount sent as a number fails here before
        // any value is compared.
        for (const std::string_view key : {"amount", "captured_at"}) {
            const Json* echoed = findMember(entry, key);
            const Json* recorded = findMember(capture, key);
            if (echoed == nullptr || !echoed->is_string() || recorded == nullptr || !recorded->is_string()) {
                throw FormatException("Expected string " + std::string(key));
            }
        }
        // Method, provider and reference must be present on both sides, though they may be null on
        // both. Amounts are compared as money units and times as instants.
        const bool equal = sameMember(entry, "method", capture, "method") &&
                           sameMember(entry, "provider", capture, "provider") &&
                           sameMember(entry, "provider_reference", capture, "provider_reference") &&
                           moneyUnitsField(entry, "amount") == moneyUnitsField(capture, "amount") &&
                           sameInstantText(entry, "captured_at", capture, "captured_at");
        if (!equal) throw StateError("Capture echo differs from original evidence");
    }
}

void MainSaleFeedOwner::checkStock(SqliteConnection& db, const BranchChange& change, const Json& echo,
                                   const OperationEnvelope& approval, const Json& approvalPayload) const {
    // Lot and stock echoes are accepted only in answer to an approval; one that points to a state,
    // payment or closure is not handled here.
    if (!isApproval(approval)) throw UnsupportedFeedOwner("Stock echo lacks original approval");
    const BigInteger physical = quantityUnits(echo, "physical_on_hand_projection");
    const BigInteger hold = quantityUnits(echo, "on_hold_projection");
    const BigInteger quarantine = quantityUnits(echo, "quarantine_projection");
    // Called for its check; apply reads the version again when it compares it with the kept
    // document.
    int64Field(echo, "row_version", true);
    // Hold and quarantine are parts of the physical quantity. With 10 physical, 3 on hold and 2 in
    // quarantine leave 5 available, while 8 and 3 would exceed the 10 and are refused.
    if (physical < 0 || hold < 0 || quarantine < 0 || hold + quarantine > physical) {
        throw FormatException("Invalid sale projection buckets");
    }
    if (change.entityType() == "INVENTORY_LOT") {
        // A lot's available quantity is compared as well; for a branch stock only the physical
        // total is recomputed.
        checkLot(db, change.entityId(), echo, approval, approvalPayload, physical, physical - hold - quarantine);
    } else {
        checkBranchStock(db, change.entityId(), approval, approvalPayload, physical);
    }
}

void MainSaleFeedOwner::checkLot(SqliteConnection& db, const std::string& lotId, const Json& echo,
                                 const OperationEnvelope& approval, const Json& approvalPayload,
                                 const BigInteger& physical, const BigInteger& available) const {
    // The installed row comes first. A lot received here may not be among the installed rows yet,
    // so its local receipt is the fallback.
    std::optional<Json> metadata = installedRow(db, kLotKind, lotId);
    if (!metadata) metadata = receivedLot(db, lotId);
    if (!metadata) throw StateError("Original installed lot metadata required");
    // A sale changes quantities only, so expiry data and receipt time must come back exactly as
    // the lot had them.
    for (const std::string_view key : {"effective_expiry_date", "expiry_precision", "original_expiry_value"}) {
        same(memberOrNull(echo, key), memberOrNull(*metadata, key));
    }
    if (!sameInstantText(echo, "received_at", *metadata, "received_at")) {
        throw StateError("Sale echo cannot rewrite lot receipt time");
    }
    const Json& lines = objectListField(approvalPayload, "lines");
    const BigInteger cost = moneyUnitsField(echo, "unit_acquisition_cost");
    bool allocated = false;
    bool consistent = true;
    for (const Json& allocation : objectListField(approvalPayload, "allocations")) {
        // An approval can draw on several lots; the allocations of the others say nothing about
        // this echo.
        if (!memberIs(allocation, "inventory_lot_id", lotId)) continue;
        allocated = true;
        // Links the allocation to its order line by id and requires that line to sell from the
        // stock the echo names, so a lot cannot move to another stock through an echo.
        const bool fromEchoedStock = std::any_of(lines.begin(), lines.end(), [&](const Json& line) {
            return sameMember(line, "id", allocation, "order_line_id") &&
                   sameMember(line, "branch_batch_stock_id", echo, "branch_batch_stock_id");
        });
        // Once false it stays false, so every allocation of this lot must pass, including that its
        // cost snapshot equals the echoed acquisition cost.
        consistent = consistent && fromEchoedStock && moneyUnitsField(allocation, "unit_cost_snapshot") == cost;
    }
    // An approval that never allocates this lot is refused too. physicalAt stands last because it
    // queries the database and may throw its own error; it is reached only when everything else
    // agrees.
    if (!allocated || !consistent || quantityUnits(echo, "available_quantity") != available ||
        physicalAt(db, lotId, approval.localSequence()) != physical) {
        throw StateError("Lot echo differs from approval ancestry or quantity");
    }
}

void MainSaleFeedOwner::checkBranchStock(SqliteConnection& db, const std::string& stockId,
                                         const OperationEnvelope& approval, const Json& approvalPayload,
                                         const BigInteger& physical) const {
    const Json& lines = objectListField(approvalPayload, "lines");
    // At least one approved line must sell from this stock, or the approval cannot explain the
    // echo.
    const bool related = std::any_of(lines.begin(), lines.end(), [&](const Json& line) {
        return memberIs(line, "branch_batch_stock_id", stockId);
    });
    if (!related) throw StateError("Stock echo is unrelated to approval");
    // A set, because a lot may appear both among the installed rows and in the local receipts, and
    // counting it twice would double its quantity.
    std::set<std::string> lots;
    for (const Json& lot : installedRows(db, kLotKind)) {
        if (memberIs(lot, "branch_batch_stock_id", stockId)) lots.insert(uuidField(lot, "id"));
    }
    auto received = db.prepare("SELECT raw_json FROM local_receipt_metadata WHERE kind=?");
    received.bindText(1, kLotKind);
    while (received.step()) {
        const Json lot = syncObject(received.text(0));
        if (memberIs(lot, "branch_batch_stock_id", stockId)) lots.insert(uuidField(lot, "id"));
    }
    BigInteger total = 0;
    // Sums all lots of the stock, not only the allocated ones: an approval that leaves one lot at
    // 6 and an untouched one at 4 must be echoed as 10. If one lot has no usable baseline, the
    // whole check fails.
    for (const std::string& lot : lots) total += physicalAt(db, lot, approval.localSequence());
    if (total != physical) throw StateError("Stock echo differs from original approval boundary");
}

// Physical quantity of a lot right after the given sequence: the baseline plus the effects above
// the incorporated sequence and up to the given one. With a baseline of 20, incorporated 7 and
// effects of -3 at 8 and -2 at 10, the quantity at 9 is 17.
BigInteger MainSaleFeedOwner::physicalAt(SqliteConnection& db, const std::string& lotId,
                                         const ProtocolInt64& throughSequence) {
    const StateError noBaseline("Stock echo needs its retained pending baseline");
    auto baseline = db.prepare("SELECT quantity FROM stock_baselines WHERE lot_id=?");
    baseline.bindText(1, lotId);
    BigInteger units = 0;
    if (baseline.step()) {
        units = Quantity(baseline.text(0)).units();
    } else if (!receivedLot(db, lotId)) {
        throw noBaseline;
    }
    auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    if (!metadata.step()) throw noBaseline;
    const ProtocolInt64 incorporated = ProtocolInt64::parse(metadata.text(0));
    // Effects are only added onto the baseline, never taken back, so a quantity at or before the
    // incorporated sequence cannot be worked out and is refused instead of guessed.
    if (throughSequence.compareTo(incorporated) <= 0) throw noBaseline;
    // The casts make the bounds compare as numbers; as text, "10" would sort below "9". The lower
    // bound is exclusive so that incorporated effects are not counted again.
    auto effects = db.prepare(
        "SELECT delta FROM local_effects WHERE lot_id=? AND CAST(local_sequence AS INTEGER)>? "
        "AND CAST(local_sequence AS INTEGER)<=?");
    effects.bindText(1, lotId).bindInt64(2, incorporated.value()).bindInt64(3, throughSequence.value());
    while (effects.step()) units += Quantity(effects.text(0)).units();
    return units;
}

// The parsed receipt record of a lot, or none without a row. checkLot reads its members, while
// physicalAt only asks whether it exists.
std::optional<Json> MainSaleFeedOwner::receivedLot(SqliteConnection& db, const std::string& lotId) {
    auto row = db.prepare("SELECT raw_json FROM local_receipt_metadata WHERE kind=? AND id=?");
    row.bindText(1, kLotKind).bindText(2, lotId);
    if (!row.step()) return std::nullopt;
    return syncObject(row.text(0));
}

}  // namespace tovera
