/*
 * Builds the product and packaging-unit lists for receiving from a catalogue snapshot and the
 * Main's own records. Batches and products are matched by a shared key, "C:" plus the central id
 * or "L:" plus the pharmacy's own id, and stocks hang on batches by batch id. A first build walks
 * all rows; a later one may take over an earlier list and recompute just the stock members of
 * products whose key has moved. For that, each list keeps what it was read from: the installed
 * stamp, the laid-over texts, the lot price changes, the set-up products and the removed units.
 */
#include "features/receiving/receiving_catalogue_lists.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/product_code_index.h"
#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/catalogue/stock_settings.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/receiving_records.h"
#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/sales/installed_initializations.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

namespace {

constexpr std::string_view kProducts = "catalog.pharmacy_products";
constexpr std::string_view kCentrals = "catalog.central_products";
constexpr std::string_view kUnits = "catalog.packaging_units";
// These two kinds may differ from an earlier list without forcing a full build:
// sameSourcesBesideStock passes over them and movedKeys turns their changes into product keys.
constexpr std::string_view kBatches = "catalog.manufacturing_batches";
constexpr std::string_view kStocks = "inventory.branch_batch_stocks";

// Every kind the lists are read from, the product names' among them.
constexpr std::array<std::string_view, 8> kReadKinds = {
    kProducts, kCentrals, "catalog.product_identifiers", "catalog.pharmacy_product_identifiers",
    "catalog.product_names", kUnits, kBatches, kStocks};

using Texts = std::vector<std::string>;

// Gives one batch number per stock, in stock order, so a batch with two stocks is listed twice. A
// batch without a number gives an empty string, while a stock whose batch is not among the given
// batches is left out.
Json stockedBatchesOf(const std::vector<const Json*>& batches, const std::vector<const Json*>& stocks) {
    std::map<std::string, std::string> numbers;
    for (const Json* batch : batches) {
        if (const std::string* id = textMember(*batch, "id")) {
            const std::string* number = textMember(*batch, "batch_number");
            numbers[*id] = number != nullptr ? *number : std::string();
        }
    }
    Json listed = Json::array();
    for (const Json* stock : stocks) {
        const std::string* batch = textMember(*stock, "manufacturing_batch_id");
        if (batch == nullptr) continue;
        if (const auto found = numbers.find(*batch); found != numbers.end()) listed.push_back(found->second);
    }
    return listed;
}

// Stock settings of a product row from its own rows only; none when they cannot be read.
std::optional<StockSettings> settingsOf(const Json& row, const Json* central, const std::vector<const Json*>& batches) {
    const std::string* centralId = textMember(row, "product_id");
    try {
        // A row linked to a central product takes its settings from that central row, even when
        // the row is absent: the list of centrals is then empty and StockSettings decides what
        // follows. An unlinked row is its own source.
        if (centralId != nullptr) {
            std::vector<const Json*> centrals;
            if (central != nullptr) centrals.push_back(central);
            return StockSettings::of("CENTRAL", *centralId, centrals, batches);
        }
        return StockSettings::of("PHARMACY", lenientText(row, "id"), {&row}, batches);
    } catch (const StateError&) {
        // A StateError is turned into none here so that one product with unreadable settings does
        // not stop the whole list; setStockMembers then fills in its defaults.
        return std::nullopt;
    }
}

// What a product's entry tells of its batches and stocks, set in place so that a rebuilt entry keeps its order.
void setStockMembers(Json& entry, const Json& row, const Json* central, const std::vector<const Json*>& batches,
                     const std::vector<const Json*>& stocks, const SetUpProducts& setUp,
                     const std::string& branchId) {
    entry["initialized"] = setUp.contains(lenientText(row, "id"));
    entry["stocked_batches"] = stockedBatchesOf(batches, stocks);
    entry["known_box_price"] = textOrNull(knownBoxPriceOf(batches, stocks, branchId));
    const std::optional<StockSettings> settings = settingsOf(row, central, batches);
    // Settings that cannot be read count as true for both members, so the product is shown as
    // having batch numbers and an expiry.
    entry["has_batch_numbers"] = settings ? settings->hasBatchNumbers : true;
    entry["has_expiry"] = settings ? settings->hasExpiry : true;
}

// Both the full build and, through byKey_, the partial one rest on this test: a row of another
// pharmacy or with another status gets no entry and no place.
bool listed(const Json& row, const MainStoreScope& scope) {
    return memberIs(row, "pharmacy_id", scope.pharmacyId()) && memberIs(row, "status", "ACTIVE");
}

// The batches of one product key and their stocks, each batch's stocks after one another in batch order.
class OwnStock {
public:
    // Gathers for one key what buildAll gathers with its maps, so that a recomputed entry comes
    // out as a full build would make it. The first two characters of the key are its prefix:
    // "C:p1" looks for batches of central product p1, "L:p1" for batches of pharmacy product p1.
    OwnStock(const SaleCatalogueSnapshot& snapshot, const std::string& key) {
        const std::string id = key.substr(2);
        if (key.starts_with("C:")) {
            batches_ = snapshot.recordsByMember(kBatches, RowMember::productId, {id});
        } else {
            batches_ = snapshot.recordsByMember(kBatches, RowMember::pharmacyProductId, {id});
            // A batch that names both products belongs to the central key, as in
            // receivingBatchKey, so it must not be counted under the "L:" key too. This runs
            // before any pointer into batches_ is taken, since erasing moves the rows.
            std::erase_if(batches_, [](const Json& batch) { return textMember(batch, "product_id") != nullptr; });
        }
        Texts batchIds;
        for (const Json& batch : batches_) {
            batchPointers_.push_back(&batch);
            if (const std::string* batchId = textMember(batch, "id")) batchIds.push_back(*batchId);
        }
        stocks_ = snapshot.recordsByMember(kStocks, RowMember::batchId, batchIds);
        std::unordered_map<std::string, std::vector<const Json*>> byBatch;
        for (const Json& stock : stocks_) byBatch[*textMember(stock, "manufacturing_batch_id")].push_back(&stock);
        // Walking the batches again puts the stocks in batch order, whatever order the lookup
        // gave. buildAll appends them the same way, and the order shows in stocked_batches and
        // decides ties in knownBoxPriceOf.
        for (const Json& batch : batches_) {
            const std::string* batchId = textMember(batch, "id");
            const auto held = batchId != nullptr ? byBatch.find(*batchId) : byBatch.end();
            if (held == byBatch.end()) continue;
            stockPointers_.insert(stockPointers_.end(), held->second.begin(), held->second.end());
        }
    }

    const std::vector<const Json*>& batches() const noexcept { return batchPointers_; }
    const std::vector<const Json*>& stocks() const noexcept { return stockPointers_; }

private:
    std::vector<Json> batches_;
    std::vector<Json> stocks_;
    // Points into batches_, as stockPointers_ does into stocks_, so the pointers hold no longer
    // than this object, and a copy of it would still point at the rows of the original.
    std::vector<const Json*> batchPointers_;
    std::vector<const Json*> stockPointers_;
};

// The one central row of the product row's product_id, as the whole list finds it: the first of exactly that id.
std::optional<Json> centralOf(const SaleCatalogueSnapshot& snapshot, const Json& row) {
    const std::string* centralId = textMember(row, "product_id");
    if (centralId == nullptr) return std::nullopt;
    for (Json& central : snapshot.recordsByMember(kCentrals, RowMember::id, {*centralId})) {
        if (memberIs(central, "id", *centralId)) return std::move(central);
    }
    return std::nullopt;
}

// Turns each lot price change into one text so that two lists can be compared with a plain !=. The
// stock id stands first, ended by \x1f, because movedKeys cuts it out again; a missing old price
// is written as "-".
Texts priceChangeTexts(const SaleCatalogueSnapshot& snapshot) {
    Texts texts;
    for (const LotPriceChange& change : snapshot.lotPriceChanges()) {
        texts.push_back(change.branchBatchStockId() + '\x1f' + (change.oldPrice() ? change.oldPrice()->toWire() : "-") +
                        '\x1f' + change.newPrice().toWire() + '\x1f' + change.rowVersion().toWire() + '\x1f' +
                        change.appliedAt().text());
    }
    return texts;
}

// The texts in one list and not the other, either way.
Texts changedTexts(Texts before, Texts after) {
    // The difference below needs both sides sorted. A row whose text changed from a to b yields
    // both a and b, so callers see its old and its new state; a text found equally often on both
    // sides drops out.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Texts changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    return changed;
}

// Rows without the member are skipped and repeated ids stay repeated, so the result need not line
// up with the rows.
Texts idsOf(const std::vector<Json>& rows, std::string_view member) {
    Texts ids;
    for (const Json& row : rows) {
        if (const std::string* id = textMember(row, member)) ids.push_back(*id);
    }
    return ids;
}

std::vector<Json> decodedAll(const Texts& texts) {
    std::vector<Json> rows;
    rows.reserve(texts.size());
    for (const std::string& text : texts) rows.push_back(decodedRow(text));
    return rows;
}

// The installed rows of the kind with one of the ids, the Main's own aside.
std::vector<Json> installedWithIds(SqliteConnection& db, std::string_view kind, const Texts& ids) {
    std::vector<Json> rows;
    for (const ReplicaRow& row : storedRowsOf(db, separateCatalogueInstalled(db), kind, RowMember::id, ids)) {
        rows.push_back(decodedRow(row.rawJson));
    }
    return rows;
}

}  // namespace

// The central id wins when a batch names both products. A batch with product_id "p1" gets "C:p1",
// one with just pharmacy_product_id "p1" gets "L:p1", and one with neither gets the bare "L:". The
// prefixes keep equal ids of the two kinds apart.
std::string receivingBatchKey(const Json& batch) {
    if (const std::string* central = textMember(batch, "product_id")) return "C:" + *central;
    const std::string* own = textMember(batch, "pharmacy_product_id");
    return "L:" + (own != nullptr ? *own : std::string());
}

// Must give the same key as receivingBatchKey for the product's batches, or the product loses its
// stock. Several pharmacy rows linked to one central product share a key, which is why a key can
// hold more than one place.
std::string receivingProductKey(const Json& row) {
    if (const std::string* central = textMember(row, "product_id")) return "C:" + *central;
    return "L:" + lenientText(row, "id");
}

// Takes the selling price of the branch's newest priced stock among these batches, else the first
// printed price in batch order, else none. With stocks of 2024-01-05 at 10 and 2024-03-01 at 12,
// the answer is 12, even if a printed price says 15.
std::optional<std::string> knownBoxPriceOf(const std::vector<const Json*>& batches,
                                           const std::vector<const Json*>& stocks, const std::string& branchId) {
    std::set<std::string> batchIds;
    for (const Json* batch : batches) {
        if (const std::string* id = textMember(*batch, "id")) batchIds.insert(*id);
    }
    const Json* newest = nullptr;
    std::string newestAt;
    for (const Json* stock : stocks) {
        const std::string* batch = textMember(*stock, "manufacturing_batch_id");
        if (!memberIs(*stock, "branch_id", branchId) || batch == nullptr || !batchIds.contains(*batch) ||
            textMember(*stock, "box_selling_price") == nullptr) {
            continue;
        }
        const std::string* created = textMember(*stock, "created_at");
        const std::string at = created != nullptr ? *created : std::string();
        // The times are compared as text, which follows real time as long as they share one
        // format. A missing time counts as the oldest, and of two equal times the stock met first
        // stays.
        if (newest == nullptr || at > newestAt) {
            newest = stock;
            newestAt = at;
        }
    }
    if (newest != nullptr) return *textMember(*newest, "box_selling_price");
    for (const Json* batch : batches) {
        if (const std::string* printed = textMember(*batch, "official_printed_price")) return *printed;
    }
    return std::nullopt;
}

// Gives an empty set when there is no display record, or when its member is missing or not an
// array; entries that are not strings are passed over. No unit is then marked as removed.
std::set<std::string> removedUnitIds(SqliteConnection& db, const MainStoreScope& scope) {
    std::set<std::string> removed;
    const std::optional<Json> display = readMainDisplay(db, scope);
    const Json* ids = display ? findMember(*display, "removed_packaging_unit_ids") : nullptr;
    if (ids == nullptr || !ids->is_array()) return removed;
    for (const Json& id : *ids) {
        if (id.is_string()) removed.insert(id.get<std::string>());
    }
    return removed;
}

std::set<std::string> setUpProductIds(SqliteConnection& db, const MainStoreScope& scope) {
    return SetUpProducts(db, scope).all();
}

SetUpProducts::SetUpProducts(SqliteConnection& db, const MainStoreScope& scope)
    : installed_(installedInitializedProducts(db, scope)), here_(ReceivingRecords(db).setUpHereIds()) {}

// A product counts as set up when either source names it. An id that moves from one source to the
// other therefore does not change the answer, which differingFrom relies on.
bool SetUpProducts::contains(const std::string& pharmacyProductId) const {
    return here_.contains(pharmacyProductId) || installed_->contains(pharmacyProductId);
}

// Collects the ids that differ in either source, then keeps those whose overall answer differs. If
// an id was in here_ before and is now in installed_, it becomes a candidate but is dropped again,
// because contains is true on both sides.
std::set<std::string> SetUpProducts::differingFrom(const SetUpProducts& other) const {
    std::set<std::string> candidates;
    std::set_symmetric_difference(here_.begin(), here_.end(), other.here_.begin(), other.here_.end(),
                                  std::inserter(candidates, candidates.end()));
    // Equal installed_ on both sides cannot add a candidate, so the walk over both sets is spared.
    if (installed_ != other.installed_) {
        std::set_symmetric_difference(installed_->begin(), installed_->end(), other.installed_->begin(),
                                      other.installed_->end(), std::inserter(candidates, candidates.end()));
    }
    std::erase_if(candidates, [&](const std::string& id) { return contains(id) == other.contains(id); });
    return candidates;
}

std::set<std::string> SetUpProducts::all() const {
    std::set<std::string> ids = here_;
    ids.insert(installed_->begin(), installed_->end());
    return ids;
}

// The sources are read first, as both the choice of build and the build itself use them. The
// earlier list is needed during construction alone; without one, or when something besides stock
// has changed, all is built anew.
ReceivingCatalogueLists::ReceivingCatalogueLists(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db,
                                                 const MainStoreScope& scope, const ReceivingCatalogueLists* earlier)
    : installed_(InstalledRowsStamp::of(db)),
      priceChanges_(priceChangeTexts(snapshot)),
      setUp_(db, scope),
      removed_(removedUnitIds(db, scope)) {
    for (std::string_view kind : kReadKinds) laidOver_.emplace(std::string(kind), snapshot.laidOverRecords(kind));
    if (earlier != nullptr && sameSourcesBesideStock(*earlier)) {
        rebuildMoved(*earlier, snapshot, db, scope);
    } else {
        buildAll(snapshot, scope);
    }
}

// True when names, codes, centrals, product rows and units must come out as before, so that the
// earlier entries can be reused. Lot price changes and set-up products are not compared here
// because movedKeys follows them to single products. Both lists hold the same kinds, so at() finds
// each one.
bool ReceivingCatalogueLists::sameSourcesBesideStock(const ReceivingCatalogueLists& earlier) const {
    if (installed_ != earlier.installed_ || removed_ != earlier.removed_) return false;
    for (const auto& [kind, texts] : laidOver_) {
        if (kind != kBatches && kind != kStocks && earlier.laidOver_.at(kind) != texts) return false;
    }
    return true;
}

// Names the keys whose stock members may differ from the earlier list. A key too many costs a
// needless recount, while a missed one would leave an old entry standing. It reads byKey_, so
// rebuildMoved must set that first.
std::set<std::string> ReceivingCatalogueLists::movedKeys(const ReceivingCatalogueLists& earlier,
                                                         const SaleCatalogueSnapshot& snapshot,
                                                         SqliteConnection& db) const {
    std::set<std::string> keys;
    const auto changed = [&](std::string_view kind) {
        const std::string name(kind);
        return decodedAll(changedTexts(earlier.laidOver_.at(name), laidOver_.at(name)));
    };
    // A batch laid over or taken off moves its own product and that of the installed batch of its id.
    std::vector<Json> batches = changed(kBatches);
    // The ids are taken before installed rows are appended to the same vector. The installed row
    // matters because it can name another product: if a laid-over batch under "L:a" covers an
    // installed one under "C:b", both keys are moved.
    const Texts batchIds = idsOf(batches, "id");
    for (Json& batch : installedWithIds(db, kBatches, batchIds)) batches.push_back(std::move(batch));
    for (const Json& batch : batches) keys.insert(receivingBatchKey(batch));

    // A stock moves the product of its batch, before and after; so does a changed lot price.
    std::vector<Json> stocks = changed(kStocks);
    Texts stockIds = idsOf(stocks, "id");
    if (earlier.priceChanges_ != priceChanges_) {
        for (const Texts* changes : {&earlier.priceChanges_, &priceChanges_}) {
            // Undoes the joining in priceChangeTexts: the part before the first \x1f is the stock
            // id. Once any change differs, the stocks of all changes on both sides are taken.
            for (const std::string& text : *changes) stockIds.push_back(text.substr(0, text.find('\x1f')));
        }
    }
    for (Json& stock : installedWithIds(db, kStocks, stockIds)) stocks.push_back(std::move(stock));
    // The stocks hold old, new and installed states by now, so a stock that went from one batch to
    // another brings in the batches on both sides.
    const Texts stockBatchIds = idsOf(stocks, "manufacturing_batch_id");
    for (const Json& batch : snapshot.recordsByMember(kBatches, RowMember::id, stockBatchIds)) {
        keys.insert(receivingBatchKey(batch));
    }

    // Set-up ids are those of pharmacy products, not keys, so the places are searched for the rows
    // that carry them.
    const std::set<std::string> setUpChanged = setUp_.differingFrom(earlier.setUp_);
    if (!setUpChanged.empty()) {
        for (const auto& [key, entries] : *byKey_) {
            for (const auto& [index, row] : entries) {
                if (setUpChanged.contains(lenientText(*row, "id"))) keys.insert(key);
            }
        }
    }
    return keys;
}

// Groups batches by key, stocks by batch and centrals by id in one pass each, then makes one entry
// per listed product row. The maps hold pointers into the decoded rows, so the local variables
// owning those rows must outlive the loop.
void ReceivingCatalogueLists::buildAll(const SaleCatalogueSnapshot& snapshot, const MainStoreScope& scope) {
    const auto batchRows = snapshot.decodedRecords(kBatches);
    const auto stockRows = snapshot.decodedRecords(kStocks);
    const auto centralRows = snapshot.decodedRecords(kCentrals);
    std::unordered_map<std::string, std::vector<const Json*>> batchesByKey;
    for (const Json& batch : *batchRows) batchesByKey[receivingBatchKey(batch)].push_back(&batch);
    std::unordered_map<std::string, std::vector<const Json*>> stocksByBatch;
    for (const Json& stock : *stockRows) {
        if (const std::string* batch = textMember(stock, "manufacturing_batch_id")) {
            stocksByBatch[*batch].push_back(&stock);
        }
    }
    std::unordered_map<std::string, const Json*> centralById;
    for (const Json& central : *centralRows) {
        // emplace keeps the first central row of a repeated id, the same one centralOf picks in a
        // partial rebuild.
        if (const std::string* id = textMember(central, "id")) centralById.emplace(*id, &central);
    }
    const auto centralCodes = snapshot.decodedRecords("catalog.product_identifiers");
    const auto pharmacyCodes = snapshot.decodedRecords("catalog.pharmacy_product_identifiers");
    const ProductCodeIndex codes(*centralCodes, scope.pharmacyId(), *pharmacyCodes);
    const ProductNames& names = snapshot.productNames();

    // Static, so that a product without batches can refer to an empty list instead of copying one.
    static const std::vector<const Json*> kNone;
    Places byKey;
    // Kept in a member and not in a local like the other rows, because byKey_ points at these rows
    // for as long as the list is used.
    productRows_ = snapshot.decodedRecords(kProducts);
    std::vector<Json> products;
    products.reserve(productRows_->size());
    for (const Json& row : *productRows_) {
        if (!listed(row, scope)) continue;
        std::string key = receivingProductKey(row);
        const auto group = batchesByKey.find(key);
        const std::vector<const Json*>& batches = group == batchesByKey.end() ? kNone : group->second;
        std::vector<const Json*> stocks;
        for (const Json* batch : batches) {
            const std::string* id = textMember(*batch, "id");
            const auto held = id != nullptr ? stocksByBatch.find(*id) : stocksByBatch.end();
            if (held != stocksByBatch.end()) stocks.insert(stocks.end(), held->second.begin(), held->second.end());
        }
        Json entry = row;
        const std::optional<std::string> english = names.english(row);
        // One listed product without an English name ends the whole build with a StateError; a
        // missing Arabic name just leaves name_ar unset by this step.
        if (!english) throw StateError("Product has no name");
        entry["name"] = *english;
        if (const std::optional<std::string> arabic = names.arabic(row)) entry["name_ar"] = *arabic;
        requireUuidId(lenientText(row, "id"));
        const std::string* centralId = textMember(row, "product_id");
        const auto central = centralId != nullptr ? centralById.find(*centralId) : centralById.end();
        setStockMembers(entry, row, central != centralById.end() ? central->second : nullptr, batches, stocks, setUp_,
                        scope.branchId());
        entry["codes"] = codes.of(row);
        // Must come before the push_back, while the size is still the index the entry is about to
        // get. Rows that are not listed take no index: if the second of three rows is skipped, the
        // third gets index 1. The key is moved away here, after its last use.
        byKey[std::move(key)].emplace_back(products.size(), &row);
        products.push_back(std::move(entry));
    }
    products_ = std::move(products);
    byKey_ = std::make_shared<const Places>(std::move(byKey));

    const auto catalogueUnits = snapshot.decodedRecords(kUnits);
    std::vector<Json> units;
    units.reserve(catalogueUnits->size());
    // Each unit is copied so that the snapshot's row stays as it is. A removed unit remains in the
    // list with "removed" set to true; the others get no such member.
    for (Json unit : *catalogueUnits) {
        const std::string* id = textMember(unit, "id");
        if (id != nullptr && removed_.contains(*id)) unit["removed"] = true;
        units.push_back(std::move(unit));
    }
    units_ = std::move(units);
}

// Takes over the earlier list and rewrites the stock members of moved products in place. Names,
// codes and units need no new look, since sameSourcesBesideStock has held, and the set of listed
// products and their indexes is the same for that reason.
void ReceivingCatalogueLists::rebuildMoved(const ReceivingCatalogueLists& earlier,
                                           const SaleCatalogueSnapshot& snapshot, SqliteConnection& db,
                                           const MainStoreScope& scope) {
    productRows_ = earlier.productRows_;
    byKey_ = earlier.byKey_;
    units_ = earlier.units_;
    products_ = earlier.products_;
    const std::set<std::string> keys = movedKeys(earlier, snapshot, db);
    for (const std::string& key : keys) {
        const auto group = byKey_->find(key);
        // A moved batch may belong to a product that is not listed, such as an inactive one, so a
        // key without places is normal.
        if (group == byKey_->end()) continue;
        // Read once per key, as the products sharing it have the same batches and stocks; the
        // central row is looked up for each product row.
        const OwnStock stock(snapshot, key);
        for (const auto& [index, row] : group->second) {
            const std::optional<Json> central = centralOf(snapshot, *row);
            // Only the part of the list holding the product is copied.
            setStockMembers(products_.edit(index), *row, central ? &*central : nullptr, stock.batches(), stock.stocks(),
                            setUp_, scope.branchId());
        }
    }
}

}  // namespace tovera
