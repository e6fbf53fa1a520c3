/*
 * Turns a planned line into provisional rows and stock effects, and a receipt into its
 * establishment records and result document. The caller runs writeInboundLine once for each line
 * and keepReceiptResult last, when the list of established products is complete. Writes go through
 * the caller's MainTransaction; establishmentRecord only builds a value.
 */
#include "main_runtime/receiving/inbound_writes.h"

#include "main_runtime/write/main_transaction.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/initialization_manifest.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

void writeInboundLine(const MainTransaction& transaction, const InboundLine& line, const Json& batch,
                      const Json& stock) {
    const Json* companion = findMember(line.json, "recall_companion");
    const std::string quantity = line.quantity.toWire();
    // The whole quantity is on hand from the start. With a companion, 10 received gives 10 on
    // hand, 0 on hold and 10 in quarantine, which leaves 10 - 0 - 10 = 0 available.
    const Json lot{{"id", line.lotId},
                   {"branch_batch_stock_id", line.stockId},
                   {"effective_expiry_date", memberOrNull(line.json, "effective_expiry_date")},
                   {"expiry_precision", line.precision},
                   {"original_expiry_value", memberOrNull(line.json, "original_expiry_value")},
                   {"received_at", line.lotReceivedAt.text()},
                   {"unit_acquisition_cost", line.cost.toWire()},
                   {"received_quantity", quantity},
                   {"physical_on_hand_projection", quantity},
                   {"on_hold_projection", "0.000000"},
                   {"quarantine_projection", companion == nullptr ? std::string("0.000000") : quantity},
                   {"row_version", "0"}};
    transaction.receiptMetadata(line.batchId, "catalog.manufacturing_batches", batch);
    transaction.receiptMetadata(line.stockId, "inventory.branch_batch_stocks", stock);
    transaction.receiptMetadata(line.lotId, "inventory.inventory_lots", lot);
    transaction.addStockEffect(line.quantity, line.inMovementId, line.lotId);
    if (companion == nullptr) return;
    // Quarantine shifts stock between buckets of the same lot, so the physical amount does not
    // change; the zero effect still ties the companion's movement id to the lot.
    transaction.addStockEffect(Quantity("0.000000"), stringField(*companion, "movement_id"), line.lotId);
    Json recall = *companion;
    // Set on a copy, because the companion belongs to the line's own JSON; these members link the
    // stored recall to the movement, lot and operation of this receipt.
    recall["trigger_movement_id"] = line.inMovementId;
    recall["inventory_lot_id"] = line.lotId;
    recall["operation_id"] = transaction.operationId();
    transaction.putDocument("MAIN_LOCAL_RECEIPT_RECALL", stringField(*companion, "recall_id"),
                            WireJson::javascript(recall));
}

Json establishmentRecord(const MainStoreScope& scope, const std::string& receiptId, const std::string& businessDate,
                         std::string_view sourceKind, const std::string& appliedAt, const InitializationItem& item) {
    return Json{{"pharmacy_id", scope.pharmacyId()},
                {"branch_id", scope.branchId()},
                {"receipt_id", receiptId},
                {"business_date", businessDate},
                {"source_kind", sourceKind},
                {"applied_at", appliedAt},
                {"item", item.toJson()}};
}

Json keepReceiptResult(const MainTransaction& transaction, std::string_view documentKind, const std::string& receiptId,
                       Json result, Json established, const std::string& rawPayload, const std::string& confirmedAt) {
    result["initialized_products"] = std::move(established);
    result["status"] = "CONFIRMED_LOCALLY";
    result["local_state"] = "COMMITTED_PENDING_UPLOAD";
    // Copied before the raw payload and confirmation time are added, so only the stored document
    // carries those two and the returned result does not.
    Json document = result;
    document["raw_payload"] = rawPayload;
    document["confirmed_at"] = confirmedAt;
    transaction.putDocument(documentKind, receiptId, WireJson::javascript(document));
    return result;
}

}  // namespace tovera
