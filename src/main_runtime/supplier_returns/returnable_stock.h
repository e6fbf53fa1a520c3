#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/returns/supplier_return.h"

namespace tovera {

class MainSaleLots;
class SaleCatalogueSnapshot;
class StorageTransaction;

// A product as the catalogue kinds it: "CENTRAL" or "PHARMACY", and its id.
struct ReturnProduct {
    std::string kind;
    std::string id;
};

// What of the branch's stock can go back to a supplier, read inside one
// transaction: lots bought from a supplier (by the checkpoint's purchase
// receipts or the Main's own), grouped by branch stock and supplier.
class ReturnableStock {
public:
    ReturnableStock(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                    const MainSaleLots& saleLots)
        : transaction_(transaction), snapshot_(snapshot), saleLots_(saleLots) {}

    // The batches whose name, Arabic name or batch number holds the query,
    // of the supplier when one is given; by product name, expiry and supplier.
    std::vector<ReturnableBatch> search(const std::string& query, const std::optional<std::string>& supplierId) const;

    // Inventory lot id to supplier id.
    std::map<std::string, std::string> supplierOfLots() const;
    ReturnProduct productOf(const std::string& stockId) const;

    // The rows of one dataset; a dataset that cannot be read is logged and empty.
    static std::vector<Json> records(const SaleCatalogueSnapshot& snapshot, std::string_view kind);
    // The packaging units of the batch's product, largest factor first.
    static std::vector<ReturnUnit> units(const SaleCatalogueSnapshot& snapshot, const ReturnableBatch& batch);

private:
    void addOwnReceipts(std::map<std::string, std::string>& suppliers) const;

    const StorageTransaction& transaction_;
    const SaleCatalogueSnapshot& snapshot_;
    const MainSaleLots& saleLots_;
};

}  // namespace tovera
