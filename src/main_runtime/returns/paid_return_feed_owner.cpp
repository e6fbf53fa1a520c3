/*
 * Compares each record the feed sends back for a paid return with the operation this Main sent,
 * and passes it on as a projection only when they agree. The apply method finds the source
 * envelope by the change's correlation id, settles ownership, checks identity and hashes, and
 * gathers the sent values into one SentReturn that the check for the entity type reads. A check
 * answers by throwing, so what follows it runs only on a match. Lots and stocks are also measured
 * against the physical amounts of the local records, and the echo of the return document can
 * advance the stage of the local return.
 */
#include "main_runtime/returns/paid_return_feed_owner.h"

#include <array>
#include <string>
#include <vector>

#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/outbox_envelopes.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_quote.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// Each type here has its own check in apply. A type added without one would be stored after no
// more than the identity and hash comparison.
constexpr std::array<std::string_view, 10> kEntityTypes = {
    "SALE_RETURNS",       "RETURN_LINES",  "RETURN_ALLOCATIONS", "REFUNDS",      "POS_ORDER",
    "BRANCH_BATCH_STOCK", "INVENTORY_LOT", "STOCK_MOVEMENT",     "BATCH_RECALL", "BATCH_RECALL_LINE"};

constexpr char kMoney[] = "Return money echo differs";
constexpr char kQuantity[] = "Return quantity echo differs";
constexpr char kOneAllocation[] = "One original return allocation required";
constexpr char kBuckets[] = "Return projection buckets invalid";

// Compares whole values, nested members included, through their canonical text. It serves the
// snapshots, which are not compared field by field.
void same(const Json& echoed, const Json& sent) {
    if (WireJson::canonical(echoed) != WireJson::canonical(sent)) {
        throw StateError("Paid return projection differs from original");
    }
}

// The sent text is parsed first, so the two are compared as points in time and not as strings.
void instant(const Json& echo, std::string_view key, const std::string& sent) {
    requireSameInstant(echo, key, ProtocolInstant::parse(sent), "Paid return projection time differs");
}

Money moneyOf(const Json& object, std::string_view key) { return Money(stringField(object, key)); }
Quantity quantityOf(const Json& object, std::string_view key) { return Quantity(stringField(object, key)); }

// An allocation together with the intent line it came from, because the echo of an allocation must
// also name that line.
struct ReturnAllocation {
    Json line;
    Json allocation;

    const Json* companion() const { return givenMember(allocation, "recall_companion"); }
    // Gives empty text instead of throwing when there is no companion or no such text, so a search
    // can run over all allocations, including those without a recall.
    std::string companionText(std::string_view key) const {
        const Json* given = companion();
        if (given == nullptr) return {};
        const std::string* text = textMember(*given, key);
        return text == nullptr ? std::string() : *text;
    }
};

// What one echo is compared with: the operation as the Main sent it.
struct SentReturn {
    // Held by reference, so the envelope must outlive this value; apply keeps its shared pointer
    // for that long.
    const OperationEnvelope& envelope;
    MainStoreScope scope;
    Json payload;
    Json intent;
    Json quote;
    // The refund expected when the intent has no split. With a split, each entry brings its own
    // amount.
    BigInteger moneyRefund;
    std::vector<ReturnAllocation> allocations;

    // The movement entry of the payload for this allocation's restoration.
    const Json& movementOf(const ReturnAllocation& allocation) const {
        // The lookup goes by the restoration movement, also when the caller is checking a
        // write-off or a recall movement, because one entry holds the times of all three.
        const std::string id = stringField(allocation.allocation, "movement_id");
        for (const Json& movement : listField(payload, "movements")) {
            if (memberIsSameId(movement, "id", id)) return movement;
        }
        throw StateError("Paid return projection time differs");
    }
};

// Physical at or above zero, and on hold and quarantine within it.
BigInteger bucketsOf(const Json& echo) {
    const BigInteger physical = quantityOf(echo, "physical_on_hand_projection").units();
    const BigInteger held = quantityOf(echo, "on_hold_projection").units();
    const BigInteger quarantined = quantityOf(echo, "quarantine_projection").units();
    // With 5 physical, 2 on hold and 3 in quarantine, 0 is left and the echo passes; with 4 in
    // quarantine the rest is -1 and it is refused.
    if (physical < 0 || held < 0 || quarantined < 0 || physical - held - quarantined < 0) throw StateError(kBuckets);
    return physical;
}

// Besides comparing the document, this is the one check that writes: it moves the local return to
// APPLIED once the receipt of its bundle says the same.
void checkReturnDocument(const Json& echo, const BranchChange& change, const SentReturn& sent, SqliteConnection& db) {
    EchoFields(echo, "Return document echo differs")
        .require(sameIdText(change.entityId(), stringField(sent.intent, "return_id")))
        .id("pharmacy_id", sent.scope.pharmacyId())
        .id("branch_id", sent.scope.branchId())
        .id("original_order_id", stringField(sent.intent, "original_order_id"))
        .id("created_by_user_id", stringField(sent.intent, "created_by_user_id"))
        .text("business_date", stringField(sent.intent, "business_date"))
        .text("status", "CONFIRMED");
    EchoFields(echo, kMoney)
        .money("subtotal", moneyOf(sent.quote, "subtotal"))
        .money("tax_total", moneyOf(sent.quote, "tax_total"))
        .money("grand_total", moneyOf(sent.quote, "grand_total"));
    instant(echo, "confirmed_at", stringField(sent.payload, "confirmed_at"));
    // The echo may be read while there is no receipt or one with another status. The stage then
    // stays as it is, and the echo is still accepted.
    const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, sent.envelope.id());
    if (receipt && receipt->status() == "APPLIED") {
        // The row is found by the intent's own id, not by the return id. The condition on the
        // stage means that a repeated echo changes nothing, and that a row in some other stage is
        // not pulled to APPLIED.
        db.prepare("UPDATE local_paid_return_state SET stage='APPLIED' WHERE id=? AND stage='COMMITTED_PENDING_UPLOAD'")
            .bindText(1, stringField(sent.intent, "id"))
            .run();
    }
}

// Looks the line up in the quote rather than the intent, because the prices, totals and snapshots
// it must match were sent there.
void checkReturnLine(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const Json& lines = listField(sent.quote, "lines");
    const std::vector<Json> quoted(lines.begin(), lines.end());
    const Json& line = soleLine(
        quoted, [&](const Json& candidate) { return memberIsSameId(candidate, "id", change.entityId()); },
        "One quoted original return line required");
    EchoFields(echo, "Return line ancestry differs")
        .id("sale_return_id", stringField(sent.intent, "return_id"))
        .id("original_order_line_id", stringField(line, "original_order_line_id"));
    EchoFields(echo, kQuantity)
        .quantity("sale_quantity", quantityOf(line, "sale_quantity"))
        .quantity("base_unit_quantity", quantityOf(line, "base_unit_quantity"));
    EchoFields(echo, kMoney)
        .money("unit_price_snapshot", moneyOf(line, "unit_price_snapshot"))
        .money("line_total", moneyOf(line, "line_total"));
    // An absent snapshot reads as null on both sides, so absent agrees with null but not with a
    // value.
    same(memberOrNull(echo, "discount_snapshot"), memberOrNull(line, "discount_snapshot"));
    same(memberOrNull(echo, "tax_snapshot"), memberOrNull(line, "tax_snapshot"));
}

// Ties the echo to its return line, and to the sale allocation, the lot and the restoration
// movement it was sent with. The quantity is compared in base units.
void checkReturnAllocation(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const ReturnAllocation& found = soleLine(
        sent.allocations,
        [&](const ReturnAllocation& candidate) { return memberIsSameId(candidate.allocation, "id", change.entityId()); },
        kOneAllocation);
    EchoFields(echo, "Return allocation echo differs")
        .id("return_line_id", stringField(found.line, "id"))
        .id("sale_allocation_id", stringField(found.allocation, "sale_allocation_id"))
        .id("inventory_lot_id", stringField(found.allocation, "inventory_lot_id"))
        .id("stock_movement_id", stringField(found.allocation, "movement_id"));
    EchoFields(echo, kQuantity).quantity("base_unit_quantity", quantityOf(found.allocation, "base_unit_quantity"));
}

// A refund is sent either as a split over several payments or as one sum. With split entries of 30
// and 20, the echo bearing the second entry's id must name that entry's payment and show 20.
// Without a split, the echo must bear the one refund id, use the method of the intent and show the
// whole money refund.
void checkRefund(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const EchoFields fields(echo, "Original refund echo differs");
    Money amount = Money::fromUnits(sent.moneyRefund);
    if (const Json* split = givenMember(sent.intent, "refund_split")) {
        const Json* entry = nullptr;
        for (const Json& candidate : *split) {
            if (memberIsSameId(candidate, "id", change.entityId())) entry = &candidate;
        }
        // Has to stand before the entry is used: an id that is not in the split leaves the pointer
        // null, and the next lines dereference it.
        fields.require(entry != nullptr);
        fields.id("original_payment_id", stringField(*entry, "payment_id"));
        amount = moneyOf(*entry, "amount");
    } else {
        const std::string* refundId = textMember(sent.intent, "refund_id");
        // The null test comes first in the condition, so the id is not read when the intent has
        // none.
        fields.require(refundId != nullptr && sameIdText(*refundId, change.entityId()))
            .text("method", stringField(sent.intent, "refund_method"));
    }
    fields.id("sale_return_id", stringField(sent.intent, "return_id"))
        .text("status", "COMPLETED")
        .id("created_by_user_id", stringField(sent.intent, "created_by_user_id"));
    EchoFields(echo, kMoney).money("amount", amount);
    instant(echo, "completed_at", stringField(sent.payload, "refund_completed_at"));
}

// Accepts either returned status, because whether the order is now returned in full depends on its
// other returns too, and this operation describes only its own.
void checkOrder(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    EchoFields(echo, "Returned original order echo differs")
        .require(sameIdText(change.entityId(), stringField(sent.intent, "original_order_id")))
        .id("pharmacy_id", sent.scope.pharmacyId())
        .id("branch_id", sent.scope.branchId())
        .require(memberIs(echo, "status", "RETURNED_PARTIALLY") || memberIs(echo, "status", "RETURNED_FULLY"));
}

// One movement id can play three parts for an allocation: the goods coming back, their write-off,
// or their transfer to quarantine under a recall. Each part has its own type, buckets and time.
// The write-off is settled first and returns early, so the rest has two parts to tell apart.
void checkMovement(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const std::string& id = change.entityId();
    // Asked as a plain question first, because a movement that is no write-off is ordinary here,
    // while the search below insists on one match.
    const bool writeOff = std::any_of(sent.allocations.begin(), sent.allocations.end(), [&](const ReturnAllocation& a) {
        return memberIsSameId(a.allocation, "write_off_movement_id", id);
    });
    if (writeOff) {
        const ReturnAllocation& found = soleLine(
            sent.allocations,
            [&](const ReturnAllocation& a) { return memberIsSameId(a.allocation, "write_off_movement_id", id); },
            kOneAllocation);
        // A write-off leaves from AVAILABLE to OUTSIDE, the full quantity of the allocation, in
        // the same lot and bundle as the restoration it belongs to.
        EchoFields(echo, "Return write-off movement differs")
            .id("pharmacy_id", sent.scope.pharmacyId())
            .id("inventory_lot_id", stringField(found.allocation, "inventory_lot_id"))
            .id("sync_bundle_id", sent.envelope.id())
            .id("correlation_id", stringField(sent.intent, "correlation_id"))
            .text("movement_type", "SALE_RETURN_WRITE_OFF")
            .text("from_bucket", "AVAILABLE")
            .text("to_bucket", "OUTSIDE");
        EchoFields(echo, kQuantity).quantity("base_unit_quantity", quantityOf(found.allocation, "base_unit_quantity"));
        instant(echo, "occurred_at", stringField(sent.movementOf(found), "write_off_occurred_at"));
        return;
    }
    const ReturnAllocation& found = soleLine(
        sent.allocations,
        [&](const ReturnAllocation& a) {
            return memberIsSameId(a.allocation, "movement_id", id) || sameIdText(a.companionText("movement_id"), id);
        },
        kOneAllocation);
    // Take an allocation with movement m1 whose companion has movement m2. The echo of m1 must run
    // from OUTSIDE to PHYSICAL_ON_HAND, and the echo of m2 from AVAILABLE to QUARANTINE. Both
    // carry the same quantity.
    const bool restoration = memberIsSameId(found.allocation, "movement_id", id);
    const EchoFields fields(echo, "Return original restoration movement differs");
    fields.id("pharmacy_id", sent.scope.pharmacyId())
        .id("inventory_lot_id", stringField(found.allocation, "inventory_lot_id"))
        .id("sync_bundle_id", sent.envelope.id());
    if (restoration) {
        fields.id("correlation_id", stringField(sent.intent, "correlation_id"))
            .text("movement_type", "SALE_RETURN_IN")
            .text("from_bucket", "OUTSIDE")
            .text("to_bucket", "PHYSICAL_ON_HAND");
    } else {
        // The quarantine movement is correlated with the companion's recall, not with the return's
        // own correlation id as the other two movements are.
        fields.id("correlation_id", found.companionText("recall_id"))
            .text("movement_type", "RECALL_TO_QUARANTINE")
            .text("from_bucket", "AVAILABLE")
            .text("to_bucket", "QUARANTINE");
    }
    EchoFields(echo, kQuantity).quantity("base_unit_quantity", quantityOf(found.allocation, "base_unit_quantity"));
    const Json& movement = sent.movementOf(found);
    // Both times stand in the same payload entry under different names, so the part played by the
    // movement selects the name.
    instant(echo, "occurred_at", stringField(movement, restoration ? "occurred_at" : "companion_occurred_at"));
}

// Several allocations may put goods back into the same lot, so the first match is enough here. It
// serves only to learn which stock the lot must belong to.
void checkLot(const Json& echo, const BranchChange& change, const SentReturn& sent, SqliteConnection& db) {
    const ReturnAllocation& first = firstLine(
        sent.allocations,
        [&](const ReturnAllocation& a) { return memberIsSameId(a.allocation, "inventory_lot_id", change.entityId()); },
        "Return restored lot ancestry differs");
    EchoFields(echo, "Return restored lot ancestry differs")
        .id("branch_batch_stock_id", stringField(first.allocation, "branch_batch_stock_id"));
    const BigInteger physical = bucketsOf(echo);
    // The local amount is requested for this operation's local sequence, so the echo is held
    // against that point and not simply against the latest amount.
    if (physical != MainReceiptFeedOwner::physical(db, change.entityId(), sent.envelope.localSequence())) {
        throw StateError("Return physical echo differs from original sequence");
    }
}

// A stock has no amount of its own to compare with, so the expected figure is the sum over its
// installed lots, including lots this return did not touch. Lots of 4 and 6 require an echo of 10.
void checkStock(const Json& echo, const BranchChange& change, const SentReturn& sent, SqliteConnection& db) {
    const bool touched = std::any_of(sent.allocations.begin(), sent.allocations.end(), [&](const ReturnAllocation& a) {
        return memberIsSameId(a.allocation, "branch_batch_stock_id", change.entityId());
    });
    // A stock that no allocation of this return names is refused, even if it belongs to the right
    // branch.
    EchoFields(echo, "Return stock scope differs")
        .require(touched)
        .id("pharmacy_id", sent.scope.pharmacyId())
        .id("branch_id", sent.scope.branchId());
    const BigInteger physical = bucketsOf(echo);
    BigInteger sum = 0;
    for (const Json& lot : MainReceiptFeedOwner::installed(db, "inventory.inventory_lots")) {
        if (!memberIsSameId(lot, "branch_batch_stock_id", change.entityId())) continue;
        sum += MainReceiptFeedOwner::physical(db, stringField(lot, "id"), sent.envelope.localSequence());
    }
    if (physical != sum) throw StateError("Return stock prefix differs");
}

// Checks the recall that came about through the return itself. It is issued by SYSTEM, points to
// the origin recall the companion names, and gives the restoration movement as its trigger.
void checkRecall(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const ReturnAllocation& found = soleLine(
        sent.allocations,
        [&](const ReturnAllocation& a) { return sameIdText(a.companionText("recall_id"), change.entityId()); },
        kOneAllocation);
    const Json& companion = objectField(found.allocation, "recall_companion");
    EchoFields(echo, "Return Recall provenance differs")
        .id("pharmacy_id", sent.scope.pharmacyId())
        .id("origin_recall_id", stringField(companion, "origin_recall_id"))
        .id("trigger_movement_id", stringField(found.allocation, "movement_id"))
        .text("issuance_kind", "SYSTEM")
        .text("status", "ACTIVE");
}

// Links the companion's recall to the lot and to the quarantine movement. The whole allocation is
// quarantined: 3 base units put back must show as 3 here.
void checkRecallLine(const Json& echo, const BranchChange& change, const SentReturn& sent) {
    const ReturnAllocation& found = soleLine(
        sent.allocations,
        [&](const ReturnAllocation& a) { return sameIdText(a.companionText("line_id"), change.entityId()); },
        kOneAllocation);
    EchoFields(echo, "Return Recall line differs")
        .id("batch_recall_id", found.companionText("recall_id"))
        .id("branch_id", sent.scope.branchId())
        .id("inventory_lot_id", stringField(found.allocation, "inventory_lot_id"))
        .id("quarantine_movement_id", found.companionText("movement_id"));
    EchoFields(echo, kQuantity)
        .quantity("quarantined_quantity", quantityOf(found.allocation, "base_unit_quantity"));
}

}  // namespace

// A change that is not this owner's to handle ends in UnsupportedFeedOwner, before any field is
// compared. Once ownership is settled, a difference ends in an error about the content instead.
void MainPaidReturnFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    const std::shared_ptr<const OperationEnvelope> envelope = outboxEnvelope(db, change.correlationId());
    if (!envelope) throw UnsupportedFeedOwner("Paid return source operation missing");
    const MainStoreScope& scope = storage_.scope();
    const SupportedOperation& operation = envelope->operation();
    // The change and the operation have separate schema versions: the change must be version 2
    // whether the operation was sent as 2 or 3. The scope is tested on both the change and the
    // envelope.
    const bool owned =
        operation.operationType() == "SALE_RETURN" &&
        (operation.schemaVersion() == "2" || operation.schemaVersion() == "3") && change.schemaVersion() == "2" &&
        change.branchId() == scope.branchId() && envelope->pharmacyId() == scope.pharmacyId() &&
        envelope->branchId() == scope.branchId() && envelope->terminalId() == scope.terminalId() &&
        change.operation() == "UPSERT" &&
        std::find(kEntityTypes.begin(), kEntityTypes.end(), change.entityType()) != kEntityTypes.end();
    if (!owned) throw UnsupportedFeedOwner("Paid return owner/scope/schema differs");

    const Json payload = envelope->payload();
    const PaidReturnIntent intent(objectField(payload, "intent"));
    const PaidReturnQuote quote(objectField(payload, "quote"), intent);
    const Json& echo = change.payload();
    // The hashes are computed again from the decoded intent and quote and compared with those in
    // the payload. Only then do the checks below use the two as the measure for the echo.
    if (!memberIsSameId(echo, "id", change.entityId()) || !memberIs(payload, "intent_hash", intent.hash()) ||
        !memberIs(payload, "quote_hash", quote.hash())) {
        throw StateError("Original paid-return identity/hash differs");
    }
    // The allocations start out empty and are filled by the loop below, which flattens the lines
    // of the intent, so that each check can search one list by id.
    SentReturn sent{*envelope, scope, payload, intent.toJson(), quote.toJson(), quote.moneyRefund(), {}};
    for (const Json& line : intent.lines()) {
        for (const Json& allocation : line.at("allocations")) sent.allocations.push_back({line, allocation});
    }

    const std::string& type = change.entityType();
    // The ownership test admits only listed types, so one of these branches runs for a change and
    // their order does not matter.
    if (type == "SALE_RETURNS") checkReturnDocument(echo, change, sent, db);
    if (type == "RETURN_LINES") checkReturnLine(echo, change, sent);
    if (type == "RETURN_ALLOCATIONS") checkReturnAllocation(echo, change, sent);
    if (type == "REFUNDS") checkRefund(echo, change, sent);
    if (type == "POS_ORDER") checkOrder(echo, change, sent);
    if (type == "STOCK_MOVEMENT") checkMovement(echo, change, sent);
    if (type == "INVENTORY_LOT") checkLot(echo, change, sent, db);
    if (type == "BRANCH_BATCH_STOCK") checkStock(echo, change, sent, db);
    if (type == "BATCH_RECALL") checkRecall(echo, change, sent);
    if (type == "BATCH_RECALL_LINE") checkRecallLine(echo, change, sent);
    // Must stay last, so that a check that throws leaves before the projection is handed on.
    putNewerProjection(change, transaction);
}

}  // namespace tovera
