#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/medical/alternatives_answer.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"

// A product's medical card: what a medicine is, for the cashier and the back office.
namespace tovera {

class ProductMedicalIngredient {
public:
    ProductMedicalIngredient(std::string nameEn, std::optional<std::string> nameAr,
                             std::optional<std::string> strengthText, std::optional<std::string> sideEffectsEn,
                             std::optional<std::string> sideEffectsAr);
    static ProductMedicalIngredient fromJson(const Json& value);
    Json toJson() const;

    const std::string& nameEn() const noexcept { return nameEn_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<std::string>& strengthText() const noexcept { return strengthText_; }
    const std::optional<std::string>& sideEffectsEn() const noexcept { return sideEffectsEn_; }
    const std::optional<std::string>& sideEffectsAr() const noexcept { return sideEffectsAr_; }

private:
    std::string nameEn_;
    std::optional<std::string> nameAr_;
    std::optional<std::string> strengthText_;
    std::optional<std::string> sideEffectsEn_;
    std::optional<std::string> sideEffectsAr_;
};

class ProductMedical {
public:
    // The optional parts of a card built directly.
    struct Details {
        std::optional<std::string> nameAr;
        std::optional<AlternativeUsageType> usageType;
        std::vector<ProductMedicalIngredient> ingredients;
        std::vector<AlternativeEffect> effects;
        std::optional<std::string> descriptionAr;
        std::optional<std::string> reason;
    };

    // Refuses a blank English name ("Expected nameEn"), a reason other than
    // "NOT_DOWNLOADED" ("Unknown product details reason") and a card with a
    // reason that carries medical data ("Product details with a reason have no medical data").
    ProductMedical(std::string productId, std::string nameEn, std::optional<std::string> descriptionEn,
                   Details details = {});

    // The card in its own (LAN) form.
    static ProductMedical fromJson(const Json& value);
    // The card as the cloud service answers it, named by the catalogue's name.
    static ProductMedical fromServer(const Json& value, const std::string& catalogueName);
    Json toJson() const;

    const std::string& productId() const noexcept { return productId_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const std::optional<std::string>& nameAr() const noexcept { return details_.nameAr; }
    const std::optional<AlternativeUsageType>& usageType() const noexcept { return details_.usageType; }
    const std::vector<ProductMedicalIngredient>& ingredients() const noexcept { return details_.ingredients; }
    const std::vector<AlternativeEffect>& effects() const noexcept { return details_.effects; }
    const std::optional<std::string>& descriptionEn() const noexcept { return descriptionEn_; }
    const std::optional<std::string>& descriptionAr() const noexcept { return details_.descriptionAr; }
    const std::optional<std::string>& reason() const noexcept { return details_.reason; }

private:
    std::string productId_;
    std::string nameEn_;
    std::optional<std::string> descriptionEn_;
    Details details_;
};

class UnknownMedicalProduct final : public ToveraFailure {
public:
    UnknownMedicalProduct() : ToveraFailure("This product is not in the catalogue on Main.") {}
    const char* typeName() const noexcept override { return "UnknownMedicalProduct"; }
};

class MainNotSelling final : public ToveraFailure {
public:
    MainNotSelling() : ToveraFailure("Main is not ready to sell yet.") {}
    const char* typeName() const noexcept override { return "MainNotSelling"; }
};

}  // namespace tovera
