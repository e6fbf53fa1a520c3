/*
 * Converts an alternatives answer between JSON and value objects, checking while it reads so that
 * a malformed answer fails before an object exists. Each fromJson checks its own object and hands
 * nested ones to their own decoders, and toJson builds the same shape back. Quantities and prices
 * are parsed for validation but held as the received text, so their digits do not change in
 * transit. Stock at other branches comes separately: productIds gives the ids to ask for,
 * alsoAtFromJson checks a reply against such ids, and withAlsoAt returns a new answer carrying the
 * result.
 */
#include "protocol/medical/alternatives_answer.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// The order matters as well as the texts: the AlternativesAnswer constructor compares its groups
// with this array position by position, so moving or adding an entry changes which answers are
// accepted.
constexpr std::array<std::string_view, 3> kGroupKeys{"SAME_INGREDIENTS_SAME_CONCENTRATION",
                                                     "SAME_INGREDIENTS_OTHER_CONCENTRATION", "SAME_EFFECT"};

bool isGroupKey(std::string_view key) {
    return isOneOf(key, kGroupKeys);
}

// The text of a quantity, checked by the exact parse and kept as received.
std::string quantityText(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    // The temporary exists for its constructor's check and is dropped at once. The braces are
    // needed: Quantity(text); would be read as the declaration of a variable named text.
    Quantity{text};
    return text;
}

std::vector<AlternativeAlsoAt> alsoAtList(const Json& list) { return decodeEach(list, AlternativeAlsoAt::fromJson); }

}  // namespace

AlternativeEffect alternativeEffectFromJson(const Json& value) {
    return BilingualName::fromJson(value, "effect", BilingualName::English::nonBlank);
}

AlternativeUsageType alternativeUsageTypeFromJson(const Json& value) {
    return BilingualName::fromJson(value, "usage type", BilingualName::English::nonBlank);
}

AlternativeIngredient::AlternativeIngredient(std::string nameEn, std::optional<std::string> nameAr,
                                             std::optional<std::string> strengthText)
    : nameEn_(std::move(nameEn)), nameAr_(std::move(nameAr)), strengthText_(std::move(strengthText)) {}

AlternativeIngredient AlternativeIngredient::fromJson(const Json& value) {
    requireObject(value, "ingredient");
    std::string nameEn = nonBlankTextField(value, "nameEn");
    std::optional<std::string> nameAr = nullableString(value, "nameAr");
    return AlternativeIngredient(std::move(nameEn), std::move(nameAr), nullableString(value, "strengthText"));
}

Json AlternativeIngredient::toJson() const {
    // Absent optional texts are written as null, so the three keys are present in every
    // ingredient.
    return Json{{"nameEn", nameEn_}, {"nameAr", textOrNull(nameAr_)}, {"strengthText", textOrNull(strengthText_)}};
}

AlternativeAlsoAt::AlternativeAlsoAt(std::string branchName, std::string available)
    : branchName_(std::move(branchName)), available_(std::move(available)) {}

AlternativeAlsoAt AlternativeAlsoAt::fromJson(const Json& value) {
    requireObject(value, "also at");
    // Read into a local before the constructor call, so a bad quantity fails ahead of a bad branch
    // name. As two arguments of one call, their order of evaluation would not be fixed.
    std::string available = quantityText(value, "available");
    return AlternativeAlsoAt(nonBlankTextField(value, "branchName"), std::move(available));
}

Json AlternativeAlsoAt::toJson() const { return Json{{"branchName", branchName_}, {"available", available_}}; }

AlternativeSell::AlternativeSell(std::string branchBatchStockId, std::string packagingUnitId)
    : branchBatchStockId_(std::move(branchBatchStockId)), packagingUnitId_(std::move(packagingUnitId)) {}

AlternativeSell AlternativeSell::fromJson(const Json& value) {
    requireObject(value, "sell pair");
    // A local for the same reason as in AlternativeAlsoAt: the stock id is checked before the
    // packaging unit id.
    std::string stockId = uuidField(value, "branchBatchStockId");
    return AlternativeSell(std::move(stockId), uuidField(value, "packagingUnitId"));
}

Json AlternativeSell::toJson() const {
    return Json{{"branchBatchStockId", branchBatchStockId_}, {"packagingUnitId", packagingUnitId_}};
}

AlternativeProduct::AlternativeProduct(std::string productId, std::string nameEn, std::optional<std::string> nameAr,
                                       std::optional<AlternativeUsageType> usageType,
                                       std::vector<AlternativeIngredient> ingredients,
                                       std::vector<AlternativeEffect> effects, std::vector<AlternativeAlsoAt> alsoAt)
    : productId_(std::move(productId)),
      nameEn_(std::move(nameEn)),
      nameAr_(std::move(nameAr)),
      usageType_(std::move(usageType)),
      ingredients_(std::move(ingredients)),
      effects_(std::move(effects)),
      alsoAt_(std::move(alsoAt)) {}

AlternativeProduct AlternativeProduct::fromJson(const Json& value) {
    requireObject(value, "product");
    std::string productId = uuidField(value, "productId");
    std::string nameEn = nonBlankTextField(value, "nameEn");
    std::optional<std::string> nameAr = nullableString(value, "nameAr");
    std::optional<AlternativeUsageType> usageType;
    // A usage type that is missing or null stays empty; one that is present must decode fully, or
    // the whole product fails.
    if (const Json& usage = memberOrNull(value, "usageType"); !usage.is_null()) {
        usageType = alternativeUsageTypeFromJson(usage);
    }
    auto ingredients = decodeEach(listField(value, "ingredients"), AlternativeIngredient::fromJson);
    auto effects = decodeEach(listField(value, "effects"), alternativeEffectFromJson);
    std::vector<AlternativeAlsoAt> alsoAt;
    // Unlike ingredients and effects, this list may be missing or null. Both cases give the same
    // empty list as [] does, so the difference is lost when the product is written again.
    if (!memberOrNull(value, "alsoAt").is_null()) {
        alsoAt = alsoAtList(listField(value, "alsoAt"));
    }
    return AlternativeProduct(std::move(productId), std::move(nameEn), std::move(nameAr), std::move(usageType),
                              std::move(ingredients), std::move(effects), std::move(alsoAt));
}

Json AlternativeProduct::toJson() const {
    return Json{{"productId", productId_},
                {"nameEn", nameEn_},
                {"nameAr", textOrNull(nameAr_)},
                {"usageType", usageType_ ? usageType_->toJson() : Json(nullptr)},
                {"ingredients", jsonListOf(ingredients_)},
                {"effects", jsonListOf(effects_)},
                {"alsoAt", jsonListOf(alsoAt_)}};
}

// Copies the whole product and replaces one list. The original is untouched, so references taken
// from its accessors keep their values.
AlternativeProduct AlternativeProduct::withAlsoAt(std::vector<AlternativeAlsoAt> alsoAt) const {
    AlternativeProduct copy = *this;
    copy.alsoAt_ = std::move(alsoAt);
    return copy;
}

AlternativeItem::AlternativeItem(AlternativeProduct product, std::string available, std::string unit,
                                 std::optional<std::string> price, std::optional<std::string> storagePlace,
                                 std::vector<AlternativeSell> sell)
    : product_(std::move(product)),
      available_(std::move(available)),
      unit_(std::move(unit)),
      price_(std::move(price)),
      storagePlace_(std::move(storagePlace)),
      sell_(std::move(sell)) {}

AlternativeItem AlternativeItem::fromJson(const Json& value) {
    requireObject(value, "alternative");
    // The product's members sit beside the sale members in one flat object, not under a key of
    // their own, so the same value is decoded twice for different keys.
    AlternativeProduct product = AlternativeProduct::fromJson(value);
    std::string available = stringField(value, "available");
    std::optional<std::string> price = nullableString(value, "price");
    // Both texts are read before either is parsed, so a price of the wrong type fails ahead of a
    // malformed quantity. An absent price skips the money check and stays absent; it does not
    // become zero.
    Quantity{available};
    if (price) {
        Money{*price};
    }
    std::string unit = nonBlankTextField(value, "unit");
    std::optional<std::string> storagePlace = nullableString(value, "storagePlace");
    return AlternativeItem(std::move(product), std::move(available), std::move(unit), std::move(price),
                           std::move(storagePlace), decodeEach(listField(value, "sell"), AlternativeSell::fromJson));
}

Json AlternativeItem::toJson() const {
    // Starts from the product's JSON and adds the sale members to it, giving the flat shape that
    // fromJson reads. A key added here must differ from the product's keys, or it would overwrite
    // the product's value.
    Json item = product_.toJson();
    item["available"] = available_;
    item["unit"] = unit_;
    item["price"] = textOrNull(price_);
    item["storagePlace"] = textOrNull(storagePlace_);
    item["sell"] = jsonListOf(sell_);
    return item;
}

AlternativeItem AlternativeItem::withAlsoAt(std::vector<AlternativeAlsoAt> alsoAt) const {
    AlternativeItem copy = *this;
    copy.product_ = product_.withAlsoAt(std::move(alsoAt));
    return copy;
}

AlternativeGroup::AlternativeGroup(std::string key, std::vector<AlternativeItem> items)
    : key_(std::move(key)), items_(std::move(items)) {}

AlternativeGroup AlternativeGroup::fromJson(const Json& value) {
    requireObject(value, "group");
    std::string key = stringField(value, "key");
    // Checks the key alone. Whether the set of groups is complete and in order is left to the
    // AlternativesAnswer constructor, which sees them together.
    if (!isGroupKey(key)) {
        throw FormatException("Unknown alternatives group");
    }
    return AlternativeGroup(std::move(key), decodeEach(listField(value, "items"), AlternativeItem::fromJson));
}

Json AlternativeGroup::toJson() const { return Json{{"key", key_}, {"items", jsonListOf(items_)}}; }

AlternativesAnswer::AlternativesAnswer(AlternativeProduct asked, std::vector<AlternativeGroup> groups,
                                       std::optional<std::string> reason)
    : asked_(std::move(asked)), groups_(std::move(groups)), reason_(std::move(reason)) {
    // These checks run for decoded answers and for answers built in code, including the copies
    // made by withAlsoAt.
    if (!reason_) {
        // The count is checked first so that the indexing in the loop below stays in range.
        if (groups_.size() != kGroupKeys.size()) {
            throw FormatException("Expected the three alternatives groups");
        }
        // Comparing by position also rules out repeats: SAME_EFFECT at positions 1 and 2 fails at
        // position 1, where SAME_INGREDIENTS_OTHER_CONCENTRATION is expected.
        for (std::size_t at = 0; at < kGroupKeys.size(); ++at) {
            if (groups_[at].key() != kGroupKeys[at]) {
                throw FormatException("Alternatives groups out of order");
            }
        }
        return;
    }
    if (*reason_ != "NO_MEDICAL_DATA" && *reason_ != "NOT_DOWNLOADED") {
        throw FormatException("Unknown alternatives reason");
    }
    if (!groups_.empty()) {
        throw FormatException("Alternatives with a reason have no groups");
    }
}

AlternativesAnswer AlternativesAnswer::fromJson(const Json& value) {
    requireObject(value, "alternatives answer");
    std::optional<std::string> reason = nullableString(value, "reason");
    // The asked product is required even when a reason is given. A missing member arrives as null
    // and fails the product's own object check.
    AlternativeProduct asked = AlternativeProduct::fromJson(memberOrNull(value, "asked"));
    auto groups = decodeEach(listField(value, "groups"), AlternativeGroup::fromJson);
    return AlternativesAnswer(std::move(asked), std::move(groups), std::move(reason));
}

Json AlternativesAnswer::toJson() const {
    Json answer{{"asked", asked_.toJson()}, {"groups", jsonListOf(groups_)}};
    // The reason key is left out when there is none, unlike the optional texts of products and
    // items, which are written as null.
    if (reason_) {
        answer["reason"] = *reason_;
    }
    return answer;
}

std::vector<std::string> AlternativesAnswer::productIds() const {
    std::vector<std::string> ids{asked_.productId()};
    // Seeded with the asked id, so it stays first and an item repeating it adds nothing. Ids that
    // differ in case are both listed, which alsoAtFromJson tolerates because it lowers them into
    // one set.
    std::unordered_set<std::string> seen{asked_.productId()};
    for (const AlternativeGroup& group : groups_) {
        for (const AlternativeItem& item : group.items()) {
            if (seen.insert(item.product().productId()).second) {
                ids.push_back(item.product().productId());
            }
        }
    }
    return ids;
}

AlternativesAnswer AlternativesAnswer::withAlsoAt(const AlsoAtByProduct& stock) const {
    // The pointers refer to lists inside stock, so a list is copied only when a product takes it.
    // If two keys lower to the same text, the later list wins.
    std::unordered_map<std::string, const std::vector<AlternativeAlsoAt>*> byId;
    for (const auto& [id, list] : stock) {
        byId[lowerAscii(id)] = &list;
    }
    // Returns a fresh copy on each call, because one product may appear in several groups. A
    // product without an entry gets an empty list, which replaces whatever it held before.
    const auto stockOf = [&](const std::string& productId) {
        const auto found = byId.find(lowerAscii(productId));
        return found == byId.end() ? std::vector<AlternativeAlsoAt>{} : *found->second;
    };
    std::vector<AlternativeGroup> groups;
    for (const AlternativeGroup& group : groups_) {
        std::vector<AlternativeItem> items;
        for (const AlternativeItem& item : group.items()) {
            items.push_back(item.withAlsoAt(stockOf(item.product().productId())));
        }
        groups.emplace_back(group.key(), std::move(items));
    }
    // The groups keep their keys and order and the reason is passed on, so the constructor's
    // checks hold for the copy as they did for this answer.
    return AlternativesAnswer(asked_.withAlsoAt(stockOf(asked_.productId())), std::move(groups), reason_);
}

AlsoAtByProduct alsoAtFromJson(const Json& value, const std::vector<std::string>& askedProductIds) {
    requireObject(value, "also at answer");
    std::unordered_set<std::string> asked;
    for (const std::string& id : askedProductIds) {
        asked.insert(lowerAscii(id));
    }
    const Json& products = listField(value, "products");
    // A pass of its own, so that an element that is not an object fails the reply before any
    // product's members are read.
    for (const Json& product : products) {
        requireObject(product, "product");
    }
    AlsoAtByProduct stock;
    std::unordered_set<std::string> seen;
    for (const Json& product : products) {
        const std::string productId = lowerAscii(uuidField(product, "productId"));
        // One unexpected product fails the whole reply. The reverse is accepted: an asked id
        // missing from the reply gets no entry here, and withAlsoAt then gives that product an
        // empty list.
        if (!asked.contains(productId)) {
            throw FormatException("Also at for a product not asked for");
        }
        // The ids are already lower-cased, so two spellings that differ in case count as a repeat.
        // Without this check the later list would silently replace the earlier one in withAlsoAt.
        if (!seen.insert(productId).second) {
            throw FormatException("Also at names a product twice");
        }
        stock.emplace_back(productId, alsoAtList(listField(product, "alsoAt")));
    }
    return stock;
}

}  // namespace tovera
