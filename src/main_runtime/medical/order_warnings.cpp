/*
 * Turns an order's stock ids into interaction warnings in three stages. Stock rows of the scope's
 * branch lead to batches, products and then medicines, through maps keyed by lower-cased ids. The
 * medical store then supplies the ingredients, effects and usage types of those medicines. Last,
 * checkInteractions judges them and each warning is given the ingredients of its two sides. Every
 * stage reads by ids the one before it found, so their order is fixed.
 */
#include "main_runtime/medical/order_warnings.h"

#include <algorithm>
#include <map>

#include "protocol/medical/interaction_check.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/medical/medical_text.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// Lower-case id to the text of the member, for the records whose member is text.
std::map<std::string, std::string> linksOf(const std::vector<Json>& records, std::string_view member) {
    std::map<std::string, std::string> links;
    for (const Json& record : records) {
        const std::string* id = textMember(record, "id");
        const std::string* target = textMember(record, member);
        // Records lacking either text are left out, which later ends the chain for that stock.
        // When two ids differ only in case, emplace keeps the first record.
        if (id && target) links.emplace(lowerAscii(*id), *target);
    }
    return links;
}

std::vector<std::string> textsOf(const std::map<std::string, std::string>& links) {
    std::vector<std::string> texts;
    for (const auto& [id, text] : links) texts.push_back(text);
    return texts;
}

// Keeps the id as stored, because the key under which it sits in medicineById is lower-cased.
struct Medicine {
    std::string id;
    std::string nameEn;
};

// The warning's ingredient names that the product holds, both names alike.
std::vector<WarningName> productSide(const InteractionWarning& warning, const std::vector<CheckIngredient>& ingredients) {
    std::vector<WarningName> side;
    for (const WarningName& name : warning.ingredients()) {
        // The match goes by name, not id: an ingredient with the same English name but another
        // Arabic name does not count. The result follows the warning's order, not the product's.
        const bool held = std::any_of(ingredients.begin(), ingredients.end(), [&](const CheckIngredient& ingredient) {
            return ingredient.nameEn == name.nameEn() && ingredient.nameAr == name.nameAr();
        });
        if (held) side.push_back(name);
    }
    return side;
}

}  // namespace

OrderWarnings orderWarnings(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot, bool enabled,
                            const std::vector<std::string>& stockIds) {
    if (!enabled) return {};
    const MainStoreScope& scope = snapshot.scope();
    std::vector<Json> stocks = snapshot.recordsById("inventory.branch_batch_stocks", stockIds);
    // A stock outside the scope, or without either id, is dropped here, so its id finds no batch
    // below and adds no medicine.
    std::erase_if(stocks, [&](const Json& stock) {
        const std::string* pharmacy = textMember(stock, "pharmacy_id");
        const std::string* branch = textMember(stock, "branch_id");
        return !pharmacy || *pharmacy != scope.pharmacyId() || !branch || *branch != scope.branchId();
    });
    const std::map<std::string, std::string> batchOfStock = linksOf(stocks, "manufacturing_batch_id");
    const std::map<std::string, std::string> productOfBatch =
        linksOf(snapshot.recordsById("catalog.manufacturing_batches", textsOf(batchOfStock)), "product_id");

    std::map<std::string, Medicine> medicineById;
    for (const Json& record : snapshot.recordsById("catalog.central_products", textsOf(productOfBatch))) {
        const std::string* id = textMember(record, "id");
        const std::string* category = textMember(record, "category");
        if (!id || !category || *category != "MEDICINE") continue;
        // The catalogue's display name comes first and canonical_name stands in when it is missing
        // or blank. With neither, the name is empty, but the medicine is still checked.
        std::optional<std::string> english = snapshot.productNames().englishOf(*id, std::nullopt);
        if (!english || isBlank(*english)) english = textOrNone(record, "canonical_name");
        medicineById.emplace(lowerAscii(*id), Medicine{*id, english.value_or("")});
    }

    std::vector<const Medicine*> medicines;
    // Walks stockIds instead of the maps so that medicines keep the order's sequence. If stocks S1
    // and S3 lead to product P and S2 to Q, the result is P, Q. Duplicates are found by address,
    // which works because each product has one node in medicineById; that map must stay unchanged
    // while these pointers are in use.
    for (const std::string& stockId : stockIds) {
        const auto batch = batchOfStock.find(lowerAscii(stockId));
        if (batch == batchOfStock.end()) continue;
        const auto product = productOfBatch.find(lowerAscii(batch->second));
        if (product == productOfBatch.end()) continue;
        const auto medicine = medicineById.find(lowerAscii(product->second));
        if (medicine == medicineById.end()) continue;
        if (std::find(medicines.begin(), medicines.end(), &medicine->second) == medicines.end()) {
            medicines.push_back(&medicine->second);
        }
    }
    // Returning before the store is opened means an order without medicines never asks for medical
    // data.
    if (medicines.empty()) return {};

    const MedicalStore store(transaction);
    const std::map<std::string, std::string> versions = store.partVersions();
    // All parts in kMedicalParts are required, which is stricter than MedicalStore::holds with its
    // four base parts. This test precedes the count below, so an order with a single medicine
    // still reports needMedicalData when a part is missing.
    const bool complete = std::all_of(std::begin(kMedicalParts), std::end(kMedicalParts),
                                      [&](std::string_view part) { return versions.contains(std::string(part)); });
    if (!complete) return OrderWarnings{.warnings = {}, .needMedicalData = true};
    // A warning is between two products, so one medicine alone has nothing to be checked against.
    if (medicines.size() < 2) return {};

    std::vector<std::string> medicineIds;
    for (const Medicine* medicine : medicines) medicineIds.push_back(medicine->id);
    const MedicalRowsById<MedicalProduct> products = store.products(medicineIds);
    std::vector<std::string> ingredientIds;
    std::vector<std::string> effectIds;
    for (const auto& [id, product] : products) {
        for (const MedicalProductIngredient& entry : product.ingredients()) ingredientIds.push_back(entry.ingredientId());
        effectIds.insert(effectIds.end(), product.effectIds().begin(), product.effectIds().end());
    }
    const MedicalRowsById<MedicalIngredient> ingredients = store.ingredients(ingredientIds);
    const MedicalRowsById<MedicalEffect> effects = store.effects(effectIds);
    std::map<std::string, bool> systemicByCode;
    for (const MedicalUsageType& type : store.usageTypes()) systemicByCode[type.code()] = type.systemic();

    std::vector<CheckProduct> checked;
    std::vector<std::string> knownIngredients;
    std::vector<std::string> knownEffects;
    for (const Medicine* medicine : medicines) {
        // Every medicine gets an entry, even without a medical row; it then has no ingredients or
        // effects. Systemic starts as true and changes only when a known usage type says
        // otherwise.
        CheckProduct product{medicine->id, medicine->nameEn, std::nullopt, true, {}, {}};
        if (const MedicalProduct* medical = findMedicalRow(products, medicine->id)) {
            // A catalogue name that is not blank is used as it stands; otherwise the trimmed
            // medical name is used, or none.
            product.nameAr = countedText(snapshot.productNames().arabicOf(medicine->id, std::nullopt))
                                 ? snapshot.productNames().arabicOf(medicine->id, std::nullopt)
                                 : countedText(medical->nameAr());
            if (medical->usageTypeCode()) {
                const auto type = systemicByCode.find(*medical->usageTypeCode());
                if (type != systemicByCode.end()) product.systemic = type->second;
            }
            for (const MedicalProductIngredient& entry : medical->ingredients()) {
                // An ingredient without a live row is left out of both the product and the
                // knowledge query, so the two lists stay in step. Effects below follow the same
                // rule.
                if (const MedicalIngredient* ingredient = findMedicalRow(ingredients, entry.ingredientId())) {
                    product.ingredients.push_back(CheckIngredient{ingredient->ingredientId(), ingredient->nameEn(),
                                                                  ingredient->nameAr(), ingredient->effectIds()});
                    knownIngredients.push_back(ingredient->ingredientId());
                }
            }
            for (const std::string& effectId : medical->effectIds()) {
                if (const MedicalEffect* effect = findMedicalRow(effects, effectId)) {
                    product.effects.push_back(CheckClass{effect->effectId(), effect->nameEn(), effect->nameAr()});
                    knownEffects.push_back(effect->effectId());
                }
            }
        }
        checked.push_back(std::move(product));
    }

    // Both parameters of knowledge are string vectors with effects first, so a swap would compile
    // unnoticed.
    const InteractionCheckResult result = checkInteractions(checked, store.knowledge(knownEffects, knownIngredients));
    const auto ingredientsOf = [&](const std::string& productId) {
        const auto found = std::find_if(checked.begin(), checked.end(),
                                        [&](const CheckProduct& product) { return product.productId == productId; });
        return found == checked.end() ? std::vector<CheckIngredient>() : found->ingredients;
    };
    OrderWarnings answer;
    for (const InteractionWarning& warning : result.warnings) {
        // The sides follow warning.products() as it stands here, so they are attached before
        // inOrderOf is applied with the order's medicine ids. A product id not among the checked
        // ones gives an empty side.
        WarningSides sides{productSide(warning, ingredientsOf(warning.products()[0])),
                           productSide(warning, ingredientsOf(warning.products()[1]))};
        answer.warnings.push_back(warning.withProductIngredients(std::move(sides)).inOrderOf(medicineIds));
    }
    return answer;
}

}  // namespace tovera
