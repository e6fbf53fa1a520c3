#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counts/starting_stock_catalogue.h"
#include "protocol/core/json.h"

namespace tovera {

inline constexpr const char* kStockPharmacy = "pharmacy-1";

// Catalogue datasets by name, read the way the count desk hands them over.
class CatalogueRows {
public:
    CatalogueRows& add(const std::string& dataset, Json row);
    // An active pharmacy product of its own, with its flags and optional box.
    CatalogueRows& ownProduct(const std::string& id, const std::string& localName, bool batchNumbers, bool expiry,
                              std::optional<std::string> boxFactor = std::nullopt);
    CatalogueRows& batch(const std::string& id, const std::string& pharmacyProductId, Json batchNumber,
                         bool noBatchNumber = false);

    StockSettings::DatasetRecords reader() const;
    StartingStockCatalogue catalogue() const { return StartingStockCatalogue::fromRecords(reader(), kStockPharmacy); }

private:
    std::map<std::string, std::vector<Json>, std::less<>> datasets_;
};

}  // namespace tovera
