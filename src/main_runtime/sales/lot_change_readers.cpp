/*
 * Reads the documents of price and discount changes through one helper that puts them in
 * identifier order and decodes them. Price changes become typed values and are then sorted by
 * version, while discount changes stay JSON in identifier order.
 */
#include "main_runtime/sales/lot_change_readers.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"

namespace tovera {

namespace {

// The documents of a kind by ascending identifier, as the table's key orders them.
std::vector<Json> documentsInIdOrder(const StorageTransaction& transaction, std::string_view kind) {
    std::vector<LocalDocument> documents = LocalDocuments(transaction.connection()).newestFirst(kind);
    // The documents arrive newest first, so they are sorted again by identifier.
    std::sort(documents.begin(), documents.end(),
              [](const LocalDocument& left, const LocalDocument& right) { return left.id < right.id; });
    std::vector<Json> objects;
    objects.reserve(documents.size());
    for (const LocalDocument& document : documents) {
        objects.push_back(syncObject(document.rawJson));
    }
    return objects;
}

}  // namespace

std::vector<LotPriceChange> readLotPriceChanges(const StorageTransaction& transaction) {
    std::vector<LotPriceChange> changes;
    for (const Json& document : documentsInIdOrder(transaction, "LOT_PRICE_CHANGE")) {
        changes.push_back(LotPriceChange::fromJson(document));
    }
    // This sort is stable and so builds on the identifier order: documents a and b, both of
    // version 5, stay a before b.
    sortByRowVersion(changes);
    return changes;
}

std::vector<Json> readLotDiscountChanges(const StorageTransaction& transaction) {
    return documentsInIdOrder(transaction, "LOT_DISCOUNT_CHANGE");
}

}  // namespace tovera
