#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main_runtime/catalogue/stock_settings.h"

namespace tovera {

// One sellable product of the branch as the starting-stock lists see it.
struct StartingStockProduct {
    std::string id;                        // the pharmacy product's id
    std::optional<std::string> productId;  // the linked central product
    std::string name;
    std::optional<std::string> localName;
    std::vector<std::string> codes;
    bool hasBatchNumbers = true;
    bool hasExpiry = true;
    std::optional<std::string> noBatchId;
    std::map<std::string, std::string> batches;  // batch number to batch id
    std::optional<std::string> boxSize;          // base units in one box, 6 decimals
    std::optional<std::string> unitCode;         // the base packaging unit
};

// The branch's active products, joined once from the installed catalogue and
// then searched in memory.
class StartingStockCatalogue {
public:
    static StartingStockCatalogue fromRecords(const StockSettings::DatasetRecords& records,
                                              const std::string& pharmacyId);

    const std::vector<StartingStockProduct>& products() const noexcept { return products_; }

    // `code` is a parsed scan: its pick() chooses exact matches first.
    template <typename Scan>
    std::vector<StartingStockProduct> byScan(const Scan& code) const {
        return code.pick(products_, [](const StartingStockProduct& product) { return product.codes; });
    }
    std::vector<StartingStockProduct> named(std::string_view productName, std::string_view localName) const;
    const StartingStockProduct* byId(std::string_view id) const;
    std::vector<StartingStockProduct> search(std::string_view query) const;

private:
    explicit StartingStockCatalogue(std::vector<StartingStockProduct> products);

    // Normalised forms, worked out once so lookups over many rows stay linear.
    struct PlainForms {
        std::string name;
        std::string localName;
        std::vector<std::string> codes;
    };

    std::vector<StartingStockProduct> products_;
    std::vector<PlainForms> plain_;
    std::unordered_map<std::string, std::size_t> byId_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
    std::unordered_map<std::string, std::vector<std::size_t>> byLocalName_;
};

}  // namespace tovera
