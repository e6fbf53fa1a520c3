/*
 * Decides within the caller's storage transaction whether a Waste may be committed; returning
 * normally is the approval. requireWasteStock() first looks through earlier Waste results, then
 * follows stock, lot, batch and product, and compares quantities last. A shortage is thrown as
 * WasteStockRejection with its figures, and the other refusals here are plain StateErrors.
 */
#include "main_runtime/waste/waste_stock.h"

#include <algorithm>
#include <vector>

#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// One Waste is applied at most once, whatever command carries it.
void requireFirstApplication(SqliteConnection& db, const std::string& wasteId) {
    // The Waste id is matched inside the stored JSON, so this reads through the results of the
    // Waste actor until one matches.
    auto rows = db.prepare("SELECT result_json FROM local_requests WHERE actor_key=?");
    rows.bindText(1, kWasteActor);
    while (rows.step()) {
        const Json result = syncObject(rows.text(0));
        const Json* manifest = findMember(result, "manifest");
        // Only a manifest without an action member counts as an application. A result for the same
        // Waste whose manifest has one does not block it.
        if (memberIsSameId(result, "waste_id", wasteId) && manifest != nullptr && manifest->is_object() &&
            !manifest->contains("action")) {
            throw StateError("Original Waste application cannot acquire a replacement command");
        }
    }
}

Json soleRow(const SaleCatalogueSnapshot& snapshot, std::string_view kind, const std::string& id,
             std::string_view refusal) {
    std::vector<Json> rows = snapshot.recordsById(kind, {id});
    if (rows.size() != 1) throw StateError(std::string(refusal));
    return std::move(rows.front());
}

// The one product of this pharmacy that the batch belongs to.
std::string productOf(const SaleCatalogueSnapshot& snapshot, const Json& batch, const MainStoreScope& scope) {
    constexpr std::string_view ancestry = "Waste product/batch ancestry differs";
    // A batch that names a pharmacy_product_id must match that product by id, and the product must
    // have no product_id of its own. Any other batch is matched through a shared product_id, and
    // one with neither id matches nothing.
    const bool own = !isAbsentOrNull(batch, "pharmacy_product_id");
    if (own && !memberIsSameId(batch, "local_pharmacy_id", scope.pharmacyId())) throw StateError(std::string(ancestry));
    std::vector<std::string> found;
    for (const Json& product : snapshot.records("catalog.pharmacy_products")) {
        if (!memberIsSameId(product, "pharmacy_id", scope.pharmacyId())) continue;
        const bool matches = own ? memberIs(product, "id", stringField(batch, "pharmacy_product_id")) &&
                                       isAbsentOrNull(product, "product_id")
                                 : !isAbsentOrNull(batch, "product_id") &&
                                       memberIs(product, "product_id", stringField(batch, "product_id"));
        if (matches) found.push_back(uuidField(product, "id"));
    }
    // Two matches are refused like none, because the id returned decides which product's
    // initialisation is tested.
    if (found.size() != 1) throw StateError(std::string(ancestry));
    return found.front();
}

}  // namespace

void requireWasteStock(const StorageTransaction& transaction, MainStorage& storage, const MainStoreScope& scope,
                       const WasteCommandManifest& manifest) {
    const Json payload = manifest.toJson();
    requireFirstApplication(transaction.connection(), manifest.wasteId());
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    const std::string stockId = uuidField(payload, "branch_batch_stock_id");
    const Json stock = soleRow(snapshot, "inventory.branch_batch_stocks", stockId, "Waste stock scope differs");
    if (!memberIsSameId(stock, "pharmacy_id", scope.pharmacyId()) ||
        !memberIsSameId(stock, "branch_id", scope.branchId())) {
        throw StateError("Waste stock scope differs");
    }
    const std::string lotId = lowerAscii(uuidField(payload, "inventory_lot_id"));
    const MainSaleLots lots(storage);
    // Only lots of the stock named in the manifest are loaded, so a lot under another stock is not
    // found and is refused like an unsellable one.
    const std::vector<FefoLot> stockLots = lots.loadFrom(transaction, lots.rows(transaction, {stockId}), stockId);
    const auto lot = std::find_if(stockLots.begin(), stockLots.end(),
                                  [&lotId](const FefoLot& each) { return sameIdText(each.lotId(), lotId); });
    if (lot == stockLots.end() || !lot->sellable()) {
        throw StateError("Waste requires available stock after Hold/quarantine/Recall");
    }
    const Json batch = soleRow(snapshot, "catalog.manufacturing_batches", stringField(stock, "manufacturing_batch_id"),
                               "Waste product/batch ancestry differs");
    if (!snapshot.initialized(productOf(snapshot, batch, scope))) throw StateError("Waste item is uninitialized");
    const Quantity available = lot->available();
    // Asking for exactly what is available passes: with 5 available, 5 is accepted and 6 is
    // rejected. This comes last, so a shortage is reported only for a lot that met the other
    // conditions.
    if (available.units() < manifest.quantity().units()) {
        throw WasteStockRejection(lotId, available, manifest.quantity());
    }
}

}  // namespace tovera
