/*
 * Sorts candidate products into three tiers of likeness to an asked product and keeps the first
 * few of each. rankAlternatives drops candidates of another usage type, lets groupOf choose the
 * tier and sorts each tier with rankedBefore. Prices are compared as whole ten-thousandths, so no
 * rounding can change the order. Nothing is kept between calls.
 */
#include "main_runtime/medical/alternatives_rank.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// The pointer refers into the caller's candidate vector, so a Ranked must not outlive it. priceKey
// is the distance from the asked price, or the candidate's own price when the asked product has
// none.
struct Ranked {
    const CandidateProduct* candidate;
    std::optional<std::int64_t> priceKey;
    std::string nameKey;
};

// Priced entries come before unpriced ones. Equal prices fall through to the name and then the
// key, so candidates with different keys get the same order whatever order they arrived in.
bool rankedBefore(const Ranked& left, const Ranked& right) {
    if (left.priceKey && right.priceKey && *left.priceKey != *right.priceKey) return *left.priceKey < *right.priceKey;
    if (left.priceKey.has_value() != right.priceKey.has_value()) return left.priceKey.has_value();
    if (const int c = compareUtf16(left.nameKey, right.nameKey)) return c < 0;
    return compareUtf16(left.candidate->key, right.candidate->key) < 0;
}

using Concentrations = std::map<std::string, std::optional<std::string>>;

// The result is an index into the buckets of rankAlternatives; none means the candidate is no
// alternative. Ingredients are judged first, so a product that matches on both ingredients and
// effect lands in an ingredient group.
std::optional<std::size_t> groupOf(const CandidateProduct& candidate, const Concentrations& asked,
                                   const std::set<std::string>& askedEffects) {
    std::set<std::string> ids;
    for (const RankIngredient& ingredient : candidate.ingredients) ids.insert(ingredient.ingredientId);
    // Equal size with every id found means equal sets: asked {a, b} matches {b, a}, but not {a} or
    // {a, b, c}. Without the empty check, two products with no ingredients listed would count as
    // the same.
    const bool sameSet = !asked.empty() && ids.size() == asked.size() &&
                         std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return asked.contains(id); });
    if (sameSet) {
        const bool sameConcentrations =
            std::all_of(candidate.ingredients.begin(), candidate.ingredients.end(), [&](const RankIngredient& entry) {
                // at() cannot throw here, because sameSet has shown that each id is in asked. A
                // concentration missing on either side counts as different and leads to group 1.
                const std::optional<std::string>& wanted = asked.at(entry.ingredientId);
                return entry.concentrationKey && wanted && *entry.concentrationKey == *wanted;
            });
        return sameConcentrations ? 0 : 1;
    }
    const bool sharesEffect = std::any_of(candidate.effectIds.begin(), candidate.effectIds.end(),
                                          [&](const std::string& id) { return askedEffects.contains(id); });
    return sharesEffect ? std::optional<std::size_t>(2) : std::nullopt;
}

}  // namespace

bool hasMedicalData(const AskedProduct& product) {
    return product.usageType && (!product.ingredients.empty() || !product.effectIds.empty());
}

std::int64_t priceTenThousandths(std::string_view text) {
    const auto refuse = [&] { return FormatException("Not a price with at most four decimal places: " + std::string(text)); };
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!isAsciiDigits(whole) || (point != std::string_view::npos && (fraction.empty() || fraction.size() > 4 ||
                                                                       !isAsciiDigits(fraction)))) {
        throw refuse();
    }
    // Beyond this the whole amount in ten-thousandths leaves 64 bits.
    constexpr std::int64_t kMaxWhole = (INT64_MAX - 9999) / 10000;
    std::int64_t units = 0;
    for (const char digit : whole) {
        // Tested before the multiplication, so units * 10 + 9 stays within kMaxWhole and the
        // signed arithmetic cannot overflow.
        if (units > (kMaxWhole - 9) / 10) throw refuse();
        units = units * 10 + (digit - '0');
    }
    std::int64_t fractionUnits = 0;
    // Missing places count as zeros: "12.5" gives 5000 here and 125000 in all, while "12.05" gives
    // 500 and 120500.
    for (std::size_t at = 0; at < 4; ++at) fractionUnits = fractionUnits * 10 + (at < fraction.size() ? fraction[at] - '0' : 0);
    return units * 10000 + fractionUnits;
}

RankedAlternatives rankAlternatives(const AskedProduct& asked, const std::vector<CandidateProduct>& candidates) {
    if (!hasMedicalData(asked)) return RankedAlternatives{{}, "NO_MEDICAL_DATA"};
    Concentrations concentrations;
    // When the asked product lists an ingredient twice, the later concentration replaces the
    // earlier one.
    for (const RankIngredient& ingredient : asked.ingredients) {
        concentrations[ingredient.ingredientId] = ingredient.concentrationKey;
    }
    const std::set<std::string> askedEffects(asked.effectIds.begin(), asked.effectIds.end());
    const std::optional<std::int64_t> askedPrice =
        asked.price ? std::optional<std::int64_t>(priceTenThousandths(*asked.price)) : std::nullopt;

    std::array<std::vector<Ranked>, 3> buckets;
    for (const CandidateProduct& candidate : candidates) {
        if (candidate.key == asked.key || !candidate.usageType || candidate.usageType != asked.usageType) continue;
        const std::optional<std::size_t> group = groupOf(candidate, concentrations, askedEffects);
        if (!group) continue;
        std::optional<std::int64_t> priceKey;
        if (candidate.price) {
            // A malformed price ends the whole ranking with an exception, but candidates skipped
            // above are not parsed at all.
            const std::int64_t price = priceTenThousandths(*candidate.price);
            // For an asked price of 10.00, a candidate at 9.50 gets 5000 and one at 12.00 gets
            // 20000, so the nearest price leads whether cheaper or dearer.
            priceKey = askedPrice ? (price > *askedPrice ? price - *askedPrice : *askedPrice - price) : price;
        }
        buckets[*group].push_back(Ranked{&candidate, priceKey, lowerAscii(candidate.nameEn)});
    }
    // The order must match the indexes groupOf returns, since the position picks the bucket.
    constexpr std::array<std::string_view, 3> keys{kSameIngredientsSameConcentration,
                                                   kSameIngredientsOtherConcentration, kSameEffect};
    RankedAlternatives ranked;
    for (std::size_t group = 0; group < keys.size(); ++group) {
        std::vector<Ranked>& bucket = buckets[group];
        std::sort(bucket.begin(), bucket.end(), rankedBefore);
        RankedGroup out{std::string(keys[group]), {}};
        // The cut comes after the sort, so the best entries stay. A group with no entries is still
        // returned.
        for (std::size_t at = 0; at < bucket.size() && at < kAlternativesPerGroup; ++at) {
            out.productIds.push_back(bucket[at].candidate->key);
        }
        ranked.groups.push_back(std::move(out));
    }
    return ranked;
}

}  // namespace tovera
