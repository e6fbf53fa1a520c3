#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which candidates are alternatives to an asked product, in three groups by how
// closely their ingredients match, each ordered by price, name and key. Pure.
namespace tovera {

struct RankIngredient {
    std::string ingredientId;
    std::optional<std::string> concentrationKey;
};

struct AskedProduct {
    std::string key;
    std::optional<std::string> usageType;
    std::vector<RankIngredient> ingredients;
    std::vector<std::string> effectIds;
    // Money text with at most 4 decimals.
    std::optional<std::string> price;
};

struct CandidateProduct : AskedProduct {
    std::string nameEn;
};

struct RankedGroup {
    std::string key;
    std::vector<std::string> productIds;
};

struct RankedAlternatives {
    std::vector<RankedGroup> groups;
    // Only "NO_MEDICAL_DATA".
    std::optional<std::string> reason;
};

inline constexpr std::string_view kSameIngredientsSameConcentration = "SAME_INGREDIENTS_SAME_CONCENTRATION";
inline constexpr std::string_view kSameIngredientsOtherConcentration = "SAME_INGREDIENTS_OTHER_CONCENTRATION";
inline constexpr std::string_view kSameEffect = "SAME_EFFECT";
inline constexpr std::size_t kAlternativesPerGroup = 8;

// A usage type and at least one ingredient or effect.
bool hasMedicalData(const AskedProduct& product);

// Digits, optionally a point and one to four digits, as ten-thousandths;
// else "Not a price with at most four decimal places: <text>".
std::int64_t priceTenThousandths(std::string_view text);

RankedAlternatives rankAlternatives(const AskedProduct& asked, const std::vector<CandidateProduct>& candidates);

}  // namespace tovera
