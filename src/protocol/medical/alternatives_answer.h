#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/medical/bilingual_name.h"

// In-stock alternatives of a product, as the Main finds them and as the LAN and
// the cloud service carry them. Keys travel in lower camel case.
namespace tovera {

using AlternativeEffect = BilingualName;
using AlternativeUsageType = BilingualName;

// An effect (noun "effect") and a usage type (noun "usage type"): non-blank English names.
AlternativeEffect alternativeEffectFromJson(const Json& value);
AlternativeUsageType alternativeUsageTypeFromJson(const Json& value);

class AlternativeIngredient {
public:
    AlternativeIngredient(std::string nameEn, std::optional<std::string> nameAr,
                          std::optional<std::string> strengthText);
    static AlternativeIngredient fromJson(const Json& value);
    Json toJson() const;

    const std::string& nameEn() const noexcept { return nameEn_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<std::string>& strengthText() const noexcept { return strengthText_; }

private:
    std::string nameEn_;
    std::optional<std::string> nameAr_;
    std::optional<std::string> strengthText_;
};

// The product's stock at another branch.
class AlternativeAlsoAt {
public:
    AlternativeAlsoAt(std::string branchName, std::string available);
    static AlternativeAlsoAt fromJson(const Json& value);
    Json toJson() const;

    const std::string& branchName() const noexcept { return branchName_; }
    // A quantity text as received.
    const std::string& available() const noexcept { return available_; }

private:
    std::string branchName_;
    std::string available_;
};

// One way of selling an item at this branch.
class AlternativeSell {
public:
    AlternativeSell(std::string branchBatchStockId, std::string packagingUnitId);
    static AlternativeSell fromJson(const Json& value);
    Json toJson() const;

    const std::string& branchBatchStockId() const noexcept { return branchBatchStockId_; }
    const std::string& packagingUnitId() const noexcept { return packagingUnitId_; }

private:
    std::string branchBatchStockId_;
    std::string packagingUnitId_;
};

class AlternativeProduct {
public:
    AlternativeProduct(std::string productId, std::string nameEn, std::optional<std::string> nameAr,
                       std::optional<AlternativeUsageType> usageType, std::vector<AlternativeIngredient> ingredients,
                       std::vector<AlternativeEffect> effects, std::vector<AlternativeAlsoAt> alsoAt = {});
    static AlternativeProduct fromJson(const Json& value);
    Json toJson() const;

    // A copy with another list of stock at other branches.
    AlternativeProduct withAlsoAt(std::vector<AlternativeAlsoAt> alsoAt) const;

    const std::string& productId() const noexcept { return productId_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<AlternativeUsageType>& usageType() const noexcept { return usageType_; }
    const std::vector<AlternativeIngredient>& ingredients() const noexcept { return ingredients_; }
    const std::vector<AlternativeEffect>& effects() const noexcept { return effects_; }
    const std::vector<AlternativeAlsoAt>& alsoAt() const noexcept { return alsoAt_; }

private:
    std::string productId_;
    std::string nameEn_;
    std::optional<std::string> nameAr_;
    std::optional<AlternativeUsageType> usageType_;
    std::vector<AlternativeIngredient> ingredients_;
    std::vector<AlternativeEffect> effects_;
    std::vector<AlternativeAlsoAt> alsoAt_;
};

// An alternative offered in a group: a product with what this branch can sell of it.
class AlternativeItem {
public:
    AlternativeItem(AlternativeProduct product, std::string available, std::string unit,
                    std::optional<std::string> price, std::optional<std::string> storagePlace,
                    std::vector<AlternativeSell> sell);
    static AlternativeItem fromJson(const Json& value);
    Json toJson() const;

    AlternativeItem withAlsoAt(std::vector<AlternativeAlsoAt> alsoAt) const;

    const AlternativeProduct& product() const noexcept { return product_; }
    // Quantity and money texts as received.
    const std::string& available() const noexcept { return available_; }
    const std::string& unit() const noexcept { return unit_; }
    const std::optional<std::string>& price() const noexcept { return price_; }
    const std::optional<std::string>& storagePlace() const noexcept { return storagePlace_; }
    const std::vector<AlternativeSell>& sell() const noexcept { return sell_; }

private:
    AlternativeProduct product_;
    std::string available_;
    std::string unit_;
    std::optional<std::string> price_;
    std::optional<std::string> storagePlace_;
    std::vector<AlternativeSell> sell_;
};

class AlternativeGroup {
public:
    // "SAME_INGREDIENTS_SAME_CONCENTRATION", "SAME_INGREDIENTS_OTHER_CONCENTRATION" or "SAME_EFFECT".
    AlternativeGroup(std::string key, std::vector<AlternativeItem> items);
    static AlternativeGroup fromJson(const Json& value);
    Json toJson() const;

    const std::string& key() const noexcept { return key_; }
    const std::vector<AlternativeItem>& items() const noexcept { return items_; }

private:
    std::string key_;
    std::vector<AlternativeItem> items_;
};

// Stock at other branches by lower-case product id, in the order read.
using AlsoAtByProduct = std::vector<std::pair<std::string, std::vector<AlternativeAlsoAt>>>;

class AlternativesAnswer {
public:
    // Without a reason: the three groups in their fixed order. With a reason
    // ("NO_MEDICAL_DATA" or "NOT_DOWNLOADED"): no groups.
    AlternativesAnswer(AlternativeProduct asked, std::vector<AlternativeGroup> groups,
                       std::optional<std::string> reason = std::nullopt);
    static AlternativesAnswer fromJson(const Json& value);
    Json toJson() const;

    const AlternativeProduct& asked() const noexcept { return asked_; }
    const std::vector<AlternativeGroup>& groups() const noexcept { return groups_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }

    // The asked product's id, then every item's, each exact text once.
    std::vector<std::string> productIds() const;

    // A copy in which every product's stock elsewhere is the list under its
    // lower-cased id (keys compared without regard to case), or none.
    AlternativesAnswer withAlsoAt(const AlsoAtByProduct& stock) const;

private:
    AlternativeProduct asked_;
    std::vector<AlternativeGroup> groups_;
    std::optional<std::string> reason_;
};

// The other-branch stock answer for the asked product ids (compared without regard to case).
AlsoAtByProduct alsoAtFromJson(const Json& value, const std::vector<std::string>& askedProductIds);

class AlternativesOff final : public ToveraFailure {
public:
    AlternativesOff() : ToveraFailure("Suggesting alternatives is off for this pharmacy.") {}
    const char* typeName() const noexcept override { return "AlternativesOff"; }
};

class UnknownAlternativesProduct final : public ToveraFailure {
public:
    UnknownAlternativesProduct() : ToveraFailure("This product is not in the catalogue.") {}
    const char* typeName() const noexcept override { return "UnknownAlternativesProduct"; }
};

}  // namespace tovera
