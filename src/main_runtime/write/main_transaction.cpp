/*
 * Writes the rows of one local command through a capability that can be ended from outside. A
 * writer first gets the connection through live(), which fails once the shared flag is off, and
 * the writers meant for one owner then check the operation's type, some also its schema, before
 * they insert. Stock movements go through writeStockEffect, and those that touch hold or
 * quarantine add a bucket row under the same effect id. Failures are thrown, and ending the
 * transaction is left to whoever opened it.
 */
#include "main_runtime/write/main_transaction.h"

#include <array>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Kinds that putDocument refuses, matched exactly. LOCAL_COMPACTED_STOCK_EFFECT and
// LOCAL_PRUNED_COMMERCIAL are also the tombstones hasTombstone looks for, so a command body must
// not be able to replace them.
constexpr std::array kReservedKinds = {
    "MAIN_DIRECTIVE_SEQUENCE_SLOT",
    "MAIN_DIRECTIVE_BOUNDARY_INTENT",
    "MAIN_DIRECTIVE_BOUNDARY_ACCEPTED",
    "MAIN_DIRECTIVE_EFFECT_IDS",
    "MAIN_DIRECTIVE_ACK_RESULT",
    "MAIN_DIRECTIVE_INITIAL_BASELINE",
    "MAIN_DIRECTIVE_POST_ACK_CHECKPOINT",
    "MAIN_RECALL_TECHNICAL_ACTION",
    "MAIN_RECALL_TECHNICAL_RECEIPT",
    "MAIN_RECALL_DRAIN_AUTHORIZATION_INTENT",
    "MAIN_RECALL_DRAIN_AUTHORIZATION_ACCEPTED",
    "LOCAL_COMPACTED_STOCK_EFFECT",
    "LOCAL_COMPACTION_RECEIPT",
    "LOCAL_PRUNED_COMMERCIAL",
    "LOCAL_PRUNED_COMMERCIAL_REVISION",
    "LOCAL_RETENTION_RECEIPT",
};

// Operation types for which writeStockEffect throws. The check sits there because addStockEffect
// has no owner check of its own.
constexpr std::array kStockNeutralTypes = {"ORDER_STATE", "ORDER_PAYMENT", "ORDER_CLOSURE",
                                           "CALL_CENTER_ORDER_REJECTION"};

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<const char*, N>& texts) {
    for (const char* candidate : texts) {
        // A string_view against a const char* compares characters, not addresses.
        if (text == candidate) return true;
    }
    return false;
}

// A tombstone of this kind whose id equals `id` ignoring letter case.
bool hasTombstone(SqliteConnection& db, std::string_view kind, std::string_view id) {
    // SQLite's built-in lower() folds ASCII letters only, which is enough for hexadecimal ids. The
    // kind must match exactly.
    auto row = db.prepare("SELECT 1 FROM local_documents WHERE kind=? AND lower(id)=lower(?)");
    row.bindText(1, kind).bindText(2, id);
    return row.step();
}

// Strictly above zero, so a zero quantity is refused as well as a negative one.
bool isPositive(const Quantity& quantity) { return quantity.units() > 0; }

// Returns a reference to one static value, so callers can bind it in a conditional next to their
// own quantities without a copy.
const Quantity& zeroQuantity() {
    static const Quantity zero("0.000000");
    return zero;
}

}  // namespace

// The minus sign is put in front of the wire text, so the quantity must not carry a sign already:
// "2.500000" becomes "-2.500000". The callers in this file pass only what isPositive has accepted.
Quantity negated(const Quantity& quantity) { return Quantity("-" + quantity.toWire()); }

MainTransaction::MainTransaction(StorageTransaction transaction, SupportedOperation operation,
                                 ProtocolInt64 localSequence, std::string operationId)
    : transaction_(std::move(transaction)),
      operation_(std::move(operation)),
      localSequence_(localSequence),
      operationId_(std::move(operationId)),
      valid_(std::make_shared<bool>(true)) {}

SqliteConnection& MainTransaction::live() const {
    // The storage capability checks the thread first, so the flag is only read on the worker.
    SqliteConnection& db = transaction_.connection();
    // A copy kept after expire() throws here, before any statement is prepared.
    if (!*valid_) throw StateError("Transaction capability expired");
    return db;
}

SqliteConnection& MainTransaction::connection() const { return live(); }

const StorageTransaction& MainTransaction::storage() const {
    // Called for its check alone; the connection it returns is not needed.
    live();
    return transaction_;
}

// Can be const because it changes the bool behind the shared pointer, not the pointer. Nothing
// sets the flag back to true, and a second call changes nothing.
void MainTransaction::expire() const noexcept { *valid_ = false; }

bool MainTransaction::isTypeAndSchema(std::string_view type, std::string_view schema) const {
    return isType(type) && operation_.schemaVersion() == schema;
}

void MainTransaction::putDocument(std::string_view kind, std::string_view id, std::string_view rawJson) const {
    SqliteConnection& db = live();
    if (isOneOf(kind, kReservedKinds)) throw StateError("Reserved immutable local compaction evidence");
    // The tombstone's id is the kind, a slash and the document id: kind "A" with id "7f" is looked
    // up as "A/7f". The write is refused whether or not a document still stands there, so a pruned
    // identity cannot come back with new content.
    if (hasTombstone(db, "LOCAL_PRUNED_COMMERCIAL", std::string(kind) + "/" + std::string(id))) {
        throw StateError("Pruned commercial identity cannot be reused; recover original request");
    }
    LocalDocuments(db).put(kind, id, rawJson);
}

void MainTransaction::writeStockEffect(SqliteConnection& db, const Quantity& delta, std::string_view effectId,
                                       std::string_view lotId) const {
    if (isOneOf(operation_.operationType(), kStockNeutralTypes)) {
        throw StateError("Stock-neutral operation cannot write a stock effect");
    }
    // An id with a compaction tombstone is refused even when local_effects has no row for it, so
    // the same movement cannot be entered again under that id.
    if (hasTombstone(db, "LOCAL_COMPACTED_STOCK_EFFECT", effectId)) {
        throw StateError("Compacted stock effect identity cannot be reused");
    }
    // Delta and sequence are bound as wire text rather than as numbers, so nothing is rounded
    // through floating point on the way in.
    db.prepare("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) VALUES(?,?,?,?,?)")
        .bindText(1, effectId)
        .bindText(2, lotId)
        .bindText(3, delta.toWire())
        .bindText(4, localSequence_.toWire())
        .bindText(5, operationId_)
        .run();
}

// The row names neither lot nor operation. They are found through the local_effects row with the
// same effect id, which the callers write first.
void MainTransaction::writeBucketRow(SqliteConnection& db, std::string_view effectId, const Quantity& holdDelta,
                                     const Quantity& quarantineDelta) const {
    db.prepare("INSERT INTO local_bucket_effects(effect_id,hold_delta,quarantine_delta) VALUES(?,?,?)")
        .bindText(1, effectId)
        .bindText(2, holdDelta.toWire())
        .bindText(3, quarantineDelta.toWire())
        .run();
}

// The sign is the caller's: a negative delta takes stock out of the lot, and zero is accepted too.
void MainTransaction::addStockEffect(const Quantity& delta, std::string_view effectId, std::string_view lotId) const {
    writeStockEffect(live(), delta, effectId, lotId);
}

void MainTransaction::addBucketEffect(const Quantity& holdDelta, std::string_view effectId, std::string_view lotId,
                                      const Quantity& quarantineDelta) const {
    SqliteConnection& db = live();
    if (!isType("MAIN_COMMAND_APPLICATION")) throw StateError("Bucket movement requires its Main command owner");
    // The zero row leaves the lot's stock sum as it was, but ties the effect id to its lot,
    // sequence and operation and puts it through the tombstone check.
    writeStockEffect(db, zeroQuantity(), effectId, lotId);
    writeBucketRow(db, effectId, holdDelta, quarantineDelta);
}

void MainTransaction::addDirectiveEffect(std::string_view effectId, std::string_view lotId, std::string_view movement,
                                         const Quantity& quantity) const {
    SqliteConnection& db = live();
    const bool supported = movement == "RECALL_QUARANTINE" || movement == "EXPIRY_OUT" ||
                           movement == "SUPPLIER_RETURN_OUT";
    // Owner, schema, sign and movement share one message, so the text does not tell which of them
    // failed.
    if (!isTypeAndSchema("RETAIL_DIRECTIVE_APPLICATION", "1") || !isPositive(quantity) || !supported) {
        throw StateError("Supported positive directive effect required");
    }
    // Both ids are checked before the first insert, so a malformed one stops the call with neither
    // row written.
    requireUuidId(effectId);
    requireUuidId(lotId);
    const Quantity out = negated(quantity);
    // For a quantity of 3, RECALL_QUARANTINE writes stock 0 and quarantine +3, EXPIRY_OUT writes
    // stock -3 and quarantine 0, and SUPPLIER_RETURN_OUT writes -3 to both. Quarantined goods thus
    // still count as stock until they leave. The references bind to the argument, the local or the
    // static zero, which all outlive the two writes.
    const Quantity& stock = movement == "RECALL_QUARANTINE" ? zeroQuantity() : out;
    const Quantity& quarantine =
        movement == "RECALL_QUARANTINE" ? quantity : movement == "SUPPLIER_RETURN_OUT" ? out : zeroQuantity();
    writeStockEffect(db, stock, effectId, lotId);
    writeBucketRow(db, effectId, zeroQuantity(), quarantine);
}

void MainTransaction::addSupplierReturnEffect(bool fromQuarantine, std::string_view effectId, std::string_view lotId,
                                              const Quantity& quantity) const {
    SqliteConnection& db = live();
    if (!isTypeAndSchema("SUPPLIER_RETURN", "1") || !isPositive(quantity)) {
        throw StateError("A positive supplier return effect needs its owner");
    }
    requireUuidId(effectId);
    requireUuidId(lotId);
    const Quantity out = negated(quantity);
    writeStockEffect(db, out, effectId, lotId);
    // A return of 2 lowers stock by 2 either way; quarantine falls by 2 as well only when the
    // goods came from there.
    writeBucketRow(db, effectId, zeroQuantity(), fromQuarantine ? out : zeroQuantity());
}

// Shared by the three establish methods. The command_id column holds the receipt id when a
// purchase or transfer receipt establishes the item.
void MainTransaction::writeInitializationItem(SqliteConnection& db, std::string_view pharmacyProductId,
                                              std::string_view commandId, std::string_view rawJson) const {
    db.prepare(
          "INSERT INTO local_initialization_items(pharmacy_product_id,command_id,operation_id,raw_json) "
          "VALUES(?,?,?,?)")
        .bindText(1, pharmacyProductId)
        .bindText(2, commandId)
        .bindText(3, operationId_)
        .bindText(4, rawJson)
        .run();
}

void MainTransaction::establishItem(std::string_view commandId, std::string_view pharmacyProductId,
                                    std::string_view rawJson) const {
    SqliteConnection& db = live();
    if (!isType("MAIN_COMMAND_APPLICATION")) throw StateError("Unsupported initialization owner transaction");
    requireUuidId(pharmacyProductId);
    requireUuidId(commandId);
    // The text is stored as handed in, while the purchase and transfer variants serialize a Json
    // value themselves.
    writeInitializationItem(db, pharmacyProductId, commandId, rawJson);
}

void MainTransaction::establishPurchaseItem(const Json& item, std::string_view pharmacyProductId,
                                            std::string_view receiptId) const {
    SqliteConnection& db = live();
    const std::string& schema = operation_.schemaVersion();
    // Schema versions are compared as text: "4", "5" and "6" pass, while "3" or "7" is refused.
    if (!isType("PURCHASE_RECEIPT") || (schema != "4" && schema != "5" && schema != "6")) {
        throw StateError("First purchase initialization requires schema4 owner");
    }
    requireUuidId(pharmacyProductId);
    requireUuidId(receiptId);
    writeInitializationItem(db, pharmacyProductId, receiptId, WireJson::javascript(item));
}

void MainTransaction::establishTransferItem(const Json& item, std::string_view pharmacyProductId,
                                            std::string_view receiptId) const {
    SqliteConnection& db = live();
    if (!isTypeAndSchema("TRANSFER_RECEIPT", "3")) throw StateError("Transfer initialization requires schema3 owner");
    requireUuidId(pharmacyProductId);
    requireUuidId(receiptId);
    writeInitializationItem(db, pharmacyProductId, receiptId, WireJson::javascript(item));
}

void MainTransaction::receiptMetadata(std::string_view id, std::string_view kind, const Json& value) const {
    SqliteConnection& db = live();
    if (!isType("PURCHASE_RECEIPT") && !isType("TRANSFER_RECEIPT")) {
        throw StateError("Receipt metadata capability requires its owner");
    }
    // A repeat of the same kind and id is dropped without an error, even when its value differs,
    // and the row keeps the operation id of the first writer. The caller cannot tell from this
    // call whether its own value was stored.
    db.prepare(
          "INSERT INTO local_receipt_metadata(kind,id,raw_json,operation_id) VALUES(?,?,?,?) "
          "ON CONFLICT(kind,id) DO NOTHING")
        .bindText(1, kind)
        .bindText(2, id)
        .bindText(3, WireJson::javascript(value))
        .bindText(4, operationId_)
        .run();
}

void MainTransaction::capturePayment(const Json& capture, std::string_view orderId) const {
    SqliteConnection& db = live();
    if (!isType("ORDER_PAYMENT")) throw StateError("Only payment owner can record a capture");
    requireUuidId(orderId);
    // The row's id comes from the capture itself, so a capture without a valid "id" fails before
    // anything is written.
    const std::string captureId = uuidField(capture, "id");
    db.prepare("INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES(?,?,?,?)")
        .bindText(1, lowerAscii(captureId))
        .bindText(2, orderId)
        .bindText(3, operationId_)
        .bindText(4, WireJson::javascript(capture))
        .run();
}

}  // namespace tovera
