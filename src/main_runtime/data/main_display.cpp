/*
 * Reads the branch's display document and derives from it the name of the storage place of a
 * product. Both readers end in the same lookup, one inside a transaction the caller holds and one
 * as a read job of its own. The derivation takes the optional document as it came, so a missing
 * one simply gives an empty map.
 */
#include "main_runtime/data/main_display.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

std::optional<Json> readMainDisplay(SqliteConnection& db, const MainStoreScope& scope) {
    const auto text = LocalDocuments(db).one("MAIN_BRANCH_DISPLAY", scope.branchId());
    if (!text) return std::nullopt;
    try {
        return syncObject(*text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<Json>> readMainDisplay(MainStorage& storage) {
    // The job carries its own copy of the scope, whose branch id is the document's key.
    auto job = [scope = storage.scope()](StorageTransaction& transaction) {
        return readMainDisplay(transaction.connection(), scope);
    };
    co_return co_await storage.read(std::move(job));
}

std::map<std::string, std::string> storagePlacesOf(const std::optional<Json>& display) {
    std::map<std::string, std::string> places;
    if (!display) return places;
    std::map<std::string, std::string> names;
    const auto placeList = display->find("places");
    if (placeList != display->end() && placeList->is_array()) {
        for (const Json& place : *placeList) {
            if (!place.is_object()) continue;
            const auto id = textOrNone(place, "id");
            const auto name = textOrNone(place, "name");
            // When an id is listed twice, the later name wins.
            if (id && name) names[*id] = *name;
        }
    }
    const auto products = display->find("products");
    if (products != display->end() && products->is_array()) {
        for (const Json& product : *products) {
            if (!product.is_object()) continue;
            const auto productId = textOrNone(product, "pharmacy_product_id");
            const auto placeId = textOrNone(product, "storage_place_id");
            if (!productId || !placeId) continue;
            // Place names must be gathered first for this lookup. With place "p1" named "Shelf A",
            // a product pointing to "p1" maps to "Shelf A", while one pointing to an unlisted "p9"
            // is left out.
            if (const auto name = names.find(*placeId); name != names.end()) places[*productId] = name->second;
        }
    }
    return places;
}

}  // namespace tovera
