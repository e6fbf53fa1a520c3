/*
 * Checks each row echoed back for a purchase receipt this Main sent against the original operation
 * and the local stock records, and stores the row only when it agrees. The entry point is apply:
 * it finds the original by the change's correlation id, decodes its payload, works out whether a
 * newer row is installed, and hands the row to the check for its entity type. Quantity checks
 * rebuild the figure as it stood at the original's local sequence, from baselines and later local
 * effects. A failed check throws before the projection is written, so the checks see the local
 * state as it was before the echo.
 */
#include "main_runtime/receiving/receipt_feed_owner.h"

#include <map>
#include <optional>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/receipt_intents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/purchase_receipt.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

constexpr std::string_view kLotKind = "inventory.inventory_lots";
constexpr std::string_view kOrderLineKind = "inventory.purchase_order_lines";
constexpr std::string_view kTimestamp = "Receipt echo timestamp differs";
constexpr std::string_view kSoleLine = "One original receipt source line required";
constexpr std::string_view kMissingSource = "Original receipt source missing";

// The installed replica kind an echo of the type may already be covered by.
const std::map<std::string, std::string, std::less<>>& replicaKinds() {
    // The keys double as the list of entity types apply accepts, since a type not found here is
    // refused. An empty value marks a type with no replica kind named for it, so the lookup still
    // succeeds. The map is built once, on first use.
    static const std::map<std::string, std::string, std::less<>> kinds{
        {"MAIN_RECEIPT_EVENT", ""},
        {"PURCHASE_RECEIPT", ""},
        {"PURCHASE_RECEIPT_LINE", ""},
        {"MANUFACTURING_BATCH", "catalog.manufacturing_batches"},
        {"BRANCH_BATCH_STOCK", "inventory.branch_batch_stocks"},
        {"INVENTORY_LOT", std::string(kLotKind)},
        {"STOCK_MOVEMENT", ""},
        {"BATCH_RECALL", ""},
        {"BATCH_RECALL_LINE", ""},
        {"PURCHASE_ORDER", "inventory.purchase_orders"},
        {"PURCHASE_ORDER_LINE", std::string(kOrderLineKind)}};
    return kinds;
}

// Quantities are compared and summed as whole units at the scale of Quantity, so no rounding
// enters the sums and two spellings of one amount compare equal.
BigInteger quantityUnits(std::string_view text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

// The local sequence up to which the installed baselines already include this Main's own
// operations. With no metadata row it is 0, so every positive sequence counts as still pending.
ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto row = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(row.step() ? row.text(0) : std::string("0"));
}

constexpr InboundEchoTexts kInbound{"RECEIPT_IN", "Receipt movement echo differs", "Receipt Recall carryover echo differs",
                                    "Receipt Recall line echo differs", kTimestamp};

// Gathers what the shared inbound checks need from one receipt line. The recall companion is read
// only when the line has companion ids; otherwise it is passed as null, which keeps an ordinary
// line from needing that member.
InboundEchoLine inboundOf(const PurchaseReceiptLine& line) {
    const bool recalled = !line.companionIds().empty();
    return {line.lotId(),
            line.movementId(),
            line.correlationId(),
            line.batchId(),
            line.baseQuantity(),
            line.movementAt(),
            line.companionIds(),
            recalled ? objectField(line.toJson(), "recall_companion") : Json(nullptr)};
}

// The payload of the last receipt original decoded on a connection, kept
// while that original is the one the outbox hands out.
struct HeldPayload {
    // Held as an owning pointer because payloadOf recognises the original by address. While it is
    // held the address cannot be reused by another envelope, so an equal pointer means the same
    // original.
    std::shared_ptr<const OperationEnvelope> envelope;
    std::shared_ptr<const PurchaseReceiptPayload> payload;
};

}  // namespace

MainReceiptFeedOwner::MainReceiptFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

// Finds the outbox operation an echo answers and accepts it only if it is a purchase receipt of
// schema 2 to 6 sent from this Main's scope. Versions are compared as text. Callers may rely on
// these points without testing them again.
std::shared_ptr<const OperationEnvelope> MainReceiptFeedOwner::original(SqliteConnection& db,
                                                                      const std::string& operationId) const {
    std::shared_ptr<const OperationEnvelope> held =
        echoedOriginal(db, operationId, "Receipt echo lacks original Main operation");
    const OperationEnvelope& envelope = *held;
    const SupportedOperation& operation = envelope.operation();
    if (operation.operationType() != "PURCHASE_RECEIPT" ||
        !isOneOf(operation.schemaVersion(), {"2", "3", "4", "5", "6"}) || !sentByMain(envelope, scope_)) {
        throw UnsupportedFeedOwner("Receipt original owner/scope differs");
    }
    return held;
}

// A receipt yields many echoes, one per row it touched, so the decoded payload is kept on the
// connection and reused while the same envelope comes in. Another envelope replaces it.
std::shared_ptr<const PurchaseReceiptPayload> MainReceiptFeedOwner::payloadOf(
    SqliteConnection& db, const std::shared_ptr<const OperationEnvelope>& envelope) {
    HeldPayload& held = db.attached<HeldPayload>();
    if (held.envelope == envelope) return held.payload;
    auto payload = std::make_shared<const PurchaseReceiptPayload>(requireObject(envelope->payload(), "object payload"),
                                                                  envelope->operation().schemaVersion());
    // Envelope and payload are replaced together, and only after decoding has succeeded. If
    // decoding throws, the earlier pair stays intact and still matches.
    held = HeldPayload{envelope, payload};
    return payload;
}

std::vector<Json> MainReceiptFeedOwner::installed(SqliteConnection& db, std::string_view kind) {
    std::vector<Json> rows;
    for (const ReplicaRow& row : currentRows(db, std::vector<std::string>{std::string(kind)})) {
        rows.push_back(syncObject(row.rawJson));
    }
    return rows;
}

std::vector<Json> MainReceiptFeedOwner::installedWithId(SqliteConnection& db, std::string_view kind,
                                                        std::string_view id) {
    std::vector<Json> found;
    for (const ReplicaRow& row :
         storedRowsOf(db, separateCatalogueInstalled(db), kind, RowMember::id, {std::string(id)})) {
        Json decoded = syncObject(row.rawJson);
        // The decoded row is tested again, so the result rests on its own id member and not on the
        // index alone. Callers must expect none, one or several rows.
        if (memberIsSameId(decoded, "id", id)) found.push_back(std::move(decoded));
    }
    return found;
}

// Rebuilds a lot's physical units as they stood right after the given local sequence: baseline,
// plus own effects after the incorporated sequence, plus source effects applied earlier. With
// baseline 10, incorporated 5 and sequence 8, effects of +4 at 6, -1 at 8 and +2 at 9 give 13,
// because the one at 9 is too late.
BigInteger MainReceiptFeedOwner::physical(SqliteConnection& db, const std::string& lotId,
                                          const ProtocolInt64& sequence) {
    BigInteger units = 0;
    auto baseline = db.prepare("SELECT quantity FROM stock_baselines WHERE lot_id=?");
    baseline.bindText(1, lotId);
    // A lot first created by a pending receipt has no baseline and starts from zero.
    if (baseline.step()) units = quantityUnits(baseline.text(0));
    const ProtocolInt64 incorporated = incorporatedSequence(db);
    // The baseline already contains everything up to the incorporated sequence, and effects cannot
    // be taken back out of it. A state at or before that point therefore cannot be rebuilt: with 5
    // incorporated, sequence 5 throws and 6 is the first that works.
    if (sequence.compareTo(incorporated) <= 0) {
        throw StateError("Receipt physical echo needs its pending baseline or older installed revision");
    }
    // The lower bound is exclusive because the baseline holds those effects, and the upper bound
    // is inclusive so that the receipt's own effect counts. The casts make the comparison numeric;
    // as text, 10 would sort before 9.
    auto effects = db.prepare(
        "SELECT delta FROM local_effects WHERE lot_id=? AND CAST(local_sequence AS INTEGER)>? "
        "AND CAST(local_sequence AS INTEGER)<=?");
    effects.bindText(1, lotId).bindInt64(2, incorporated.value()).bindInt64(3, sequence.value());
    while (effects.step()) units += quantityUnits(effects.text(0));
    // Source effects are placed by the local sequence they were applied after, so the bound is
    // strict: one applied after 8 is not part of the state that 8 left. Effects the current
    // checkpoint lists with the same id and payload hash are left out, or they would be counted on
    // top of the baseline.
    auto sourceEffects = db.prepare(
        "SELECT a.physical_delta FROM local_source_effect_applications a WHERE a.lot_id=? "
        "AND CAST(a.after_sequence AS INTEGER)<? AND NOT EXISTS "
        "(SELECT 1 FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "WHERE m.id=1 AND r.kind='sync.incorporated_source_effects' "
        "AND json_extract(r.raw_json,'$.id')=a.effect_id "
        "AND json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)");
    sourceEffects.bindText(1, lotId).bindInt64(2, sequence.value());
    while (sourceEffects.step()) units += quantityUnits(sourceEffects.text(0));
    return units;
}

// Collects the lots of one stock row from the installed replicas and from the provisional receipt
// rows. A lot found in both must count once, so the set depends on readId giving the same text for
// the same lot id.
std::set<std::string> MainReceiptFeedOwner::stockLots(SqliteConnection& db, std::string_view stockId,
                                                      IdReader readId) {
    std::set<std::string> lots;
    // The index matches the stored member exactly, so the id is asked for as
    // given and in the lowercase every replica writes; lots are never catalogue rows.
    std::vector<std::string> forms{std::string(stockId)};
    // The second form is added only when it differs, which spares a repeated lookup for an id
    // already in lowercase.
    if (lowerAscii(stockId) != stockId) forms.push_back(lowerAscii(stockId));
    for (const ReplicaRow& row : storedRowsOf(db, false, kLotKind, RowMember::stockId, forms)) {
        const Json lot = syncObject(row.rawJson);
        if (memberIsSameId(lot, "branch_batch_stock_id", stockId)) lots.insert(readId(lot, "id"));
    }
    // The provisional lots are found through their index, which compares
    // stock ids ignoring ASCII case as the id comparison does.
    auto provisional = db.prepare(
        "SELECT raw_json FROM local_receipt_metadata WHERE kind=? "
        "AND lower(json_extract(raw_json,'$.branch_batch_stock_id'))=lower(?)");
    provisional.bindText(1, kLotKind).bindText(2, stockId);
    while (provisional.step()) {
        const Json lot = syncObject(provisional.text(0));
        if (memberIsSameId(lot, "branch_batch_stock_id", stockId)) lots.insert(readId(lot, "id"));
    }
    return lots;
}

// A stock row's quantity is the sum over its lots, each taken at the same sequence. No lots gives
// zero, and a sequence already incorporated makes physical throw as soon as there is one lot.
BigInteger MainReceiptFeedOwner::stockPhysical(SqliteConnection& db, std::string_view stockId,
                                               const ProtocolInt64& sequence, IdReader readId) {
    BigInteger total = 0;
    for (const std::string& lot : stockLots(db, stockId, readId)) total += physical(db, lot, sequence);
    return total;
}

void MainReceiptFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    // This pointer and the decoded payload below stay in scope to the end of the method, because
    // the references taken from them are used throughout the checks.
    const std::shared_ptr<const OperationEnvelope> held = original(db, change.correlationId());
    const OperationEnvelope& envelope = *held;
    const auto kind = replicaKinds().find(change.entityType());
    // Refused before the payload is decoded: anything but an upsert, another branch, a schema
    // version unlike the original's, or a type missing from the map.
    if (change.operation() != "UPSERT" || !sameIdText(change.branchId(), scope_.branchId()) ||
        change.schemaVersion() != envelope.operation().schemaVersion() || kind == replicaKinds().end()) {
        throw UnsupportedFeedOwner("Unsupported receipt entity/schema");
    }
    const std::shared_ptr<const PurchaseReceiptPayload> decoded = payloadOf(db, held);
    const PurchaseReceiptPayload& payload = *decoded;
    // The installed row is newer than the echo.
    const std::optional<int> installedOrder = installedVersionOrder(db, kind->second, change);
    // Only a strictly newer installed row makes the echo stale. With no installed row, or one of
    // equal version, the full checks run and the projection is put.
    const bool stale = installedOrder && *installedOrder > 0;
    const Echo echo{db, change, change.payload(), envelope, payload, stale};
    const std::string& type = change.entityType();
    if (type == "MAIN_RECEIPT_EVENT") {
        checkReceipt(echo);
    } else {
        // Event rows carry event_id in place of id, so their identity is tested in checkReceipt
        // and they bypass this test.
        if (!memberIsSameId(echo.row, "id", change.entityId())) throw StateError("Receipt projection identity differs");
        if (type == "PURCHASE_RECEIPT") checkReceipt(echo);
        if (type == "PURCHASE_RECEIPT_LINE") checkLine(echo);
        if (type == "MANUFACTURING_BATCH") checkBatch(echo);
        if (type == "INVENTORY_LOT") checkLot(echo);
        if (type == "BRANCH_BATCH_STOCK") checkStock(echo);
        if (type == "STOCK_MOVEMENT") checkMovement(echo);
        if (type == "BATCH_RECALL") checkRecall(echo);
        if (type == "BATCH_RECALL_LINE") checkRecallLine(echo);
        if (type == "PURCHASE_ORDER") checkOrder(echo);
        if (type == "PURCHASE_ORDER_LINE") checkOrderLine(echo);
    }
    // Must follow the checks: checkOrderLine takes the installed row as its starting figure, and
    // writing first would make it start from the echo itself. A stale echo is still checked but
    // leaves the newer row in place.
    if (!stale) putNewerProjection(change, transaction);
}

void MainReceiptFeedOwner::checkReceipt(const Echo& echo) const {
    const Json& row = echo.row;
    if (echo.change.entityType() == "MAIN_RECEIPT_EVENT") {
        const bool same = sameIdText(echo.change.entityId(), echo.envelope.id()) &&
                          memberIsSameId(row, "event_id", echo.envelope.id()) &&
                          memberIsSameId(row, "main_terminal_id", scope_.terminalId());
        if (!same) throw StateError("Main receipt event identity differs");
        // An event row is the original payload plus two identity members. Those were checked above
        // and are removed from a copy, so what remains must equal the payload exactly. The
        // canonical form keeps member order from mattering.
        Json rest = row;
        rest.erase("event_id");
        rest.erase("main_terminal_id");
        if (WireJson::canonical(rest) != WireJson::canonical(echo.envelope.payload())) {
            throw StateError("Receipt echo differs from original source");
        }
        // The event has no document columns, so the field checks below apply to the receipt row
        // alone.
        return;
    }
    const PurchaseReceiptPayload& receipt = echo.payload;
    EchoFields(row, "Receipt document echo differs")
        .require(sameIdText(echo.change.entityId(), receipt.id()))
        .id("pharmacy_id", scope_.pharmacyId())
        .id("receiving_branch_id", scope_.branchId())
        .id("terminal_id", scope_.terminalId())
        .id("supplier_id", receipt.supplierId())
        .nullableId("purchase_order_id", receipt.poId())
        .text("receipt_number", receipt.number())
        .text("status", "CONFIRMED")
        .id("sync_bundle_id", echo.envelope.id());
    requireSameInstant(row, "received_at", receipt.receivedAt(), kTimestamp);
    requireSameInstant(row, "confirmed_at", receipt.confirmedAt(), kTimestamp);
}

// A receipt line id must match one line of the original, and the row must then repeat that line's
// links, expiry, quantities and cost. Nullable members must be null when the original has none.
void MainReceiptFeedOwner::checkLine(const Echo& echo) {
    const std::string& id = echo.change.entityId();
    const PurchaseReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const PurchaseReceiptLine& l) { return sameIdText(l.id(), id); }, kSoleLine);
    EchoFields(echo.row, "Receipt line echo differs")
        .id("purchase_receipt_id", echo.payload.id())
        .nullableId("purchase_order_line_id", line.poLineId())
        .id("inventory_lot_id", line.lotId())
        .id("receipt_in_movement_id", line.movementId())
        .id("manufacturing_batch_id", line.batchId())
        .id("packaging_unit_id", line.unitId())
        .nullableText("effective_expiry_date", line.expiry())
        .text("expiry_precision", line.precision())
        .nullableText("original_expiry_value", line.originalExpiry())
        .quantity("received_quantity", line.quantity())
        .quantity("received_base_quantity", line.baseQuantity())
        .quantity("conversion_factor_snapshot", line.factor())
        .money("unit_cost", line.cost());
}

void MainReceiptFeedOwner::checkBatch(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    // Several lines may receive the same batch, so the first match is enough here, where a lot or
    // movement must have a sole line.
    const PurchaseReceiptLine& line = firstLine(
        echo.payload.lines(), [&](const PurchaseReceiptLine& l) { return sameIdText(l.batchId(), id); },
        kMissingSource);
    const EchoFields fields(echo.row, "Receipt batch echo ancestry differs");
    fields.nullableText("batch_number", line.batchNumber());
    // A batch belongs either to a pharmacy's own product or to a shared one. The links of the
    // other case must be null, so a row that names both kinds of product is refused.
    if (line.kind() == "PHARMACY") {
        fields.null("product_id").id("pharmacy_product_id", line.productId()).id("local_pharmacy_id", scope_.pharmacyId());
    } else {
        fields.id("product_id", line.productId()).null("pharmacy_product_id").null("local_pharmacy_id");
    }
}

void MainReceiptFeedOwner::checkLot(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const PurchaseReceiptLine& line = soleLine(
        echo.payload.lines(), [&](const PurchaseReceiptLine& l) { return sameIdText(l.lotId(), id); }, kSoleLine);
    const BigInteger physicalUnits = echoedBuckets(echo.row, "Receipt inventory projection buckets differ");
    EchoFields(echo.row, "Receipt lot echo provenance differs")
        .id("branch_batch_stock_id", line.stockId())
        .nullableText("effective_expiry_date", line.expiry())
        .text("expiry_precision", line.precision())
        .nullableText("original_expiry_value", line.originalExpiry())
        .money("unit_acquisition_cost", line.cost());
    requireSameInstant(echo.row, "received_at", line.lotReceivedAt(), kTimestamp);
    // The covered test has to come first. When a newer row is installed the original may already
    // be incorporated, and physical would then throw instead of giving a figure to compare.
    if (!echo.covered && physical(echo.db, line.lotId(), echo.envelope.localSequence()) != physicalUnits) {
        throw StateError("Receipt lot echo differs from original sequence boundary");
    }
}

void MainReceiptFeedOwner::checkStock(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const PurchaseReceiptLine& line = firstLine(
        echo.payload.lines(), [&](const PurchaseReceiptLine& l) { return sameIdText(l.stockId(), id); },
        kMissingSource);
    const BigInteger physicalUnits = echoedBuckets(echo.row, "Receipt inventory projection buckets differ");
    EchoFields(echo.row, "Receipt stock echo scope differs")
        .id("pharmacy_id", scope_.pharmacyId())
        .id("branch_id", scope_.branchId())
        .id("manufacturing_batch_id", line.batchId());
    // Compares the stock row with the sum of its lots rather than with the line's quantity, since
    // a stock row can hold lots from other receipts. As for a lot, the sum is skipped when a newer
    // row is installed.
    if (!echo.covered && stockPhysical(echo.db, id, echo.envelope.localSequence(), uuidField) != physicalUnits) {
        throw StateError("Receipt stock sum differs from original sequence boundary");
    }
}

void MainReceiptFeedOwner::checkMovement(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    // A recalled line has two movements: the receipt itself and the one at index 2 of its
    // companion ids. The empty test guards the indexing, and the row may match either movement.
    const auto companionMovement = [&](const PurchaseReceiptLine& l) {
        return !l.companionIds().empty() && sameIdText(l.companionIds()[2], id);
    };
    const PurchaseReceiptLine& line = soleLine(
        echo.payload.lines(),
        [&](const PurchaseReceiptLine& l) { return sameIdText(l.movementId(), id) || companionMovement(l); },
        kSoleLine);
    requireInboundMovement(echo.row, id, inboundOf(line), scope_.pharmacyId(), echo.envelope.id(), kInbound);
}

// The recall is matched through index 0 of the companion ids. Lines without companions are passed
// over, so a recall echo for a receipt with no recalled line finds no source.
void MainReceiptFeedOwner::checkRecall(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const PurchaseReceiptLine& line = soleLine(
        echo.payload.lines(),
        [&](const PurchaseReceiptLine& l) { return !l.companionIds().empty() && sameIdText(l.companionIds()[0], id); },
        kSoleLine);
    requireRecallRoot(echo.row, inboundOf(line), scope_.pharmacyId(), kInbound);
}

// Index 1 of the companion ids names the recall line; the same empty test protects the access.
void MainReceiptFeedOwner::checkRecallLine(const Echo& echo) const {
    const std::string& id = echo.change.entityId();
    const PurchaseReceiptLine& line = soleLine(
        echo.payload.lines(),
        [&](const PurchaseReceiptLine& l) { return !l.companionIds().empty() && sameIdText(l.companionIds()[1], id); },
        kSoleLine);
    requireRecallLine(echo.row, inboundOf(line), scope_.branchId(), kInbound);
}

void MainReceiptFeedOwner::checkOrder(const Echo& echo) const {
    const PurchaseReceiptPayload& receipt = echo.payload;
    // A receipt without a purchase order fails here, and the first half of the condition keeps the
    // missing id from being dereferenced.
    EchoFields(echo.row, "Receipt PO echo scope differs")
        .require(receipt.poId() && sameIdText(echo.change.entityId(), *receipt.poId()))
        .id("pharmacy_id", scope_.pharmacyId())
        .id("receiving_branch_id", scope_.branchId())
        .id("supplier_id", receipt.supplierId());
}

// Compares an order line with the installed one, since the receipt does not carry the ordered
// amount. Exactly one installed row is needed to compare with. The product, unit and ordered
// quantity may not change through a receipt; only the received quantity is expected to move.
void MainReceiptFeedOwner::checkOrderLine(const Echo& echo) {
    EchoFields(echo.row, "Receipt PO-line echo belongs to another order").nullableId("purchase_order_id", echo.payload.poId());
    const std::vector<Json> rows = installedWithId(echo.db, kOrderLineKind, echo.change.entityId());
    if (rows.size() != 1) throw StateError("Original installed PO line required");
    const Json& installedLine = rows.front();
    const EchoFields fields(echo.row, "Receipt echo differs from original source");
    for (const char* key :
         {"product_id", "pharmacy_product_id", "local_pharmacy_id", "packaging_unit_id", "ordered_base_quantity"}) {
        // A missing member and an explicit null count as equal, because both are read as null.
        fields.require(WireJson::canonical(memberOrNull(echo.row, key)) ==
                       WireJson::canonical(memberOrNull(installedLine, key)));
    }
    // The received total of a newer installed row may include later receipts, so it cannot serve
    // as the starting figure for this echo.
    if (echo.covered) return;
    const std::string* received = textMember(echo.row, "received_base_quantity_projection");
    // An absent or non-text quantity gives a null pointer, tested first so that it ends in the
    // error below and is never dereferenced.
    if (received == nullptr || quantityUnits(*received) != orderLinePrefix(echo, installedLine)) {
        throw StateError("PO received echo differs from original prefix");
    }
}

// The received total expected at the original's sequence: the installed figure plus each matching
// line of the committed receipts found for that sequence. With 20 installed and matching lines of
// 5 and 7, the echo must say 32. Several lines of one receipt may add to the same order line.
BigInteger MainReceiptFeedOwner::orderLinePrefix(const Echo& echo, const Json& installedLine) {
    BigInteger units = quantityUnits(stringField(installedLine, "received_base_quantity_projection"));
    for (const Json& payload : committedReceiptPayloads(echo.db, echo.envelope.localSequence().value())) {
        const Json* lines = findMember(payload, "lines");
        // A payload without a lines array adds nothing and is passed over rather than refused.
        if (lines == nullptr || !lines->is_array()) continue;
        for (const Json& line : *lines) {
            if (memberIsSameId(line, "purchase_order_line_id", echo.change.entityId())) {
                units += quantityUnits(stringField(line, "received_base_quantity"));
            }
        }
    }
    return units;
}

}  // namespace tovera
