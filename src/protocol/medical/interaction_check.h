#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/medical/interaction_knowledge.h"
#include "protocol/medical/interaction_warning.h"

// Which medicines of a set interact, and how to warn about each pair. Pure.
namespace tovera {

struct CheckIngredient {
    std::string ingredientId;
    std::string nameEn;
    std::optional<std::string> nameAr;
    std::vector<std::string> effectIds;
};

// A product effect (a pharmacological class).
struct CheckClass {
    std::string effectId;
    std::string nameEn;
    std::optional<std::string> nameAr;
};

struct CheckProduct {
    std::string productId;
    std::string nameEn;
    std::optional<std::string> nameAr;
    bool systemic = true;
    std::vector<CheckIngredient> ingredients;
    std::vector<CheckClass> effects;
};

struct InteractionCheckResult {
    std::vector<InteractionWarning> warnings;
    // Products with neither ingredients nor effects.
    std::vector<std::string> skipped;
};

InteractionCheckResult checkInteractions(const std::vector<CheckProduct>& products,
                                         const InteractionKnowledge& knowledge);

}  // namespace tovera
