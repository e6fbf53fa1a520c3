/*
 * Decodes lot price changes, orders them and lays them over stock records kept as JSON texts. The
 * overlay first picks the newest change of each lot, then goes through the stocks once, so the
 * changes need not be sorted for it.
 */
#include "main_runtime/sales/lot_price_changes.h"

#include <algorithm>
#include <map>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

LotPriceChange LotPriceChange::fromJson(const Json& object) {
    const auto oldPrice = nullableString(object, "old_price");
    std::optional<Money> old = oldPrice ? std::optional(Money(*oldPrice)) : std::nullopt;
    std::string stockId = uuidField(object, "branch_batch_stock_id");
    Money newPrice(stringField(object, "new_price"));
    const ProtocolInt64 rowVersion = int64Field(object, "row_version", true);
    return {std::move(stockId), std::move(old), std::move(newPrice), rowVersion, instantField(object, "applied_at")};
}

void sortByRowVersion(std::vector<LotPriceChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const LotPriceChange& left, const LotPriceChange& right) {
        return left.rowVersion().compareTo(right.rowVersion()) < 0;
    });
}

void overlayLotPrices(std::vector<std::string>& stockTexts, const std::vector<LotPriceChange>& changes) {
    if (changes.empty()) {
        return;
    }
    std::map<std::string, const LotPriceChange*> newest;
    for (const LotPriceChange& change : changes) {
        // Lot ids are compared in lower case here and below, so a change and a stock whose ids
        // differ only in case still meet.
        auto [at, inserted] = newest.emplace(lowerAscii(change.branchBatchStockId()), &change);
        // Only a higher version replaces the one found, so among equal versions the first in the
        // list stays.
        if (!inserted && change.rowVersion().compareTo(at->second->rowVersion()) > 0) {
            at->second = &change;
        }
    }
    for (std::string& text : stockTexts) {
        Json stock = syncObject(text);
        const auto id = nullableString(stock, "id");
        const auto found = newest.find(lowerAscii(id.value_or("")));
        if (found == newest.end()) {
            continue;
        }
        const LotPriceChange& change = *found->second;
        const Json* version = findMember(stock, "row_version");
        const bool older = version == nullptr || version->is_null() ||
                           ProtocolInt64::parse(stringField(stock, "row_version")).compareTo(change.rowVersion()) < 0;
        // A stock of version 4 takes the price and version of a change of version 7, while a stock
        // already at 7 or above keeps its own.
        if (older) {
            stock["box_selling_price"] = change.newPrice().toWire();
            // Taking over the version along with the price means that laying the same changes over
            // the text again alters nothing.
            stock["row_version"] = change.rowVersion().toWire();
            text = WireJson::javascript(stock);
        }
    }
}

}  // namespace tovera
