/*
 * Answers a counter search with products the pharmacy lists but the branch cannot offer from
 * stock. It first matches the pharmacy's active products against the query, then sorts them by
 * name, and then follows units, batches and branch stock rows to find what could be sold. Matches
 * with an available offer are dropped and the rest fill the answer up to the limit. All catalogue
 * rows come from one snapshot, while offers are worked out in the caller's transaction.
 */
#include "main_runtime/counter/counter_catalogue_search.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/catalogue/product_code_index.h"
#include "main_runtime/sales/counter_stock.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_counter_backend";

// Goes through QString so that letters beyond ASCII are lowered too.
std::string lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// The word must already be lowered, as only the text is lowered here. An absent text never
// matches.
bool contains(const std::optional<std::string>& text, const std::string& word) {
    return text && lowered(*text).find(word) != std::string::npos;
}

// Decides whether the query can be an identifier code at all: 8 to 14 ASCII digits.
bool digitsCode(const std::string& text) {
    return text.size() >= 8 && text.size() <= 14 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for rows tied to neither a pharmacy product nor a local pharmacy; a missing member counts
// the same as null.
bool shared(const Json& row) {
    const Json* product = findMember(row, "pharmacy_product_id");
    const Json* pharmacy = findMember(row, "local_pharmacy_id");
    return (!product || product->is_null()) && (!pharmacy || pharmacy->is_null());
}

struct Match {
    std::string centralId;
    // Kept beside the central id because the initialization passed to the stock offer is looked up
    // by the pharmacy's own product id.
    std::string pharmacyProductId;
    std::string name;
    std::optional<std::string> nameAr;
};

}  // namespace

std::vector<CatalogueHit> notInStockHits(const StorageTransaction& transaction, MainStorage& storage,
                                         const SaleCatalogueSnapshot& snapshot, const std::string& calendarDate,
                                         const std::string& query) {
    const std::string trimmed(trimWhiteSpace(query));
    // Length is counted in UTF-16 units after trimming, so blank input and a single letter give no
    // hits.
    if (utf16Length(trimmed) < 2) return {};
    const std::string word = lowered(trimmed);
    const MainStoreScope& scope = snapshot.scope();
    // The index over all identifiers is built just for digit queries; for any other text the code
    // lookup below is skipped.
    const std::optional<ProductCodeIndex> codes =
        digitsCode(trimmed) ? std::optional(ProductCodeIndex(snapshot.records("catalog.product_identifiers"),
                                                             scope.pharmacyId(),
                                                             snapshot.records("catalog.pharmacy_product_identifiers")))
                            : std::nullopt;

    std::map<std::string, std::string> canonical;
    std::set<std::string> medicines;
    for (const Json& product : snapshot.records("catalog.central_products")) {
        const auto id = textOrNone(product, "id");
        const auto name = textOrNone(product, "canonical_name");
        // Products left out here have no entry in canonical, which later drops the pharmacy rows
        // that point at them.
        if (!id || !name || !memberIs(product, "status", "ACTIVE")) continue;
        canonical[*id] = *name;
        if (memberIs(product, "category", "MEDICINE")) medicines.insert(*id);
    }

    std::map<std::string, Match> matches;
    for (const Json& row : snapshot.records("catalog.pharmacy_products")) {
        const auto centralId = textOrNone(row, "product_id");
        const auto id = textOrNone(row, "id");
        if (!centralId || !id || !memberIs(row, "pharmacy_id", scope.pharmacyId()) ||
            !memberIs(row, "status", "ACTIVE") || !memberIs(row, "catalog_scope", "CENTRAL")) {
            continue;
        }
        const auto name = canonical.find(*centralId);
        // The first matching row of a central product wins. A row that did not match leaves the
        // way open for a later row of the same product.
        if (name == canonical.end() || matches.contains(*centralId)) continue;
        const std::string english = snapshot.productNames().english(row).value_or(name->second);
        const std::optional<std::string> arabic = snapshot.productNames().arabic(row);
        const auto localCode = textOrNone(row, "local_code");
        // Names match on any part and in any case, but a local code must equal the trimmed query
        // exactly, so "12" does not find code "123".
        bool matched = contains(name->second, word) || contains(english, word) || contains(arabic, word) ||
                       contains(textOrNone(row, "local_name"), word) ||
                       (localCode && std::string(trimWhiteSpace(*localCode)) == trimmed);
        if (!matched && codes) {
            const std::vector<std::string> known = codes->of(row);
            matched = std::find(known.begin(), known.end(), trimmed) != known.end();
        }
        if (matched) matches.emplace(*centralId, Match{*centralId, *id, english, arabic});
    }
    if (matches.empty()) return {};
    std::vector<Match> sorted;
    // Only the mapped values are moved out. The keys stay in the map, which is why matches can
    // still be asked for product ids below.
    for (auto& [id, match] : matches) sorted.push_back(std::move(match));
    std::sort(sorted.begin(), sorted.end(), [](const Match& left, const Match& right) {
        const std::string a = lowered(left.name);
        const std::string b = lowered(right.name);
        // Equal names fall back to the central id, so the order is the same on every search.
        return a != b ? a < b : left.centralId < right.centralId;
    });

    // Matched products with at least one shared sellable unit. A match without one gets no batches
    // below, hence no stock rows, and ends up among the hits.
    std::set<std::string> sellable;
    for (const Json& unit : snapshot.records("catalog.packaging_units")) {
        const auto productId = textOrNone(unit, "product_id");
        if (productId && matches.contains(*productId) && memberIsTrue(unit, "is_sellable") && shared(unit)) {
            sellable.insert(*productId);
        }
    }
    // Stock rows name a batch and not a product, so this map leads from a batch id back to its
    // product.
    std::map<std::string, std::string> productOfBatch;
    for (const Json& batch : snapshot.records("catalog.manufacturing_batches")) {
        const auto productId = textOrNone(batch, "product_id");
        const auto id = textOrNone(batch, "id");
        if (productId && id && sellable.contains(*productId) && shared(batch)) productOfBatch[*id] = *productId;
    }
    std::map<std::string, std::vector<Json>> stocksOf;
    for (const Json& stock : snapshot.records("inventory.branch_batch_stocks")) {
        const auto batchId = textOrNone(stock, "manufacturing_batch_id");
        // Stock of other branches is ignored: a product held elsewhere in the pharmacy still
        // counts as not in stock here.
        if (!batchId || !memberIs(stock, "pharmacy_id", scope.pharmacyId()) ||
            !memberIs(stock, "branch_id", scope.branchId())) {
            continue;
        }
        if (const auto product = productOfBatch.find(*batchId); product != productOfBatch.end()) {
            stocksOf[product->second].push_back(stock);
        }
    }

    const MainSaleLots saleLots(storage);
    CounterStock stock(transaction, saleLots, calendarDate);
    std::vector<CatalogueHit> hits;
    for (const Match& match : sorted) {
        // The limit counts hits and not matches. With 25 matches of which the first 10 are in
        // stock, 15 hits come back.
        if (hits.size() == kCatalogueHitLimit) break;
        bool inStock = false;
        // A product without stock rows gets an empty list, so the loop does not run and the
        // product becomes a hit.
        for (const Json& row : stocksOf[match.centralId]) {
            try {
                const auto offer = stock.offer(row, snapshot.initialized(match.pharmacyProductId));
                inStock = offer && offer->available > 0;
            } catch (const std::exception& error) {
                // One failing stock row does not end the search: it is logged and the next row is
                // tried. If no other row has an available offer, the product is listed as not in
                // stock.
                logFailure(kLogTag, error);
            }
            if (inStock) break;
        }
        if (inStock) continue;
        CatalogueHit hit;
        hit.productId = match.centralId;
        hit.name = match.name;
        hit.nameAr = match.nameAr;
        hit.medicine = medicines.contains(match.centralId);
        hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace tovera
