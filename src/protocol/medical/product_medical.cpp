/*
 * Builds, checks and writes a product's medical card. JSON in the card's own form goes through
 * fromJson, while a server answer goes through fromServer, which checks the server's extra
 * members, puts in the catalogue name and then calls fromJson. Both paths end in the
 * ProductMedical constructor, which also guards cards built directly, so the rules about the name
 * and the reason are kept in one place. Ingredients are decoded and written by their own class,
 * and toJson writes the form that fromJson reads.
 */
#include "protocol/medical/product_medical.h"

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

ProductMedicalIngredient::ProductMedicalIngredient(std::string nameEn, std::optional<std::string> nameAr,
                                                   std::optional<std::string> strengthText,
                                                   std::optional<std::string> sideEffectsEn,
                                                   std::optional<std::string> sideEffectsAr)
    : nameEn_(std::move(nameEn)),
      nameAr_(std::move(nameAr)),
      strengthText_(std::move(strengthText)),
      sideEffectsEn_(std::move(sideEffectsEn)),
      sideEffectsAr_(std::move(sideEffectsAr)) {}

// The first members are read into locals because the evaluation order of a call's arguments is
// unspecified; this way an ingredient with several bad members reports the earlier one first.
ProductMedicalIngredient ProductMedicalIngredient::fromJson(const Json& value) {
    requireObject(value, "ingredient");
    std::string nameEn = nonBlankTextField(value, "nameEn");
    std::optional<std::string> nameAr = nullableString(value, "nameAr");
    std::optional<std::string> strengthText = nullableString(value, "strengthText");
    std::optional<std::string> sideEffectsEn = nullableString(value, "sideEffectsEn");
    return ProductMedicalIngredient(std::move(nameEn), std::move(nameAr), std::move(strengthText),
                                    std::move(sideEffectsEn), nullableString(value, "sideEffectsAr"));
}

Json ProductMedicalIngredient::toJson() const {
    return Json{{"nameEn", nameEn_},
                {"nameAr", textOrNull(nameAr_)},
                {"strengthText", textOrNull(strengthText_)},
                {"sideEffectsEn", textOrNull(sideEffectsEn_)},
                {"sideEffectsAr", textOrNull(sideEffectsAr_)}};
}

ProductMedical::ProductMedical(std::string productId, std::string nameEn, std::optional<std::string> descriptionEn,
                               Details details)
    : productId_(std::move(productId)),
      nameEn_(std::move(nameEn)),
      descriptionEn_(std::move(descriptionEn)),
      details_(std::move(details)) {
    // The checks read the members, not the parameters, since the parameters have already been
    // moved from.
    if (isBlank(nameEn_)) {
        throw FormatException("Expected nameEn");
    }
    if (!details_.reason) {
        return;
    }
    if (*details_.reason != "NOT_DOWNLOADED") {
        throw FormatException("Unknown product details reason");
    }
    // A card with a reason may still carry productId, nameEn and descriptionEn. With
    // "NOT_DOWNLOADED", an English description is accepted, but an Arabic one or a single effect
    // is refused.
    if (details_.nameAr || details_.usageType || !details_.ingredients.empty() || !details_.effects.empty() ||
        details_.descriptionAr) {
        throw FormatException("Product details with a reason have no medical data");
    }
}

ProductMedical ProductMedical::fromJson(const Json& value) {
    requireObject(value, "product details");
    std::string productId = uuidField(value, "productId");
    std::string nameEn = nonBlankTextField(value, "nameEn");
    Details details;
    details.nameAr = nullableString(value, "nameAr");
    // Absent and null both mean no usage type; another value has to decode as one.
    if (const Json* usage = findMember(value, "usageType"); usage != nullptr && !usage->is_null()) {
        details.usageType = alternativeUsageTypeFromJson(*usage);
    }
    details.ingredients = decodeEach(listField(value, "ingredients"), ProductMedicalIngredient::fromJson);
    details.effects = decodeEach(listField(value, "effects"), alternativeEffectFromJson);
    std::optional<std::string> descriptionEn = nullableString(value, "descriptionEn");
    details.descriptionAr = nullableString(value, "descriptionAr");
    details.reason = nullableString(value, "reason");
    return ProductMedical(std::move(productId), std::move(nameEn), std::move(descriptionEn), std::move(details));
}

ProductMedical ProductMedical::fromServer(const Json& value, const std::string& catalogueName) {
    requireObject(value, "product details");
    // The test is for the member itself, so even a "reason" of null is refused. A reason can thus
    // enter a card through fromJson or the constructor, but not through a server answer.
    if (value.contains("reason")) {
        throw FormatException("The server sends no details reason");
    }
    // The state is read for its check alone and does not become part of the card. The usage type's
    // code and the ingredients' printedName below are treated the same way.
    stringField(value, "state");
    if (const Json* usage = findMember(value, "usageType"); usage != nullptr && !usage->is_null()) {
        nullableString(requireObject(*usage, "usage type"), "code");
    }
    // A missing or wrongly typed list is passed over here, because fromJson reads the same member
    // again through listField.
    if (const Json* ingredients = findMember(value, "ingredients"); ingredients != nullptr && ingredients->is_array()) {
        for (const Json& ingredient : *ingredients) {
            nullableString(requireObject(ingredient, "ingredient"), "printedName");
        }
    }
    // Works on a copy, since value belongs to the caller. The assignment adds nameEn or replaces
    // the one sent: a server name "A" with the catalogue name "B" gives a card named "B".
    // Ingredient names stay as sent.
    Json named = value;
    named["nameEn"] = catalogueName;
    return fromJson(named);
}

Json ProductMedical::toJson() const {
    Json card{{"productId", productId_},
              {"nameEn", nameEn_},
              {"nameAr", textOrNull(details_.nameAr)},
              {"usageType", details_.usageType ? details_.usageType->toJson() : Json(nullptr)},
              {"ingredients", jsonListOf(details_.ingredients)},
              {"effects", jsonListOf(details_.effects)},
              {"descriptionEn", textOrNull(descriptionEn_)},
              {"descriptionAr", textOrNull(details_.descriptionAr)}};
    // Unlike the other optional members, an absent reason is left out rather than written as null.
    if (details_.reason) {
        card["reason"] = *details_.reason;
    }
    return card;
}

}  // namespace tovera
