/*
 * Finds medicines that this branch can sell today in place of an asked product, grouped by how
 * they match it medically. findAlternatives takes the asked product's medical data, collects the
 * products that share some of it, and narrows them by catalogue record, sellable unit and stock on
 * offer. What remains is ranked by rankAlternatives and turned into cards with quantity, price,
 * storage place and sell choices. MedicalNames is shared by ranking and cards and must be loaded
 * before either uses a product. Trouble with a single unit or stock usually costs just that
 * record, not the whole answer.
 */
#include "main_runtime/medical/alternatives.h"

#include <algorithm>
#include <map>
#include <set>

#include "main_runtime/data/main_display.h"
#include "main_runtime/medical/alternatives_rank.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/medical/medical_text.h"
#include "main_runtime/sales/counter_stock.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "alternatives";

using UsageTypes = std::map<std::string, MedicalUsageType>;

// The comparison is exact, including letter case, and a record without such a text member does not
// match.
bool isText(const Json& record, std::string_view key, std::string_view value) {
    const std::string* text = textMember(record, key);
    return text && *text == value;
}

// A unit, batch or other record of the central catalogue, not of one pharmacy.
bool isCentral(const Json& record) {
    return isAbsentOrNull(record, "pharmacy_product_id") && isAbsentOrNull(record, "local_pharmacy_id");
}

// Throws on a missing or malformed id, so a caller that wants to skip just the one record has to
// catch it.
std::string uuidText(const Json& record) {
    const std::string* id = textMember(record, "id");
    if (!id || !isUuidText(*id)) throw FormatException("Expected UUID id");
    return *id;
}

// One packaging of a product, with its size relative to the base unit.
struct Unit {
    std::string id;
    std::string unitCode;
    std::string displayName;
    BigInteger baseUnitFactor;
    bool isBaseUnit = false;
    bool isSellable = false;

    // Turns a malformed record into none instead of throwing, so one bad unit does not take the
    // product's other units with it.
    static std::optional<Unit> read(const Json& record) {
        try {
            Unit unit{uuidText(record), stringField(record, "unit_code"), {}, {}, false, false};
            // The factor is kept as the integer units of a Quantity, so sizes compare exactly.
            // Zero and negative factors are refused.
            unit.baseUnitFactor = Quantity(stringField(record, "base_unit_factor")).units();
            if (isBlank(unit.unitCode) || unit.baseUnitFactor <= 0) return std::nullopt;
            unit.displayName = optionalNonBlankText(record, "display_name").value_or(unit.unitCode);
            // Only a JSON boolean true counts. A missing flag, the text "true" or the number 1
            // leaves the unit neither base nor sellable.
            const auto literallyTrue = [&](std::string_view key) {
                const Json* value = findMember(record, key);
                return value && value->is_boolean() && value->get<bool>();
            };
            unit.isBaseUnit = literallyTrue("is_base_unit");
            unit.isSellable = literallyTrue("is_sellable");
            return unit;
        } catch (const FormatException&) {
            return std::nullopt;
        }
    }

    // Factors 1, 100 and 10 sort as 100, 10, 1. Code and then id break ties so the order does not
    // depend on how the records arrived. findAlternatives relies on the smallest unit being last.
    static bool largestFirst(const Unit& left, const Unit& right) {
        if (left.baseUnitFactor != right.baseUnitFactor) return left.baseUnitFactor > right.baseUnitFactor;
        if (const int c = compareUtf16(left.unitCode, right.unitCode)) return c < 0;
        return compareUtf16(lowerAscii(left.id), lowerAscii(right.id)) < 0;
    }
};

// The stock's box price as Money text with four decimals; none when absent, malformed or negative.
std::optional<std::string> price4(const Json& stock) {
    const std::string* text = textMember(stock, "box_selling_price");
    if (!text) return std::nullopt;
    try {
        const Money price(*text);
        // A price of zero passes; only a negative one is treated as no price.
        if (price.units() < 0) return std::nullopt;
        return price.toWire();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// Medical names fetched in batches, each id asked of the store once per call.
class MedicalNames {
public:
    // Keeps a reference to the store, which must outlive this object.
    explicit MedicalNames(const MedicalStore& store) : store_(store) {}

    // Can be called again with more products: ids asked for earlier, including those the store did
    // not know, are not asked again. Null entries are skipped, so a product without a medical row
    // can be passed as it is.
    void load(const std::vector<const MedicalProduct*>& products) {
        std::vector<std::string> ingredientIds;
        std::vector<std::string> effectIds;
        for (const MedicalProduct* product : products) {
            if (!product) continue;
            for (const MedicalProductIngredient& entry : product->ingredients()) {
                // The "i:" and "e:" prefixes let one set track both kinds without an ingredient id
                // hiding an equal effect id.
                if (requested_.insert("i:" + entry.ingredientId()).second) ingredientIds.push_back(entry.ingredientId());
            }
            for (const std::string& id : product->effectIds()) {
                if (requested_.insert("e:" + id).second) effectIds.push_back(id);
            }
        }
        if (!ingredientIds.empty()) {
            for (auto& [id, ingredient] : store_.ingredients(ingredientIds)) ingredients_.emplace(id, ingredient);
        }
        if (!effectIds.empty()) {
            for (auto& [id, effect] : store_.effects(effectIds)) effects_.emplace(id, effect);
        }
    }

    // Builds the display card from names already loaded. A usage type, ingredient or effect whose
    // name is not known is left off, and a null product gives a card with names only.
    AlternativeProduct card(const std::string& productId, const std::string& nameEn, const MedicalProduct* product,
                            const UsageTypes& usageTypes, const std::optional<std::string>& nameAr) const {
        std::optional<AlternativeUsageType> usageType;
        std::vector<AlternativeIngredient> ingredients;
        std::vector<AlternativeEffect> effects;
        std::optional<std::string> arabic = nameAr;
        if (product) {
            if (product->usageTypeCode()) {
                if (const auto type = usageTypes.find(*product->usageTypeCode()); type != usageTypes.end()) {
                    usageType = AlternativeUsageType(type->second.nameEn(), type->second.nameAr());
                }
            }
            // The caller's Arabic name wins over the medical one. A blank name from the caller
            // also blocks this fallback and is then cleared below, leaving no Arabic name.
            if (!arabic) arabic = product->nameAr();
            for (const MedicalProductIngredient& entry : product->ingredients()) {
                if (const auto found = ingredients_.find(entry.ingredientId()); found != ingredients_.end()) {
                    ingredients.emplace_back(found->second.nameEn(), found->second.nameAr(), entry.strengthText());
                }
            }
            std::vector<const MedicalEffect*> known;
            // knownEffects returns only ids present in effects_, so at cannot throw here.
            for (const std::string& id : knownEffects(*product)) known.push_back(&effects_.at(id));
            // Ordering by English name and then id makes the card independent of the order in
            // which the product lists its effects.
            std::sort(known.begin(), known.end(), [](const MedicalEffect* left, const MedicalEffect* right) {
                if (const int c = compareUtf16(left->nameEn(), right->nameEn())) return c < 0;
                return compareUtf16(left->effectId(), right->effectId()) < 0;
            });
            for (const MedicalEffect* effect : known) effects.emplace_back(effect->nameEn(), effect->nameAr());
        }
        if (arabic && isBlank(*arabic)) arabic.reset();
        return AlternativeProduct(productId, nameEn, arabic, std::move(usageType), std::move(ingredients),
                                  std::move(effects));
    }

    // Gives the ranking the same loaded ingredients and effects that card shows. A product that
    // load has not seen would therefore look as if it shared nothing. The asked product needs no
    // name or price here, hence the defaults.
    CandidateProduct rankInput(const std::string& key, const MedicalProduct* product, std::string nameEn = "",
                               std::optional<std::string> price = std::nullopt) const {
        CandidateProduct input;
        input.key = key;
        input.nameEn = std::move(nameEn);
        input.price = std::move(price);
        if (!product) return input;
        input.usageType = product->usageTypeCode();
        for (const MedicalProductIngredient& entry : product->ingredients()) {
            if (ingredients_.contains(entry.ingredientId())) {
                input.ingredients.push_back(RankIngredient{entry.ingredientId(), entry.concentrationKey()});
            }
        }
        input.effectIds = knownEffects(*product);
        return input;
    }

private:
    // The product's effects without repeats that the store knows.
    std::vector<std::string> knownEffects(const MedicalProduct& product) const {
        // Keeps the order of first appearance: effects A, B, A with B unknown to the store give
        // just A.
        std::vector<std::string> ids;
        for (const std::string& id : product.effectIds()) {
            if (effects_.contains(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        return ids;
    }

    const MedicalStore& store_;
    std::map<std::string, MedicalIngredient> ingredients_;
    std::map<std::string, MedicalEffect> effects_;
    std::set<std::string> requested_;
};

// The keys come out ascending and without repeats, since they come from a map.
template <typename Value>
std::vector<std::string> keysOf(const std::map<std::string, Value>& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

// The records of the kind by id compared exactly as stored, a later record of an id replacing an earlier one.
std::map<std::string, Json> recordsByExactId(const SaleCatalogueSnapshot& snapshot, std::string_view kind,
                                             const std::vector<std::string>& ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    std::map<std::string, Json> byId;
    for (Json& record : snapshot.recordsById(kind, ids)) {
        const std::string* id = textMember(record, "id");
        if (id && wanted.contains(*id)) byId.insert_or_assign(*id, std::move(record));
    }
    return byId;
}

// A candidate that can be sold here today, with its stocks in sell order.
struct Offered {
    std::string centralId;
    std::string pharmacyProductId;
    // Points into the rows returned by productsSharing, which must stay alive as long as this item
    // is used.
    const MedicalProduct* medical;
    std::vector<Unit> units;
    // Each offer kept here has a first lot and a positive available amount; the sort in
    // findAlternatives dereferences that lot without a further check.
    std::vector<std::pair<Json, StockOffer>> stocks;
};

// The price of the stock holding the most recently received lot.
std::optional<std::string> askedPrice(CounterStock& counterStock, const std::vector<Json>& stocks) {
    const Json* newestStock = nullptr;
    std::optional<FefoLot> newest;
    for (const Json& stock : stocks) {
        // Each stock has its own try, so one that throws is logged and the search goes on with the
        // next.
        try {
            for (const FefoLot& lot : counterStock.lots(uuidText(stock))) {
                // The first lot seen always wins because there is nothing to compare it with. Lots
                // received at the same moment are decided by the greater lower-cased id, so the
                // result does not depend on the order of the stocks.
                const int c = newest ? lot.receivedAt().compareTo(newest->receivedAt()) : 1;
                if (c > 0 || (c == 0 && compareUtf16(lowerAscii(lot.lotId()), lowerAscii(newest->lotId())) > 0)) {
                    newest = lot;
                    newestStock = &stock;
                }
            }
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
        }
    }
    // If that stock has no usable price the answer is none; the next newest stock is not tried.
    return newestStock ? price4(*newestStock) : std::nullopt;
}

}  // namespace

AlternativesAnswer findAlternatives(const StorageTransaction& transaction, const MainSaleLots& saleLots,
                                    const SaleCatalogueSnapshot& snapshot, const std::string& today,
                                    const std::string& askedId) {
    const MainStoreScope& scope = snapshot.scope();
    std::map<std::string, Json> centralById = recordsByExactId(snapshot, "catalog.central_products", {askedId});
    const auto asked = centralById.find(askedId);
    // The only refusal by exception for the product itself: it must be in the central catalogue
    // under exactly this id and have a usable canonical name.
    if (asked == centralById.end() || !countedText(asked->second, "canonical_name")) throw UnknownAlternativesProduct();
    const ProductNames& productNames = snapshot.productNames();
    // The argument of value_or is evaluated even when productNames has a name, so the id must
    // already be in centralById. Candidates can be named only after their records are merged in
    // below.
    const auto englishName = [&](const std::string& id) {
        return productNames.englishOf(id, std::nullopt).value_or(stringField(centralById.at(id), "canonical_name"));
    };
    const std::string askedName = englishName(askedId);
    const std::optional<std::string> askedArabic = productNames.arabicOf(askedId, std::nullopt);

    const MedicalStore store(transaction);
    // Without medical data on this Main the answer still carries the asked product's names, with a
    // code that sets this case apart from a product that has no medical data.
    if (!store.holds()) {
        return AlternativesAnswer(AlternativeProduct(askedId, askedName, askedArabic, std::nullopt, {}, {}), {},
                                  "NOT_DOWNLOADED");
    }
    const std::optional<MedicalProduct> askedMedical = store.product(askedId);
    UsageTypes usageTypes;
    for (const MedicalUsageType& type : store.usageTypes()) usageTypes.insert_or_assign(type.code(), type);
    MedicalNames names(store);
    // Null when the store has no row for the product; load, card and rankInput all accept that.
    const MedicalProduct* askedRow = askedMedical ? &*askedMedical : nullptr;
    names.load({askedRow});
    const AlternativeProduct askedCard = names.card(askedId, askedName, askedRow, usageTypes, askedArabic);
    const CandidateProduct askedInput = names.rankInput(askedId, askedRow);
    // This check has to come before the search below, which dereferences the usage type.
    if (!hasMedicalData(askedInput)) return AlternativesAnswer(askedCard, {}, "NO_MEDICAL_DATA");

    std::vector<std::string> askedIngredients;
    for (const RankIngredient& ingredient : askedInput.ingredients) askedIngredients.push_back(ingredient.ingredientId);
    const MedicalRowsById<MedicalProduct> sharing =
        store.productsSharing(*askedInput.usageType, askedIngredients, askedInput.effectIds);
    // The values point into sharing, so it must not change or go away while candidates or the
    // offered items are in use. The asked product is dropped because it shares everything with
    // itself.
    std::map<std::string, const MedicalProduct*> candidates;
    for (const auto& [id, product] : sharing) {
        if (id != askedId) candidates.emplace(id, &product);
    }
    const std::vector<std::string> candidateIds = keysOf(candidates);

    std::map<std::string, std::vector<Json>> copiesOf;
    // Collects this pharmacy's own copies of the candidates. A candidate without a copy gets no
    // entry and so drops out here.
    for (Json& record : snapshot.recordsByMember("catalog.pharmacy_products", RowMember::productId, candidateIds)) {
        const std::string* product = textMember(record, "product_id");
        if (product && candidates.contains(*product) && isText(record, "pharmacy_id", scope.pharmacyId()) &&
            isText(record, "catalog_scope", "CENTRAL")) {
            copiesOf[*product].push_back(std::move(record));
        }
    }
    // merge keeps entries that are already there, so the asked product's record stays while the
    // candidates' records are added.
    centralById.merge(recordsByExactId(snapshot, "catalog.central_products", keysOf(copiesOf)));
    std::map<std::string, std::string> qualifying;
    for (const auto& [id, copies] : copiesOf) {
        const auto central = centralById.find(id);
        // A product needs exactly one copy in this pharmacy; with two it would be unclear which
        // one to sell, so it is left out. Both the copy and the central record must be active, and
        // the central one a medicine with a usable name.
        if (copies.size() != 1 || !isText(copies[0], "status", "ACTIVE") || !textMember(copies[0], "id") ||
            central == centralById.end() || !isText(central->second, "status", "ACTIVE") ||
            !isText(central->second, "category", "MEDICINE") || !countedText(central->second, "canonical_name")) {
            continue;
        }
        // Maps the central product id to the pharmacy's own product id, which the initialized
        // check and the storage places need.
        qualifying.emplace(id, *textMember(copies[0], "id"));
    }
    const std::vector<std::string> qualifyingIds = keysOf(qualifying);

    std::map<std::string, std::vector<Unit>> unitsOf;
    for (const Json& record : snapshot.recordsByMember("catalog.packaging_units", RowMember::productId, qualifyingIds)) {
        const std::string* product = textMember(record, "product_id");
        if (!product || !qualifying.contains(*product) || !isCentral(record)) continue;
        if (std::optional<Unit> unit = Unit::read(record)) unitsOf[*product].push_back(std::move(*unit));
    }
    for (auto& [id, units] : unitsOf) std::sort(units.begin(), units.end(), Unit::largestFirst);

    std::vector<std::string> batchProducts = qualifyingIds;
    // The asked product is not offered, but its batches and stocks are needed to find its price
    // for the ranking.
    batchProducts.push_back(askedId);
    std::map<std::string, std::string> productOfBatch;
    for (const Json& record : snapshot.recordsByMember("catalog.manufacturing_batches", RowMember::productId, batchProducts)) {
        const std::string* product = textMember(record, "product_id");
        const std::string* id = textMember(record, "id");
        if (id && product && (qualifying.contains(*product) || *product == askedId) && isCentral(record)) {
            productOfBatch.insert_or_assign(*id, *product);
        }
    }
    std::map<std::string, std::vector<Json>> stocksOf;
    std::vector<std::string> stockIds;
    // Stocks name a batch and not a product, so productOfBatch leads back to the product. Stocks
    // of other pharmacies or branches are skipped.
    for (Json& record :
         snapshot.recordsByMember("inventory.branch_batch_stocks", RowMember::batchId, keysOf(productOfBatch))) {
        const std::string* batch = textMember(record, "manufacturing_batch_id");
        if (!batch || !isText(record, "pharmacy_id", scope.pharmacyId()) || !isText(record, "branch_id", scope.branchId())) {
            continue;
        }
        if (const auto product = productOfBatch.find(*batch); product != productOfBatch.end()) {
            if (const std::string* id = textMember(record, "id")) stockIds.push_back(*id);
            stocksOf[product->second].push_back(std::move(record));
        }
    }

    // Gets all the stock ids gathered above, the asked product's included, because askedPrice uses
    // the same object later.
    CounterStock counterStock(transaction, saleLots, today, std::move(stockIds));
    std::vector<Offered> offered;
    for (const auto& [id, pharmacyProductId] : qualifying) {
        const std::vector<Unit>& units = unitsOf[id];
        // A product without any readable unit has an empty list, for which none_of is true, so it
        // is skipped as well.
        if (std::none_of(units.begin(), units.end(), [](const Unit& unit) { return unit.isSellable; })) continue;
        bool initialized = false;
        // A failure here skips this product only, while a failure in the stock loop below skips
        // only that stock.
        try {
            initialized = snapshot.initialized(pharmacyProductId);
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
            continue;
        }
        Offered item{id, pharmacyProductId, candidates.at(id), units, {}};
        for (const Json& stock : stocksOf[id]) {
            try {
                std::optional<StockOffer> offer = counterStock.offer(stock, initialized);
                // Stock with nothing available or without a first lot cannot be sold, and a
                // product left with no such stock is not offered at all.
                if (offer && offer->available > 0 && offer->first) item.stocks.emplace_back(stock, std::move(*offer));
            } catch (const std::exception& error) {
                logFailure(kLogTag, error);
            }
        }
        if (item.stocks.empty()) continue;
        // Puts the stock whose first lot should be sold soonest in front. That front stock also
        // supplies the price used for the ranking and shown on the item.
        std::stable_sort(item.stocks.begin(), item.stocks.end(), [](const auto& left, const auto& right) {
            return Fefo::sellOrder(*left.second.first, *right.second.first) < 0;
        });
        offered.push_back(std::move(item));
    }

    std::vector<const MedicalProduct*> offeredRows;
    std::vector<std::string> offeredIds;
    for (const Offered& item : offered) {
        offeredRows.push_back(item.medical);
        offeredIds.push_back(item.centralId);
    }
    // Names are fetched only for products that passed every filter, and this must happen before
    // rankInput, which ignores ingredients and effects that are not loaded.
    names.load(offeredRows);
    productNames.readCentralNames(offeredIds);
    const AskedProduct rankAsked{askedId, askedInput.usageType, askedInput.ingredients, askedInput.effectIds,
                                 askedPrice(counterStock, stocksOf[askedId])};
    std::vector<CandidateProduct> rankCandidates;
    // Holds pointers to elements of offered, so nothing may be added to that vector from here on.
    std::map<std::string, const Offered*> offeredById;
    for (const Offered& item : offered) {
        rankCandidates.push_back(
            names.rankInput(item.centralId, item.medical, englishName(item.centralId), price4(item.stocks.front().first)));
        offeredById.emplace(item.centralId, &item);
    }
    const RankedAlternatives ranked = rankAlternatives(rankAsked, rankCandidates);
    const std::map<std::string, std::string> places = storagePlacesOf(readMainDisplay(transaction.connection(), scope));

    std::vector<AlternativeGroup> groups;
    for (const RankedGroup& group : ranked.groups) {
        std::vector<AlternativeItem> items;
        for (const std::string& id : group.productIds) {
            // Relies on the ranking returning only keys it was given; an unknown id would make at
            // throw.
            const Offered& item = *offeredById.at(id);
            const auto base = std::find_if(item.units.begin(), item.units.end(), [](const Unit& unit) { return unit.isBaseUnit; });
            // Without a unit marked as base, the last one in the sorted list, the smallest, names
            // the quantity. The list cannot be empty, since the product has a sellable unit.
            const std::string& unit = base != item.units.end() ? base->displayName : item.units.back().displayName;
            BigInteger available = 0;
            std::vector<AlternativeSell> sell;
            for (const auto& [stock, offer] : item.stocks) {
                // Sums the stocks in whole quanta and converts once at the end, so stocks of 3 and
                // 5 quanta are shown as the Quantity of 8.
                available += offer.available;
                const std::string stockId = uuidText(stock);
                for (const Unit& packaging : item.units) {
                    // Each stock is paired with each sellable unit, stocks in sell order and units
                    // largest first. Two stocks with a sellable box and strip give four choices,
                    // starting with the box of the first stock.
                    if (packaging.isSellable) sell.emplace_back(stockId, packaging.id);
                }
            }
            // Places are looked up by the pharmacy's own product id, not the central id that the
            // groups use.
            const auto place = places.find(item.pharmacyProductId);
            items.emplace_back(names.card(id, englishName(id), item.medical, usageTypes, productNames.arabicOf(id, std::nullopt)),
                               quantityFromQuanta(available).toWire(), unit, price4(item.stocks.front().first),
                               place == places.end() ? std::nullopt : std::optional<std::string>(place->second),
                               std::move(sell));
        }
        groups.emplace_back(group.key, std::move(items));
    }
    return AlternativesAnswer(askedCard, std::move(groups));
}

}  // namespace tovera
