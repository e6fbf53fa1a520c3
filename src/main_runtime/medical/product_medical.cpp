/*
 * Builds one product's medical card from the catalogue first and the medical store second. Only a
 * central product with a usable name goes on to the store. Without one, a product of the
 * pharmacy's own gives a card of catalogue text alone, and failing that UnknownMedicalProduct is
 * thrown. The helpers turn the usage type, ingredients and effects of a MedicalProduct into card
 * entries, leaving out those whose English name is blank.
 */
#include "main_runtime/medical/product_medical.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "main_runtime/medical/medical_store.h"
#include "main_runtime/medical/medical_text.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

std::optional<Json> firstRecord(const std::vector<Json>& records, const std::function<bool(const Json&)>& wanted) {
    const auto found = std::find_if(records.begin(), records.end(), wanted);
    return found == records.end() ? std::nullopt : std::optional<Json>(*found);
}

std::optional<ProductMedical> ownProductCard(const SaleCatalogueSnapshot& snapshot, const std::string& id) {
    // A row counts as the pharmacy's own only when it has PHARMACY scope and no link to a central
    // product. Requiring a non-blank local_name here is what allows countedText to be dereferenced
    // below without another test.
    const std::optional<Json> own =
        firstRecord(snapshot.recordsById("catalog.pharmacy_products", {id}), [&](const Json& record) {
            const std::string* pharmacy = textMember(record, "pharmacy_id");
            const std::string* scope = textMember(record, "catalog_scope");
            return pharmacy && *pharmacy == snapshot.scope().pharmacyId() && scope && *scope == "PHARMACY" &&
                   isAbsentOrNull(record, "product_id") && countedText(record, "local_name").has_value();
        });
    if (!own) return std::nullopt;
    const std::optional<std::string> english = snapshot.productNames().english(*own);
    return ProductMedical(id, english ? *english : *countedText(*own, "local_name"),
                          countedText(*own, "local_description"), {.nameAr = snapshot.productNames().arabic(*own)});
}

std::optional<AlternativeUsageType> usageTypeOf(const MedicalStore& store, const MedicalProduct& product) {
    if (!product.usageTypeCode()) return std::nullopt;
    // A matching type with a blank English name does not end the loop, so the card shows no usage
    // type unless another row with the same code has a name.
    for (const MedicalUsageType& type : store.usageTypes()) {
        if (type.code() != *product.usageTypeCode()) continue;
        if (const std::optional<std::string> english = countedText(type.nameEn())) {
            return AlternativeUsageType(*english, countedText(type.nameAr()));
        }
    }
    return std::nullopt;
}

std::vector<ProductMedicalIngredient> ingredientsOf(const MedicalStore& store, const MedicalProduct& product) {
    std::vector<std::string> ids;
    for (const MedicalProductIngredient& entry : product.ingredients()) ids.push_back(entry.ingredientId());
    const MedicalRowsById<MedicalIngredient> found = store.ingredients(ids);
    std::vector<ProductMedicalIngredient> card;
    // Loops over the product's entries, not the rows found, because the strength belongs to the
    // entry and the product's order is to be kept. Entries A 500 mg, B, A 65 mg, where B has no
    // live row, give two lines for A with their own strengths.
    for (const MedicalProductIngredient& entry : product.ingredients()) {
        const MedicalIngredient* ingredient = findMedicalRow(found, entry.ingredientId());
        if (!ingredient) continue;
        const std::optional<std::string> english = countedText(ingredient->nameEn());
        if (!english) continue;
        card.emplace_back(*english, countedText(ingredient->nameAr()), countedText(entry.strengthText()),
                          countedText(ingredient->sideEffectsEn()), countedText(ingredient->sideEffectsAr()));
    }
    return card;
}

std::vector<AlternativeEffect> effectsOf(const MedicalStore& store, const MedicalProduct& product) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    // Repeats are dropped before the read, keeping first places: E2, E1, E2 becomes E2, E1.
    // Without this a repeated effect could appear twice on the card.
    for (const std::string& id : product.effectIds()) {
        if (seen.insert(id).second) ids.push_back(id);
    }
    std::vector<MedicalEffect> effects;
    for (auto& [id, effect] : store.effects(ids)) effects.push_back(effect);
    // Sorting makes the card independent of the order of the ids. Equal names fall back to the
    // effect id, so two effects with the same name, E2 and E1, come out as E1, E2. The names
    // compared are the untrimmed ones.
    std::sort(effects.begin(), effects.end(), [](const MedicalEffect& left, const MedicalEffect& right) {
        if (const int c = compareUtf16(left.nameEn(), right.nameEn())) return c < 0;
        return compareUtf16(left.effectId(), right.effectId()) < 0;
    });
    std::vector<AlternativeEffect> card;
    for (const MedicalEffect& effect : effects) {
        if (const std::optional<std::string> english = countedText(effect.nameEn())) {
            card.emplace_back(*english, countedText(effect.nameAr()));
        }
    }
    return card;
}

}  // namespace

ProductMedical findProductMedical(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                  const std::string& productId) {
    const std::string id = lowerAscii(productId);
    // A central record without a usable canonical_name is treated as not found, so the dereference
    // of that name further down has a value.
    const std::optional<Json> central = firstRecord(snapshot.recordsById("catalog.central_products", {id}),
                                                    [](const Json& record) { return countedText(record, "canonical_name").has_value(); });
    if (!central) {
        // The own card is returned before the store is opened, so it carries no NOT_DOWNLOADED
        // reason even when the medical data is missing.
        if (std::optional<ProductMedical> own = ownProductCard(snapshot, id)) return std::move(*own);
        throw UnknownMedicalProduct();
    }
    const std::optional<std::string> english = snapshot.productNames().englishOf(id, std::nullopt);
    const std::string nameEn = english ? *english : *countedText(*central, "canonical_name");
    std::optional<std::string> nameAr = snapshot.productNames().arabicOf(id, std::nullopt);
    const std::optional<std::string> centralDescription = countedText(*central, "description");

    const MedicalStore store(transaction);
    // Asked before the product is looked up, to tell missing data from a product the data does not
    // know. The first gives the NOT_DOWNLOADED reason, the second a card with catalogue text and
    // no reason.
    if (!store.holds()) return ProductMedical(id, nameEn, centralDescription, {.reason = "NOT_DOWNLOADED"});
    const std::optional<MedicalProduct> medical = store.product(id);
    if (!medical) return ProductMedical(id, nameEn, centralDescription, {.nameAr = nameAr});

    // The medical data only fills gaps: the catalogue's Arabic name and the central description
    // win when present. The Arabic description has no catalogue source here.
    if (!nameAr) nameAr = countedText(medical->nameAr());
    return ProductMedical(id, nameEn, centralDescription ? centralDescription : countedText(medical->descriptionEn()),
                          {.nameAr = nameAr,
                           .usageType = usageTypeOf(store, *medical),
                           .ingredients = ingredientsOf(store, *medical),
                           .effects = effectsOf(store, *medical),
                           .descriptionAr = countedText(medical->descriptionAr())});
}

}  // namespace tovera
