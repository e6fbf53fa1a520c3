/*
 * Checks how points are earned from an amount and how a whole number of points is divided over
 * weighted lines. The cases fix rounding, ties and input that yields nothing.
 */
#include "main_runtime/loyalty/loyalty_math.h"

#include <gtest/gtest.h>

namespace tovera {
namespace {

BigInteger money(const char* text) { return Money(text).units(); }

// Reads the shares back by id in input order, so that each result stands at its weight's position
// whatever order the returned map has.
std::vector<BigInteger> spread(const std::vector<int>& weights, int total) {
    std::vector<std::pair<std::string, BigInteger>> pairs;
    for (std::size_t at = 0; at < weights.size(); ++at) pairs.emplace_back("line" + std::to_string(at), weights[at]);
    const auto shares = shareOver(pairs, total);
    std::vector<BigInteger> out;
    for (const auto& [id, weight] : pairs) out.push_back(shares.at(id));
    return out;
}

TEST(LoyaltyMath, EarnsWholeEarnAmountsOnly) {
    EXPECT_EQ(earnedPoints(money("249.9999"), money("100.0000")), 2);
    EXPECT_EQ(earnedPoints(money("99.9999"), money("100.0000")), 0);
    EXPECT_EQ(earnedPoints(money("500"), money("0")), 0);
    EXPECT_EQ(earnedPoints(money("500"), money("-1")), 0);
    EXPECT_EQ(earnedPoints(money("-500"), money("10")), 0);
}

TEST(LoyaltyMath, SpreadsPointsByLargestRemainder) {
    struct Case {
        std::vector<int> weights;
        int total;
        std::vector<BigInteger> shares;
    };
    // Three equal weights get 3 each of 10, and the point left goes to the first. For 600000 and
    // 400000, 9 points give 5.4 and 3.6; the larger remainder takes the last point, hence 5 and 4.
    // A negative weight counts as zero.
    for (const Case& row : std::vector<Case>{{{1, 1, 1}, 10, {4, 3, 3}},
                                             {{-2, 1}, 3, {0, 3}},
                                             {{0, 0}, 5, {0, 0}},
                                             {{2, 3}, 0, {0, 0}},
                                             {{600000, 400000}, 9, {5, 4}}}) {
        EXPECT_EQ(spread(row.weights, row.total), row.shares) << row.total;
    }
    EXPECT_TRUE(shareOver({}, 4).empty());
}

}  // namespace
}  // namespace tovera
