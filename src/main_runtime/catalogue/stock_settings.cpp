/*
 * Picks one product's row and its no-batch batch out of catalogue rows and turns them into stock
 * settings. Both public overloads feed the same template, which runs over rows held by value or
 * through pointers. The catalogue scope decides which field names are read on both the product and
 * its batches.
 */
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

// A missing member and an explicit null count alike here, so a batch row may leave the field out
// or send null.
bool isAbsentOrNull(const Json& row, const char* key) {
    const auto member = row.find(key);
    return member == row.end() || member->is_null();
}

// Stricter than flagSet: a missing or non-boolean flag means an ordinary batch here, while flagSet
// takes the same input as set.
bool flaggedNoBatch(const Json& batch) {
    const auto member = batch.find("no_batch_number");
    return member != batch.end() && member->is_boolean() && member->get<bool>();
}

const Json& rowOf(const Json& row) { return row; }
const Json& rowOf(const Json* row) { return *row; }

// Over held rows or pointers to them alike.
template <class Rows>
StockSettings settingsOver(std::string_view catalogScope, std::string_view productId, const Rows& products,
                           const Rows& batches) {
    const bool central = catalogScope == "CENTRAL";

    const Json* product = nullptr;
    for (const auto& held : products) {
        const Json& row = rowOf(held);
        // The scan goes on after a match so that a second row with the same id is refused instead
        // of the first one silently winning.
        if (!textEquals(row, "id", productId)) continue;
        if (product != nullptr) throw StateError("One catalogue product required");
        product = &row;
    }
    if (product == nullptr) throw StateError("One catalogue product required");

    std::optional<std::string> noBatchId;
    for (const auto& held : batches) {
        const Json& batch = rowOf(held);
        if (!flaggedNoBatch(batch)) continue;
        // Outside the central scope a batch that also carries a product_id is passed over, even if
        // its pharmacy_product_id matches.
        const bool ofProduct = central ? textEquals(batch, "product_id", productId)
                                       : isAbsentOrNull(batch, "product_id") &&
                                             textEquals(batch, "pharmacy_product_id", productId);
        if (!ofProduct) continue;
        if (noBatchId) throw StateError("More than one \"no batch\" batch for one product");
        const auto id = batch.find("id");
        // A flagged batch without a text id still fills the optional, with an empty string, so a
        // second flagged batch is still refused.
        noBatchId = id != batch.end() && id->is_string() ? id->get<std::string>() : std::string();
    }

    return StockSettings{
        .hasBatchNumbers = flagSet(*product, central ? "has_batch_numbers" : "local_has_batch_numbers"),
        .hasExpiry = flagSet(*product, central ? "has_expiry" : "local_has_expiry"),
        .noBatchId = std::move(noBatchId),
    };
}

}  // namespace

StockSettings StockSettings::of(std::string_view catalogScope, std::string_view productId,
                                const DatasetRecords& records) {
    // Held in a local because settingsOver keeps a pointer into these rows until it has built its
    // result.
    const std::vector<Json> products =
        records(catalogScope == "CENTRAL" ? "catalog.central_products" : "catalog.pharmacy_products");
    return settingsOver(catalogScope, productId, products, records("catalog.manufacturing_batches"));
}

StockSettings StockSettings::of(std::string_view catalogScope, std::string_view productId,
                                const std::vector<const Json*>& products, const std::vector<const Json*>& batches) {
    return settingsOver(catalogScope, productId, products, batches);
}

}  // namespace tovera
