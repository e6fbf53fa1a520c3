#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/medical/bilingual_name.h"

// Warnings that two products of an order interact. Keys travel in lower camel case.
namespace tovera {

// One finding.
class WarningText {
public:
    WarningText(std::string severity, std::string kind, std::optional<std::string> mechanism, std::string effectEn,
                std::optional<std::string> effectAr, std::optional<std::string> adviceEn,
                std::optional<std::string> adviceAr);
    static WarningText fromJson(const Json& value);
    Json toJson() const;

    const std::string& severity() const noexcept { return severity_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::optional<std::string>& mechanism() const noexcept { return mechanism_; }
    const std::string& effectEn() const noexcept { return effectEn_; }
    const std::optional<std::string>& effectAr() const noexcept { return effectAr_; }
    const std::optional<std::string>& adviceEn() const noexcept { return adviceEn_; }
    const std::optional<std::string>& adviceAr() const noexcept { return adviceAr_; }

private:
    friend class InteractionWarning;
    // The seven finding members of an object that is known to be one.
    static WarningText fromMembers(const Json& object);

    std::string severity_;
    std::string kind_;
    std::optional<std::string> mechanism_;
    std::string effectEn_;
    std::optional<std::string> effectAr_;
    std::optional<std::string> adviceEn_;
    std::optional<std::string> adviceAr_;
};

using WarningName = BilingualName;

using WarningSides = std::vector<std::vector<WarningName>>;

// A headline finding about exactly two products, with what lies behind it.
class InteractionWarning : public WarningText {
public:
    // Refuses other than two products and two names ("A warning names two products")
    // and sides other than two ("Expected one side per product").
    InteractionWarning(WarningText headline, std::vector<std::string> products, std::vector<WarningName> productNames,
                       std::vector<WarningName> ingredients, std::vector<WarningText> details,
                       std::optional<WarningSides> productIngredients = std::nullopt);
    static InteractionWarning fromJson(const Json& value);
    Json toJson() const;

    const std::vector<std::string>& products() const noexcept { return products_; }
    const std::vector<WarningName>& productNames() const noexcept { return productNames_; }
    const std::vector<WarningName>& ingredients() const noexcept { return ingredients_; }
    const std::vector<WarningText>& details() const noexcept { return details_; }
    const std::optional<WarningSides>& productIngredients() const noexcept { return productIngredients_; }

    // The two products in the order they first appear in the ids (compared
    // without regard to case); unchanged when either is missing.
    InteractionWarning inOrderOf(const std::vector<std::string>& productIds) const;
    InteractionWarning withProductIngredients(std::optional<WarningSides> sides) const;

private:
    std::vector<std::string> products_;
    std::vector<WarningName> productNames_;
    std::vector<WarningName> ingredients_;
    std::vector<WarningText> details_;
    std::optional<WarningSides> productIngredients_;
};

// null gives no warnings; else a list ("Expected warnings") of warnings.
std::vector<InteractionWarning> interactionWarningsFromJson(const Json& value);

// The warnings of one cloud interaction check.
class InteractionCheckAnswer {
public:
    static InteractionCheckAnswer fromServer(const Json& value, const std::vector<std::string>& askedProductIds);

    const std::vector<InteractionWarning>& warnings() const noexcept { return warnings_; }

private:
    explicit InteractionCheckAnswer(std::vector<InteractionWarning> warnings) : warnings_(std::move(warnings)) {}
    std::vector<InteractionWarning> warnings_;
};

class InteractionWarningsOff final : public ToveraFailure {
public:
    InteractionWarningsOff() : ToveraFailure("Interaction warnings are off for this pharmacy.") {}
    const char* typeName() const noexcept override { return "InteractionWarningsOff"; }
};

}  // namespace tovera
