/*
 * Plain value types with no checks of their own, bundled in InteractionKnowledge so that a check
 * receives its four lists as one argument.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

// The stored rules an interaction check works on, each list in the store's order.
namespace tovera {

// The subject is a plain string, while both objects are optional and nothing here ties them
// together, so test each before reading it.
struct InteractionRule {
    std::string subjectIngredientId;
    std::optional<std::string> objectIngredientId;
    std::optional<std::string> objectEffectId;
    std::string kind;
    std::string severity;
    std::optional<std::string> mechanism;
    std::string effectEn;
    std::optional<std::string> effectAr;
    std::optional<std::string> adviceEn;
    std::optional<std::string> adviceAr;
};

struct EnzymeRole {
    std::string ingredientId;
    std::string enzyme;
    std::string role;
};

// Holds a single code, so an ingredient with three tags takes three entries.
struct IngredientTag {
    std::string ingredientId;
    std::string tagCode;
};

// The English text is a plain member; the Arabic text and both advices may be absent.
struct TagRule {
    std::string tagA;
    std::string tagB;
    std::string kind;
    std::string severity;
    std::string textEn;
    std::optional<std::string> textAr;
    std::optional<std::string> adviceEn;
    std::optional<std::string> adviceAr;
};

struct InteractionKnowledge {
    std::vector<InteractionRule> interactions;
    std::vector<EnzymeRole> enzymeRoles;
    std::vector<IngredientTag> effectTags;
    std::vector<TagRule> tagRules;
};

}  // namespace tovera
