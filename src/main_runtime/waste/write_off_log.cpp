#include "main_runtime/waste/write_off_log.h"

#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/members.h"

namespace tovera {

std::optional<Json> WriteOffLog::find(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                      const std::string& id) {
    // The id lookup ignores case; the exact match among its rows is the first of the kind.
    for (Json& row : snapshot.recordsById(kind, {id})) {
        if (memberIs(row, "id", id)) return std::move(row);
    }
    return std::nullopt;
}

std::optional<Json> WriteOffLog::linked(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                        const std::optional<Json>& from, std::string_view member) {
    if (!from) return std::nullopt;
    const std::string* id = textMember(*from, member);
    if (id == nullptr) return std::nullopt;
    return find(snapshot, kind, *id);
}

NamePair WriteOffLog::medicine(const SaleCatalogueSnapshot& snapshot, const std::optional<Json>& lot) {
    const std::optional<Json> stock = linked(snapshot, "inventory.branch_batch_stocks", lot, "branch_batch_stock_id");
    const std::optional<Json> batch = linked(snapshot, "catalog.manufacturing_batches", stock, "manufacturing_batch_id");
    const std::optional<Json> product = linked(snapshot, "catalog.pharmacy_products", batch, "pharmacy_product_id");
    std::optional<std::string> centralId;
    if (product) centralId = textOrNone(*product, "product_id");
    if (!centralId && batch) centralId = textOrNone(*batch, "product_id");
    const std::optional<std::string> productId = product ? textOrNone(*product, "id") : std::nullopt;
    std::optional<NamePair> names = snapshot.productNames().namesOf(centralId, productId);
    if (!names) return NamePair("", std::nullopt);
    return std::move(*names);
}

std::optional<std::string> WriteOffLog::batchNumberOf(const SaleCatalogueSnapshot& snapshot,
                                                      const std::optional<Json>& lot) {
    const std::optional<Json> stock = linked(snapshot, "inventory.branch_batch_stocks", lot, "branch_batch_stock_id");
    const std::optional<Json> batch = linked(snapshot, "catalog.manufacturing_batches", stock, "manufacturing_batch_id");
    if (!batch) return std::nullopt;
    return textOrNone(*batch, "batch_number");
}

}  // namespace tovera
