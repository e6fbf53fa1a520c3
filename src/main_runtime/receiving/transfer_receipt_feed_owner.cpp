/*
 * Holds a change echoed for a transfer receipt against the outbox envelope found by its
 * correlation id, and throws on the first difference. apply() runs the shared gate, bundles the
 * row, envelope, parsed payload and version verdict into one Echo, and hands it to the check for
 * its entity type. Apart from the receipt and transfer checks, these find their receipt line by
 * the echoed entity id and compare the row with that line. The lot and stock checks also compare
 * physical stock with local evidence. Storing the projection comes last, so a row that fails a
 * check is not kept.
 */
#include "main_runtime/receiving/transfer_receipt_feed_owner.h"

#include <map>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/transfer_receipt.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

constexpr std::string_view kTimestamp = "Transfer echo timestamp differs";
constexpr std::string_view kSoleLine = "One original transfer receipt line required";
constexpr std::string_view kBuckets = "Transfer projection buckets differ";

// The keys are also the list of accepted entity types: apply() refuses a type missing here, so a
// new check needs its entry as well as its branch in apply(). The mapped text goes to
// installedVersionOrder().
const std::map<std::string, std::string, std::less<>>& replicaKinds() {
    static const std::map<std::string, std::string, std::less<>> kinds{
        {"TRANSFER_RECEIPT", ""},
        {"TRANSFER_RECEIPT_LINE", ""},
        {"STOCK_TRANSFER", "inventory.stock_transfers"},
        {"BRANCH_BATCH_STOCK", "inventory.branch_batch_stocks"},
        {"INVENTORY_LOT", "inventory.inventory_lots"},
        {"STOCK_MOVEMENT", ""},
        {"BATCH_RECALL", ""},
        {"BATCH_RECALL_LINE", ""}};
    return kinds;
}

constexpr InboundEchoTexts kInbound{"TRANSFER_IN", "Transfer destination movement differs", "Transfer Recall root differs",
                                    "Transfer Recall portion differs", kTimestamp};

// The initialiser is positional, so its order has to follow InboundEchoLine. The recall_companion
// member is read just for a line with companion ids; other lines carry JSON null in its place.
InboundEchoLine inboundOf(const TransferReceiptLine& line) {
    const bool recalled = !line.companionIds().empty();
    return {line.lotId(),
            line.destinationInId(),
            line.correlationId(),
            line.batchId(),
            line.quantity(),
            line.movementAt(),
            line.companionIds(),
            recalled ? objectField(line.toJson(), "recall_companion") : Json(nullptr)};
}

// The position picks the companion: 0 is the recall root, 1 the recall line and 2 the second
// movement. The empty test has to come first, because a line without a recall has nothing to
// index; a non-empty list is taken to hold all three ids.
bool companionIdIs(const TransferReceiptLine& line, std::size_t which, std::string_view id) {
    return !line.companionIds().empty() && sameIdText(line.companionIds()[which], id);
}

}  // namespace

MainTransferReceiptFeedOwner::MainTransferReceiptFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

void MainTransferReceiptFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    // Holding the shared pointer for the whole call keeps the envelope alive, since the reference
    // below points into it.
    const std::shared_ptr<const OperationEnvelope> held =
        echoedOriginal(db, change.correlationId(), "Transfer echo lacks original Main operation");
    const OperationEnvelope& envelope = *held;
    const SupportedOperation& operation = envelope.operation();
    const auto kind = replicaKinds().find(change.entityType());
    // The change must carry the operation's own schema version, not just an accepted one: an
    // operation of "3" echoed as "2" is refused. The lookup result is tested here because kind is
    // dereferenced further down.
    if (operation.operationType() != "TRANSFER_RECEIPT" || !isOneOf(operation.schemaVersion(), {"2", "3"}) ||
        !sentByMain(envelope, scope_) || !sameIdText(change.branchId(), scope_.branchId()) || change.schemaVersion() != operation.schemaVersion() ||
        change.operation() != "UPSERT" || kind == replicaKinds().end()) {
        throw UnsupportedFeedOwner("Transfer echo entity/schema/scope differs");
    }
    const TransferReceiptPayload payload(requireObject(envelope.payload(), "object payload"),
                                         operation.schemaVersion());
    // The checks search by the change's entity id, so the row must name that same id, or one
    // entity would be checked and another described.
    if (!memberIsSameId(change.payload(), "id", change.entityId())) {
        throw StateError("Transfer projection identity differs");
    }
    // The installed row is at or above the echo's version.
    const std::optional<int> installedOrder = installedVersionOrder(db, kind->second, change);
    // No order value, or a negative one, leaves covered false: the physical comparisons run and
    // the row is stored. An order of 0, the same version arriving again, makes it true.
    const Echo echo{db, change, change.payload(), envelope, payload, installedOrder && *installedOrder >= 0};
    const std::string& type = change.entityType();
    // The gate has admitted one of eight types, and each has its own branch here, so exactly one
    // check runs.
    if (type == "TRANSFER_RECEIPT") checkReceipt(echo);
    if (type == "TRANSFER_RECEIPT_LINE") checkLine(echo);
    if (type == "STOCK_TRANSFER") checkTransfer(echo);
    if (type == "INVENTORY_LOT") checkLot(echo);
    if (type == "BRANCH_BATCH_STOCK") checkStock(echo);
    if (type == "STOCK_MOVEMENT") checkMovement(echo);
    if (type == "BATCH_RECALL") checkRecall(echo);
    if (type == "BATCH_RECALL_LINE") checkRecallLine(echo);
    // A covered echo has still passed its identity and provenance checks, but it must not replace
    // an installed row that is as new or newer.
    if (!echo.covered) putNewerProjection(change, transaction);
}

void MainTransferReceiptFeedOwner::checkReceipt(const Echo& echo) const {
    const TransferReceiptPayload& receipt = echo.payload;
    EchoFields(echo.row, "Transfer receipt document differs")
        .require(sameIdText(echo.change.entityId(), receipt.id()))
        .id("stock_transfer_id", receipt.transferId())
        .id("destination_branch_id", scope_.branchId())
        .id("terminal_id", scope_.terminalId())
        .id("sync_bundle_id", echo.envelope.id())
        .text("receipt_number", receipt.number())
        .text("status", "CONFIRMED");
    requireSameInstant(echo.row, "received_at", receipt.receivedAt(), kTimestamp);
    requireSameInstant(echo.row, "confirmed_at", receipt.confirmedAt(), kTimestamp);
}

void MainTransferReceiptFeedOwner::checkLine(const Echo& echo) {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const TransferReceiptLine& l) { return sameIdText(l.id(), id); }, kSoleLine);
    EchoFields(echo.row, "Transfer receipt line provenance differs")
        .id("transfer_receipt_id", echo.payload.id())
        .id("transfer_allocation_id", line.allocationId())
        .id("destination_inventory_lot_id", line.lotId())
        .id("source_out_movement_id", line.sourceOutId())
        .id("destination_in_movement_id", line.destinationInId())
        .quantity("received_base_unit_quantity", line.quantity());
}

// Both statuses pass because the payload holds just this receipt's lines, which cannot tell
// whether other receipts complete the transfer.
void MainTransferReceiptFeedOwner::checkTransfer(const Echo& echo) const {
    EchoFields(echo.row, "Transfer aggregate scope/status differs")
        .require(sameIdText(echo.change.entityId(), echo.payload.transferId()))
        .id("pharmacy_id", scope_.pharmacyId())
        .id("destination_branch_id", scope_.branchId())
        .require(isOneOf(findMember(echo.row, "status"), {"PARTIALLY_RECEIVED", "RECEIVED"}));
}

void MainTransferReceiptFeedOwner::checkLot(const Echo& echo) {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const TransferReceiptLine& l) { return sameIdText(l.lotId(), id); }, kSoleLine);
    // This runs before the covered return, so the buckets of a covered echo are examined too.
    const BigInteger physical = echoedBuckets(echo.row, kBuckets);
    EchoFields(echo.row, "Transfer lot provenance differs")
        .id("branch_batch_stock_id", line.stockId())
        .nullableText("effective_expiry_date", line.expiry())
        .text("expiry_precision", line.precision())
        .nullableText("original_expiry_value", line.originalExpiry())
        .money("unit_acquisition_cost", line.cost());
    requireSameInstant(echo.row, "received_at", line.lotReceivedAt(), kTimestamp);
    // What follows describes the lot as this receipt left it. An echo that will not be stored is
    // not held to that state.
    if (echo.covered) return;
    // A recalled line goes into quarantine whole. For a quantity of 10 with companions, the row
    // must show 10 in quarantine and 0 on hold; without companions, both must be 0.
    const Quantity quarantine = line.companionIds().empty() ? Quantity::fromUnits(0) : line.quantity();
    EchoFields(echo.row, "Transfer new-lot hold/Recall boundary differs")
        .quantity("on_hold_projection", Quantity::fromUnits(0))
        .quantity("quarantine_projection", quarantine);
    // The local figure is taken at the receipt operation's own sequence, not as of now, so later
    // movements of the lot do not make a correct echo differ.
    if (MainReceiptFeedOwner::physical(echo.db, line.lotId(), echo.envelope.localSequence()) != physical) {
        throw StateError("Transfer lot physical boundary differs");
    }
}

// Several lines may share one stock row, for example two lots of 10 and 5 from the same batch. The
// first match is therefore enough here, where the lot check asks for a sole line; the line is used
// just for its batch id.
void MainTransferReceiptFeedOwner::checkStock(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = firstLine(
        echo.payload.lines(), [&](const TransferReceiptLine& l) { return sameIdText(l.stockId(), id); },
        "Original transfer stock source missing");
    const BigInteger physical = echoedBuckets(echo.row, kBuckets);
    EchoFields(echo.row, "Transfer stock ancestry differs")
        .id("pharmacy_id", scope_.pharmacyId())
        .id("branch_id", scope_.branchId())
        .id("manufacturing_batch_id", line.batchId());
    if (echo.covered) return;
    if (MainReceiptFeedOwner::stockPhysical(echo.db, id, echo.envelope.localSequence(), stringField) != physical) {
        throw StateError("Transfer stock physical boundary differs");
    }
}

// A recalled line has two movements, the inbound one and the companion at position 2, and either
// id leads to the same line. The id is passed on with the line so that the shared check can tell
// which of them was echoed.
void MainTransferReceiptFeedOwner::checkMovement(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = soleLine(
        echo.payload.lines(),
        [&](const TransferReceiptLine& l) { return sameIdText(l.destinationInId(), id) || companionIdIs(l, 2, id); },
        kSoleLine);
    requireInboundMovement(echo.row, id, inboundOf(line), scope_.pharmacyId(), echo.envelope.id(), kInbound);
}

// A line without companions never matches, so a recall echoed for a receipt that has none is
// refused. The root is checked against the pharmacy.
void MainTransferReceiptFeedOwner::checkRecall(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const TransferReceiptLine& l) { return companionIdIs(l, 0, id); }, kSoleLine);
    requireRecallRoot(echo.row, inboundOf(line), scope_.pharmacyId(), kInbound);
}

// Finds its line by the companion at position 1 and, unlike the recall root, is checked against
// the branch.
void MainTransferReceiptFeedOwner::checkRecallLine(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const TransferReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const TransferReceiptLine& l) { return companionIdIs(l, 1, id); }, kSoleLine);
    requireRecallLine(echo.row, inboundOf(line), scope_.branchId(), kInbound);
}

}  // namespace tovera
