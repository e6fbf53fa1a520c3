/*
 * Reads the products, packaging units and suppliers a warehouse receipt is built from, and sends
 * the finished receipt, all through the cloud client under one login. A product found by search
 * carries two ids: one leads to its packaging, the other to its batches. Receiving first gets a
 * batch for each line, then sends one receipt that names them. The coroutines take their arguments
 * by value, so these survive each wait.
 */
#include "features/warehouse/cloud_warehouse.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "transport/human_cloud_client.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// A member as text: a text as it is, anything else as its JSON text.
std::string shownText(const Json& value) { return value.is_string() ? value.get<std::string>() : WireJson::javascript(value); }

}  // namespace

// The count's id, type and status travel beside the fixed message, so a handler can tell which
// count is in the way.
OpenCountInTheWay::OpenCountInTheWay(std::string countId, std::string countType, std::string status)
    : ToveraFailure("Another open count of the warehouse stops the starting stock"), countId_(std::move(countId)),
      countType_(std::move(countType)), status_(std::move(status)) {}

CloudWarehouse::CloudWarehouse(HumanCloudClient& client, HumanLoginResponse login, StartingStockAttempts& attempts)
    : client_(client), login_(std::move(login)), attempts_(attempts) {}

QCoro::Task<std::vector<WarehouseProduct>> CloudWarehouse::search(std::string query) {
    // The map from central to pharmacy product ids is read on the first search and kept. It is set
    // only after the read succeeds, so after a failure the next search reads again.
    if (!productIds_) {
        auto reading = client_.pharmacyProductIds(login_);
        productIds_ = co_await std::move(reading);
    }
    auto centralSearch = client_.searchTransferProducts(login_, query);
    const std::vector<TransferCatalogProduct> central = co_await std::move(centralSearch);
    auto localSearch = client_.searchLocalProducts(login_, query);
    const std::vector<TransferCatalogProduct> local = co_await std::move(localSearch);
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<WarehouseProduct> found;
    for (const TransferCatalogProduct& product : central) {
        const auto carried = productIds_->find(product.id());
        // A central product missing from the map has no pharmacy product id, which receive needs
        // for the batch, so it is left out. With only c1 mapped to p9, hits c1 and c2 give one
        // result: productId c1, pharmacyProductId p9.
        if (carried == productIds_->end()) continue;
        found.push_back({.kind = "CENTRAL",
                         .name = product.nameIn(arabic),
                         .pharmacyProductId = carried->second,
                         .productId = product.id()});
    }
    // A local product is the pharmacy's own, so one id fills both fields.
    for (const TransferCatalogProduct& product : local) {
        found.push_back(
            {.kind = "PHARMACY", .name = product.nameIn(arabic), .pharmacyProductId = product.id(), .productId = product.id()});
    }
    co_return found;
}

QCoro::Task<std::vector<TransferCatalogUnit>> CloudWarehouse::units(WarehouseProduct product) {
    // kind and productId must stay paired as search set them; the pharmacy product id of a central
    // product does not belong here.
    auto reading = client_.transferPackaging(login_, product.kind, product.productId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<WarehouseSupplier>> CloudWarehouse::suppliers() {
    auto reading = client_.suppliers(login_);
    const std::vector<Json> rows = co_await std::move(reading);
    std::vector<WarehouseSupplier> offered;
    for (const Json& row : rows) {
        const Json& id = memberOrNull(row, "id");
        // Only INACTIVE hides a supplier; a row with another status is still offered.
        if (!id.is_string() || memberIs(row, "status", "INACTIVE")) continue;
        const Json* name = findMember(row, "display_name");
        // legal_name steps in when display_name is absent or null, not when it is an empty text.
        // With neither, the supplier is offered with an empty name.
        if (name == nullptr || name->is_null()) name = findMember(row, "legal_name");
        offered.push_back({.id = id.get<std::string>(), .name = name == nullptr || name->is_null() ? "" : shownText(*name)});
    }
    co_return offered;
}

QCoro::Task<void> CloudWarehouse::receive(std::string branchId, std::string receiptId,
                                          std::optional<std::string> invoiceTotal, std::vector<WarehouseLine> lines,
                                          std::string receiptNumber, std::string supplierId) {
    std::vector<Json> receiptLines;
    // Batches are fetched one after another before anything is sent, because each row needs its
    // batch id. If one fails, the receipt is not sent, and batches obtained for earlier lines are
    // not undone here.
    for (const WarehouseLine& line : lines) {
        auto making = client_.warehouseBatch(login_, branchId, line.product().pharmacyProductId, line.batchNumber());
        const std::string batchId = co_await std::move(making);
        Json row = {{"manufacturing_batch_id", batchId},
                    {"packaging_unit_id", line.unit().id()},
                    {"received_quantity", line.receivedQuantity()},
                    {"unit_cost", line.receiptCost()},
                    {"paid_quantity", Quantity(line.quantity()).toWire()},
                    {"bonus_quantity", Quantity(line.bonus()).toWire()},
                    {"paid_unit_cost", Money(line.cost()).toWire()},
                    {"effective_expiry_date", line.expiry().effectiveExpiryDate()},
                    {"expiry_precision", line.expiry().expiryPrecision()},
                    {"original_expiry_value", line.expiry().originalExpiryValue()}};
        // Without a price the member is left out, not sent as null.
        if (line.boxSellingPrice()) row["box_selling_price"] = *line.boxSellingPrice();
        receiptLines.push_back(std::move(row));
    }
    std::optional<std::string> total;
    if (invoiceTotal) total = Money(*invoiceTotal).toWire();
    // The receipt id comes from the caller, so a repeated call can carry the same one. Awaiting
    // the send lets its failure reach the caller; a normal return is the only sign of success.
    auto sending = client_.receiveIntoWarehouse(login_, std::move(total), std::move(receiptLines), receiptId,
                                                receiptNumber, supplierId, branchId);
    co_await std::move(sending);
}

}  // namespace tovera
