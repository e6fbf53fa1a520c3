#include "main_runtime/catalogue/stock_settings.h"

#include "protocol/core/failures.h"

namespace tovera {
namespace {

bool textEquals(const Json& row, const char* key, std::string_view expected) {
    const auto member = row.find(key);
    return member != row.end() && member->is_string() && member->get_ref<const std::string&>() == expected;
}

// A flag counts as set unless it is the JSON value false.
bool flagSet(const Json& row, const char* key) {
    const auto member = row.find(key);
    return member == row.end() || !member->is_boolean() || member->get<bool>();
}

bool isAbsentOrNull(const Json& row, const char* key) {
    const auto member = row.find(key);
    return member == row.end() || member->is_null();
}

bool flaggedNoBatch(const Json& batch) {
    const auto member = batch.find("no_batch_number");
    return member != batch.end() && member->is_boolean() && member->get<bool>();
}

}  // namespace

StockSettings StockSettings::of(std::string_view catalogScope, std::string_view productId,
                                const DatasetRecords& records) {
    const bool central = catalogScope == "CENTRAL";

    const Json* product = nullptr;
    const std::vector<Json> products = records(central ? "catalog.central_products" : "catalog.pharmacy_products");
    for (const Json& row : products) {
        if (!textEquals(row, "id", productId)) continue;
        if (product != nullptr) throw StateError("One catalogue product required");
        product = &row;
    }
    if (product == nullptr) throw StateError("One catalogue product required");

    std::optional<std::string> noBatchId;
    for (const Json& batch : records("catalog.manufacturing_batches")) {
        if (!flaggedNoBatch(batch)) continue;
        const bool ofProduct = central ? textEquals(batch, "product_id", productId)
                                       : isAbsentOrNull(batch, "product_id") &&
                                             textEquals(batch, "pharmacy_product_id", productId);
        if (!ofProduct) continue;
        if (noBatchId) throw StateError("More than one \"no batch\" batch for one product");
        const auto id = batch.find("id");
        noBatchId = id != batch.end() && id->is_string() ? id->get<std::string>() : std::string();
    }

    return StockSettings{
        .hasBatchNumbers = flagSet(*product, central ? "has_batch_numbers" : "local_has_batch_numbers"),
        .hasExpiry = flagSet(*product, central ? "has_expiry" : "local_has_expiry"),
        .noBatchId = std::move(noBatchId),
    };
}

}  // namespace tovera
