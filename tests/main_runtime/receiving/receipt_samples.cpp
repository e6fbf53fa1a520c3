/*
 * Builds the JSON of purchase and transfer receipts from a number n and fixed values, so equal
 * arguments give equal ids and payloads. A purchase goes from a PurchaseLine through purchaseLine
 * into purchasePayload, and ownManifest reads those finished lines so that its lots carry their
 * ids. A transfer begins with dispatchedTransfer, whose allocations transferLine picks by
 * position, and ends in transferPayload. Each kind of id has its own first argument to countedId,
 * which lets one n number a line, its lot and its movements. Quantities are written as passed,
 * without arithmetic or checks.
 */
#include "main_runtime/receiving/receipt_samples.h"

#include "support/sample_ids.h"

namespace tovera::test::receipt_samples {

// Overrides every default of PurchaseLine, so nothing of the central product is left. One unit at
// factor 3 gives a base quantity of 3. The designated initializers have to follow the order of the
// fields.
PurchaseLine ownJar() {
    return {.kind = "PHARMACY", .product = kOwnProduct, .batch = kOwnBatch, .batchNumber = "OWN-1",
            .stock = kOwnStock, .unit = kOwnUnit, .quantity = "1", .base = "3", .factor = "3"};
}

// The line, lot and movement ids all follow from n, so two lines of one receipt need different
// numbers. The caller keeps quantity, factor and base in step: the defaults are 2 * 20 = 40. Cost
// and expiry appear again as literals in ownManifest, and the two places have to change together.
Json purchaseLine(unsigned n, const PurchaseLine& line) {
    return Json{{"id", countedId(0x67, n)},
                {"purchase_order_line_id", nullptr},
                {"product_ref", {{"kind", line.kind}, {"id", line.product}}},
                {"manufacturing_batch_id", line.batch},
                {"batch_number", line.batchNumber},
                {"branch_batch_stock_id", line.stock},
                {"packaging_unit_id", line.unit},
                {"received_quantity", line.quantity},
                {"received_base_quantity", line.base},
                {"conversion_factor_snapshot", line.factor},
                {"unit_cost", "2.5000"},
                {"effective_expiry_date", "2031-05-31"},
                {"expiry_precision", "DAY"},
                {"original_expiry_value", "2031-05-31"},
                {"inventory_lot_id", countedId(0x68, n)},
                {"receipt_in_movement_id", countedId(0x69, n)},
                {"movement_correlation_id", countedId(0x6a, n)},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"}};
}

// Returns the companion alone, without putting it into a line. Its movement id is a different one
// from the line's receipt_in_movement_id, and only the origin recall comes from outside.
Json recallCompanion(unsigned n, const std::string& originRecall, const std::string& quantity) {
    return Json{{"recall_id", countedId(0x6b, n)},   {"line_id", countedId(0x6c, n)},
                {"movement_id", countedId(0x6d, n)}, {"origin_recall_id", originRecall},
                {"quantity", quantity},              {"occurred_at", "2025-03-01T10:00:00Z"}};
}

Json purchasePayload(unsigned n, const std::vector<Json>& lines, const std::string& supplierId,
                     const std::string& openingId) {
    // confirmed_at is 12:00 at offset +02:00, which is 10:00Z: the same instant as received_at in
    // another spelling.
    return Json{{"business_date", "2025-03-01"},
                {"business_day_opening_id", openingId},
                {"receipt",
                 {{"id", countedId(0x6e, n)},
                  {"receipt_number", "INV-" + std::to_string(n)},
                  {"supplier_id", supplierId},
                  {"purchase_order_id", nullptr},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T12:00:00+02:00"}}},
                {"lines", lines}};
}

// Puts all lines into one item for kOwnProduct, whatever product they name. The total is not added
// up here; a single ownJar line contributes an opening quantity of 3.
Json ownManifest(const std::vector<Json>& lines, const std::string& total) {
    // Starting from an explicit array keeps "lots" an empty array, not null, when there are no
    // lines.
    Json lots = Json::array();
    for (const Json& line : lines) {
        // On a const Json, operator[] requires the key to exist, so the lines must have the shape
        // purchaseLine gives them.
        lots.push_back({{"source_line_id", line["id"]},
                        {"branch_batch_stock_id", line["branch_batch_stock_id"]},
                        {"manufacturing_batch_id", line["manufacturing_batch_id"]},
                        {"inventory_lot_id", line["inventory_lot_id"]},
                        {"stock_movement_id", line["receipt_in_movement_id"]},
                        {"opening_quantity", line["received_base_quantity"]},
                        {"unit_acquisition_cost", "2.5000"},
                        {"box_selling_price", "12.5000"},
                        {"effective_expiry_date", "2031-05-31"},
                        {"expiry_precision", "DAY"},
                        {"original_expiry_value", "2031-05-31"}});
    }
    // Json::array keeps the single item inside an array; a bare braced list of string-keyed pairs
    // would turn into an object.
    return {{"items", Json::array({{{"pharmacy_product_id", kOwnProduct},
                                    {"catalog_scope", "PHARMACY"},
                                    {"total_opening_quantity", total},
                                    {"lots", lots}}})}};
}

// The whole quantity is still remaining, with zero received and zero released. The lot number
// feeds both the source lot id and the hold movement id, so allocations of one transfer need
// different numbers.
Json transferAllocation(const std::string& id, const std::string& line, const std::string& batch, unsigned lot,
                        const std::string& quantity) {
    return Json{{"id", id},
                {"transfer_line_id", line},
                {"source_inventory_lot_id", countedId(0x85, lot)},
                {"manufacturing_batch_id", batch},
                {"hold_movement_id", countedId(0x86, lot)},
                {"base_unit_quantity", quantity},
                {"received_quantity", "0.000000"},
                {"released_quantity", "0.000000"},
                {"remaining_quantity", quantity},
                {"unit_cost_snapshot", "1.5000"},
                {"effective_expiry_date", "2031-05-31"},
                {"expiry_precision", "DAY"},
                {"original_expiry_value", "2031-05-31"}};
}

Json dispatchedTransfer(const MainStoreScope& scope) {
    // The key is a parameter because the central product goes under product_id and the own one
    // under pharmacy_product_id. One quantity serves as requested, requested base and approved
    // base.
    const auto line = [](const std::string& id, const char* key, const std::string& product, const std::string& unit,
                         const char* quantity) {
        return Json{{"id", id},
                    {"stock_transfer_id", kTransfer},
                    {key, product},
                    {"packaging_unit_id", unit},
                    {"requested_quantity", quantity},
                    {"requested_base_quantity", quantity},
                    {"approved_base_quantity", quantity}};
    };
    // The allocations stay in the order central, own: transferLine reads them as index 0 and 1.
    return Json{
        {"id", kTransfer},
        {"pharmacy_id", scope.pharmacyId()},
        {"source_branch_id", sample::kOther},
        {"destination_branch_id", scope.branchId()},
        {"status", "IN_TRANSIT"},
        {"dispatched_at", "2025-02-28T12:00:00Z"},
        {"row_version", "5"},
        {"lines", Json::array({line(kCentralTransferLine, "product_id", kCentralProduct, kTablet, "10.000000"),
                               line(kOwnTransferLine, "pharmacy_product_id", kOwnProduct, kOwnUnit, "3.000000")})},
        {"allocations",
         Json::array({transferAllocation(kCentralAllocation, kCentralTransferLine, kCentralBatch, 1, "10.000000"),
                      transferAllocation(kOwnAllocation, kOwnTransferLine, kOwnBatch, 2, "3.000000")})}};
}

Json transferLine(unsigned n, const Json& detail, const std::string& allocationId, const std::string& quantity) {
    // Any id other than kCentralAllocation is taken for the own allocation, so an unknown id still
    // yields a line, with the own lot and batch.
    const bool central = allocationId == kCentralAllocation;
    const Json source = detail["allocations"][central ? 0 : 1];
    // Source lot and batch come from the detail, the stock from the seeded constants. The quantity
    // is independent of the allocation's, so a line may take 4 of its 10. The cost "1.5" is the
    // allocation's "1.5000" in a shorter form.
    return Json{{"id", countedId(0x87, n)},
                {"transfer_allocation_id", allocationId},
                {"source_inventory_lot_id", source["source_inventory_lot_id"]},
                {"manufacturing_batch_id", source["manufacturing_batch_id"]},
                {"branch_batch_stock_id", central ? kCentralStock : kOwnStock},
                {"inventory_lot_id", countedId(0x88, n)},
                {"source_out_movement_id", countedId(0x89, n)},
                {"destination_in_movement_id", countedId(0x8a, n)},
                {"movement_correlation_id", countedId(0x8b, n)},
                {"received_base_unit_quantity", quantity},
                {"unit_cost_snapshot", "1.5"},
                {"effective_expiry_date", "2031-05-31"},
                {"expiry_precision", "DAY"},
                {"original_expiry_value", "2031-05-31"},
                {"lot_received_at", "2025-03-01T10:00:00Z"},
                {"movement_occurred_at", "2025-03-01T10:00:00Z"}};
}

Json transferPayload(unsigned n, const std::vector<Json>& lines, const std::string& openingId) {
    // Every receipt refers to the same kTransfer; n changes only the receipt's id and number,
    // which allows several receipts against one transfer.
    return Json{{"stock_transfer_id", kTransfer},
                {"business_date", "2025-03-01"},
                {"business_day_opening_id", openingId},
                {"receipt",
                 {{"id", countedId(0x8c, n)},
                  {"receipt_number", "TR-" + std::to_string(n)},
                  {"received_at", "2025-03-01T10:00:00Z"},
                  {"confirmed_at", "2025-03-01T12:00:00+02:00"},
                  {"created_by_user_id", nullptr}}},
                {"lines", lines}};
}

}  // namespace tovera::test::receipt_samples
