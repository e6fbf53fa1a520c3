/*
 * Turns JSON into interaction warnings and back, throwing FormatException for input it refuses.
 * InteractionCheckAnswer::fromServer passes its list through interactionWarningsFromJson to
 * InteractionWarning::fromJson, which takes the headline from WarningText::fromMembers and reads
 * the product members itself. The InteractionWarning constructor enforces two products and two
 * names, and later code indexes both on the strength of that. Reordering and replacing the sides
 * return new warnings and leave the original as it was.
 */
#include "protocol/medical/interaction_warning.h"

#include <algorithm>
#include <unordered_set>

#include "protocol/core/members.h"
#include "protocol/core/iso_date_time.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

std::vector<WarningName> names(const Json& list) {
    return decodeEach(list, [](const Json& name) {
        return BilingualName::fromJson(name, "name", BilingualName::English::anyText);
    });
}

// Two lists of name objects, or none: a malformed side never fails the warning.
std::optional<WarningSides> lenientSides(const Json& object) {
    const Json* sides = findMember(object, "productIngredients");
    // The count is tested here because the InteractionWarning constructor throws on any other
    // number of sides, which would lose the whole warning. With three sides the warning is kept
    // and just has none.
    if (sides == nullptr || !sides->is_array() || sides->size() != 2) {
        return std::nullopt;
    }
    try {
        WarningSides read;
        for (const Json& side : *sides) {
            if (!side.is_array()) {
                return std::nullopt;
            }
            read.push_back(names(side));
        }
        return read;
    } catch (const FormatException&) {
        // A bad name in either side drops both sides, so a reader never gets a half-filled pair.
        // Exceptions of other types still pass through.
        return std::nullopt;
    }
}

// Ids that differ only in ASCII case collapse into one entry, so look up with a lowered id as
// well.
std::unordered_set<std::string> lowered(const std::vector<std::string>& ids) {
    std::unordered_set<std::string> set;
    for (const std::string& id : ids) {
        set.insert(lowerAscii(id));
    }
    return set;
}

}  // namespace

WarningText::WarningText(std::string severity, std::string kind, std::optional<std::string> mechanism,
                         std::string effectEn, std::optional<std::string> effectAr,
                         std::optional<std::string> adviceEn, std::optional<std::string> adviceAr)
    : severity_(std::move(severity)),
      kind_(std::move(kind)),
      mechanism_(std::move(mechanism)),
      effectEn_(std::move(effectEn)),
      effectAr_(std::move(effectAr)),
      adviceEn_(std::move(adviceEn)),
      adviceAr_(std::move(adviceAr)) {}

// Also called on a whole warning, whose headline members sit beside its product members in one
// object. Reading into locals fixes the order of the checks, since C++ leaves the evaluation order
// of function arguments open; with several bad members, severity is reported first.
WarningText WarningText::fromMembers(const Json& object) {
    std::string severity = nonBlankTextField(object, "severity");
    std::string kind = nonBlankTextField(object, "kind");
    std::optional<std::string> mechanism = optionalOf(object, "mechanism", nonBlankTextField);
    std::string effectEn = stringField(object, "effectEn");
    std::optional<std::string> effectAr = nullableString(object, "effectAr");
    std::optional<std::string> adviceEn = nullableString(object, "adviceEn");
    return WarningText(std::move(severity), std::move(kind), std::move(mechanism), std::move(effectEn),
                       std::move(effectAr), std::move(adviceEn), nullableString(object, "adviceAr"));
}

WarningText WarningText::fromJson(const Json& value) { return fromMembers(requireObject(value, "warning text")); }

Json WarningText::toJson() const {
    return Json{{"severity", severity_},          {"kind", kind_},
                {"mechanism", textOrNull(mechanism_)}, {"effectEn", effectEn_},
                {"effectAr", textOrNull(effectAr_)},   {"adviceEn", textOrNull(adviceEn_)},
                {"adviceAr", textOrNull(adviceAr_)}};
}

InteractionWarning::InteractionWarning(WarningText headline, std::vector<std::string> products,
                                       std::vector<WarningName> productNames, std::vector<WarningName> ingredients,
                                       std::vector<WarningText> details,
                                       std::optional<WarningSides> productIngredients)
    : WarningText(std::move(headline)),
      products_(std::move(products)),
      productNames_(std::move(productNames)),
      ingredients_(std::move(ingredients)),
      details_(std::move(details)),
      productIngredients_(std::move(productIngredients)) {
    // The checks read the members, not the parameters, which have already been moved from.
    // Ingredients and details may have any length, including zero.
    if (products_.size() != 2 || productNames_.size() != 2) {
        throw FormatException("A warning names two products");
    }
    if (productIngredients_ && productIngredients_->size() != 2) {
        throw FormatException("Expected one side per product");
    }
}

InteractionWarning InteractionWarning::fromJson(const Json& value) {
    requireObject(value, "warning");
    WarningText headline = WarningText::fromMembers(value);
    std::vector<std::string> products;
    for (const Json& id : listField(value, "products")) {
        if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
            throw FormatException("Expected product ids");
        }
        products.push_back(id.get<std::string>());
    }
    std::vector<WarningName> productNames = names(listField(value, "productNames"));
    std::vector<WarningName> ingredients = names(listField(value, "ingredients"));
    std::vector<WarningText> details = decodeEach(listField(value, "details"), WarningText::fromJson);
    // The sides are read last and leniently, whereas a fault in the lists above fails the warning.
    return InteractionWarning(std::move(headline), std::move(products), std::move(productNames),
                              std::move(ingredients), std::move(details), lenientSides(value));
}

Json InteractionWarning::toJson() const {
    Json warning = WarningText::toJson();
    warning["products"] = products_;
    warning["productNames"] = jsonListOf(productNames_);
    warning["ingredients"] = jsonListOf(ingredients_);
    warning["details"] = jsonListOf(details_);
    // Without sides the key is left out altogether, which lenientSides reads back as no sides.
    if (productIngredients_) {
        Json sides = Json::array();
        for (const auto& side : *productIngredients_) {
            sides.push_back(jsonListOf(side));
        }
        warning["productIngredients"] = std::move(sides);
    }
    return warning;
}

// For ids {"b", "A"} and a warning about {"a", "B"}, the positions are 1 and 0, so the result is
// about {"B", "a"}. The ids keep the warning's own spelling.
InteractionWarning InteractionWarning::inOrderOf(const std::vector<std::string>& productIds) const {
    const auto positionOf = [&](const std::string& id) {
        const std::string lower = lowerAscii(id);
        const auto found = std::find_if(productIds.begin(), productIds.end(),
                                        [&](const std::string& candidate) { return lowerAscii(candidate) == lower; });
        return found == productIds.end() ? std::nullopt : std::optional<std::ptrdiff_t>(found - productIds.begin());
    };
    const auto first = positionOf(products_[0]);
    const auto second = positionOf(products_[1]);
    // Equal positions, as when both products carry the same id, also leave the order alone.
    if (!first || !second || *second >= *first) {
        return *this;
    }
    // Products, names and sides are matched by index, so all three must be reversed together.
    // Ingredients and details are not split by product and keep their order.
    InteractionWarning swapped = *this;
    std::reverse(swapped.products_.begin(), swapped.products_.end());
    std::reverse(swapped.productNames_.begin(), swapped.productNames_.end());
    if (swapped.productIngredients_) {
        std::reverse(swapped.productIngredients_->begin(), swapped.productIngredients_->end());
    }
    return swapped;
}

// Passing *this as the headline copies just its WarningText part. Going through the constructor
// checks the new sides again, so a count other than two throws; nullopt removes them.
InteractionWarning InteractionWarning::withProductIngredients(std::optional<WarningSides> sides) const {
    return InteractionWarning(*this, products_, productNames_, ingredients_, details_, std::move(sides));
}

std::vector<InteractionWarning> interactionWarningsFromJson(const Json& value) {
    if (value.is_null()) {
        return {};
    }
    if (!value.is_array()) {
        throw FormatException("Expected warnings");
    }
    return decodeEach(value, InteractionWarning::fromJson);
}

// Accepts an answer only if it fits the question: every product it names must be among the asked
// ids, compared without regard to ASCII case. The skipped list and the time are checked but not
// kept.
InteractionCheckAnswer InteractionCheckAnswer::fromServer(const Json& value,
                                                          const std::vector<std::string>& askedProductIds) {
    requireObject(value, "the interaction check");
    // The mere presence of either key refuses the answer, even when its value is null.
    if (value.contains("advice") || value.contains("cautions")) {
        throw FormatException("An interaction check about the patient");
    }
    const std::unordered_set<std::string> asked = lowered(askedProductIds);
    std::vector<InteractionWarning> warnings = interactionWarningsFromJson(listField(value, "warnings"));
    for (const InteractionWarning& warning : warnings) {
        const std::string first = lowerAscii(warning.products()[0]);
        const std::string second = lowerAscii(warning.products()[1]);
        // With "A1" and "b2" asked, a warning about "a1" and "B2" passes, while one about "a1" and
        // "A1" is refused as a product paired with itself.
        if (!asked.contains(first) || !asked.contains(second) || first == second) {
            throw FormatException("A warning names products not asked");
        }
    }
    std::unordered_set<std::string> skipped;
    for (const Json& id : listField(value, "skipped")) {
        // uuidField reads a named member, so the bare id is wrapped in a small object first.
        const Json entry{{"id", id}};
        const std::string lower = lowerAscii(uuidField(entry, "id"));
        // insert reports false for an id already seen, so a repeated id is refused too, even in
        // another case.
        if (!asked.contains(lower) || !skipped.insert(lower).second) {
            throw FormatException("Skipped products not asked");
        }
    }
    if (!parseIsoDateTime(stringField(value, "checkedAt"))) {
        throw FormatException("Expected the time of the check");
    }
    return InteractionCheckAnswer(std::move(warnings));
}

}  // namespace tovera
