/*
 * Collects JSON rows under dataset names through chained calls and hands them out through a
 * reader, from which catalogue() builds the catalogue. The helpers fill in the fields of a row and
 * pass it to add, which keeps the rows of a dataset in the order they came.
 */
#include "main_runtime/counts/starting_stock_fixture.h"

namespace tovera {

CatalogueRows& CatalogueRows::add(const std::string& dataset, Json row) {
    datasets_[dataset].push_back(std::move(row));
    return *this;
}

CatalogueRows& CatalogueRows::ownProduct(const std::string& id, const std::string& localName, bool batchNumbers,
                                         bool expiry, std::optional<std::string> boxFactor) {
    // The null product_id makes this the pharmacy's own product, so its name and flags have to
    // come from the local_ fields.
    add("catalog.pharmacy_products", {{"id", id},
                                      {"pharmacy_id", kStockPharmacy},
                                      {"status", "ACTIVE"},
                                      {"product_id", nullptr},
                                      {"local_name", localName},
                                      {"local_code", nullptr},
                                      {"local_has_batch_numbers", batchNumbers},
                                      {"local_has_expiry", expiry}});
    // Without a factor no packaging unit is added at all, rather than one with an empty factor.
    if (boxFactor) {
        add("catalog.packaging_units", {{"product_id", nullptr},
                                        {"pharmacy_product_id", id},
                                        {"unit_code", "BOX"},
                                        {"is_base_unit", false},
                                        {"base_unit_factor", *boxFactor}});
    }
    return *this;
}

CatalogueRows& CatalogueRows::batch(const std::string& id, const std::string& pharmacyProductId, Json batchNumber,
                                    bool noBatchNumber) {
    return add("catalog.manufacturing_batches", {{"id", id},
                                                 {"product_id", nullptr},
                                                 {"pharmacy_product_id", pharmacyProductId},
                                                 {"no_batch_number", noBatchNumber},
                                                 {"batch_number", std::move(batchNumber)}});
}

StockSettings::DatasetRecords CatalogueRows::reader() const {
    // The function holds a pointer to this object and must not outlive it. A dataset nobody added
    // reads as an empty list.
    return [this](std::string_view name) {
        const auto found = datasets_.find(name);
        return found == datasets_.end() ? std::vector<Json>{} : found->second;
    };
}

}  // namespace tovera
