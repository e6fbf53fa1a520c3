/*
 * Checks how candidate products are sorted into three groups of alternatives to an asked product,
 * and how each group is ordered and cut. The tests build plain values and call rankAlternatives
 * directly, without a database. The order rests on prices read as whole ten-thousandths, so the
 * accepted price texts are checked here too.
 */
#include "main_runtime/medical/alternatives_rank.h"

#include <gtest/gtest.h>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

const std::vector<RankIngredient> kAskedIngredients{{"i-1", "500mg"}, {"i-2", "5mg"}};

AskedProduct asked(std::optional<std::string> price = std::nullopt) {
    return AskedProduct{"asked", "ORAL", kAskedIngredients, {"e-1"}, std::move(price)};
}

// The defaults describe a candidate with the asked product's usage but no effects, price or name,
// so each test states only what it is about.
CandidateProduct candidate(std::string key, std::vector<RankIngredient> ingredients, std::vector<std::string> effects = {},
                           std::optional<std::string> price = std::nullopt, std::string name = "",
                           std::optional<std::string> usage = "ORAL") {
    CandidateProduct product;
    product.key = std::move(key);
    product.usageType = std::move(usage);
    product.ingredients = std::move(ingredients);
    product.effectIds = std::move(effects);
    product.price = std::move(price);
    product.nameEn = std::move(name);
    return product;
}

std::vector<std::vector<std::string>> groupsOf(const RankedAlternatives& ranked) {
    std::vector<std::vector<std::string>> groups;
    for (const RankedGroup& group : ranked.groups) groups.push_back(group.productIds);
    return groups;
}

TEST(AlternativesRank, GroupsByIngredientsAndConcentrations) {
    // The order of ingredients does not matter, as "same" lists them reversed. A missing
    // concentration never counts as equal, which puts "no-key" in the second group. An extra
    // ingredient rules out the first two groups, so "plus-one" needs a shared effect to appear at
    // all. A different or missing usage, or being the asked product itself, leaves a candidate
    // out.
    const RankedAlternatives ranked = rankAlternatives(
        asked(), {candidate("same", {{"i-2", "5mg"}, {"i-1", "500mg"}}),
                  candidate("no-key", {{"i-1", "500mg"}, {"i-2", std::nullopt}}),
                  candidate("other-key", {{"i-1", "1g"}, {"i-2", "5mg"}}),
                  candidate("plus-one-sharing-effect", {{"i-1", "500mg"}, {"i-2", "5mg"}, {"i-3", "1mg"}}, {"e-1"}),
                  candidate("plus-one", {{"i-1", "500mg"}, {"i-2", "5mg"}, {"i-3", "1mg"}}),
                  candidate("other-usage", {{"i-1", "500mg"}, {"i-2", "5mg"}}, {}, {}, "", "TOPICAL"),
                  candidate("no-usage", {{"i-1", "500mg"}, {"i-2", "5mg"}}, {}, {}, "", std::nullopt),
                  candidate("asked", {{"i-1", "500mg"}, {"i-2", "5mg"}})});
    EXPECT_FALSE(ranked.reason);
    ASSERT_EQ(ranked.groups.size(), 3u);
    EXPECT_EQ(ranked.groups[0].key, "SAME_INGREDIENTS_SAME_CONCENTRATION");
    EXPECT_EQ(ranked.groups[1].key, "SAME_INGREDIENTS_OTHER_CONCENTRATION");
    EXPECT_EQ(ranked.groups[2].key, "SAME_EFFECT");
    EXPECT_EQ(groupsOf(ranked), (std::vector<std::vector<std::string>>{
                                    {"same"}, {"no-key", "other-key"}, {"plus-one-sharing-effect"}}));
}

TEST(AlternativesRank, AskedKeyMissingMakesOtherConcentration) {
    AskedProduct product = asked();
    product.ingredients = {{"i-1", std::nullopt}};
    const RankedAlternatives ranked = rankAlternatives(product, {candidate("c", {{"i-1", "500mg"}})});
    // The groups are present even when empty, so callers can rely on their positions.
    EXPECT_EQ(groupsOf(ranked), (std::vector<std::vector<std::string>>{{}, {"c"}, {}}));
}

TEST(AlternativesRank, NoMedicalDataGivesTheReasonAndNoGroups) {
    AskedProduct product = asked();
    // Without a usage type nothing can be compared, so even a candidate with identical ingredients
    // is not ranked.
    product.usageType.reset();
    const RankedAlternatives ranked = rankAlternatives(product, {candidate("c", kAskedIngredients)});
    EXPECT_EQ(ranked.reason, "NO_MEDICAL_DATA");
    EXPECT_TRUE(ranked.groups.empty());
}

TEST(AlternativesRank, OrdersByPriceDistanceThenLoweredNameThenKey) {
    // With no ingredients these candidates can match only through the shared effect, so all of
    // them land in the third group.
    const auto sameEffect = [](std::string key, std::optional<std::string> price, std::string name) {
        return candidate(std::move(key), {}, {"e-1"}, std::move(price), std::move(name));
    };
    const std::vector<CandidateProduct> candidates{
        sameEffect("k-none", std::nullopt, "aaa"), sameEffect("k-11", "11", "Zeta"), sameEffect("k-9", "9.0", "beta"),
        sameEffect("k-10b", "10", "Same"), sameEffect("k-10a", "10.0000", "same")};
    // Two candidates cost exactly 10 and have the same name once lowered, so the key decides.
    // Those at 9 and 11 are equally far away, and "beta" goes before "zeta"; compared by raw
    // bytes, "Zeta" would win. The one without a price comes last although its name sorts first.
    EXPECT_EQ(rankAlternatives(asked("10"), candidates).groups[2].productIds,
              (std::vector<std::string>{"k-10a", "k-10b", "k-9", "k-11", "k-none"}));
    // When the asked product has no price there is no distance to measure, and the cheaper
    // candidate comes first.
    EXPECT_EQ(rankAlternatives(asked(), {sameEffect("dear", "3.5", "a"), sameEffect("cheap", "2.25", "b")})
                  .groups[2]
                  .productIds,
              (std::vector<std::string>{"cheap", "dear"}));
    EXPECT_EQ(rankAlternatives(asked(), {sameEffect("k-b", std::nullopt, "Bravo"), sameEffect("k-a", std::nullopt, "alpha")})
                  .groups[2]
                  .productIds,
              (std::vector<std::string>{"k-a", "k-b"}));
}

TEST(AlternativesRank, KeepsTheBestEightOfAGroup) {
    std::vector<CandidateProduct> candidates;
    // Candidates arrive dearest first, so cutting the list before sorting would keep the wrong
    // eight.
    for (int at = 12; at > 0; --at) {
        candidates.push_back(candidate("k" + std::to_string(at), {}, {"e-1"}, std::to_string(at)));
    }
    const RankedAlternatives ranked = rankAlternatives(asked(), candidates);
    EXPECT_EQ(ranked.groups[2].productIds,
              (std::vector<std::string>{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"}));
    EXPECT_TRUE(ranked.groups[0].productIds.empty());
}

TEST(AlternativesRank, PriceShapes) {
    // The fraction is padded to four digits: "12.5" becomes 12 * 10000 + 5000 = 125000. Leading
    // zeros are allowed.
    const std::vector<std::pair<std::string, std::int64_t>> accepted{
        {"12.5", 125000}, {"0.0001", 1}, {"7", 70000}, {"007.10", 71000}};
    for (const auto& [text, value] : accepted) EXPECT_EQ(priceTenThousandths(text), value) << text;
    // The trailing newline catches a pattern match that stops at the end of a line. The last text
    // has only digits but exceeds 64 bits, and must give the same failure instead of a wrapped
    // number.
    for (const std::string text : {"12.5\n", "1.23456", "-1", "1.", ".5", "", "1,5", " 1", "99999999999999999999"}) {
        try {
            priceTenThousandths(text);
            ADD_FAILURE() << text;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), "Not a price with at most four decimal places: " + text);
        }
    }
}

}  // namespace
}  // namespace tovera
