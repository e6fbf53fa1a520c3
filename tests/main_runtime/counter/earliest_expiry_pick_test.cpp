#include <gtest/gtest.h>

#include "main_runtime/counter/counter_choices.h"
#include "main_runtime/counter/earliest_expiry_pick.h"
#include "protocol/core/failures.h"

namespace tovera::test {
namespace {

using Split = std::vector<std::pair<std::string, std::string>>;

std::optional<Split> stocksOf(const std::optional<std::vector<std::pair<CounterChoice, std::string>>>& split) {
    if (!split) return std::nullopt;
    Split stocks;
    for (const auto& [choice, quantity] : *split) stocks.emplace_back(choice.stockId, quantity);
    return stocks;
}

// A with 2 whole units expiring first, B with 5 later.
const CounterChoice kA = choiceOf("A", "2025-03-31", "2.000000");
const CounterChoice kB = choiceOf("B", "2025-06-30", "5.000000");

TEST(EarliestExpiryFirstTest, SplitsAWantedQuantityEarliestFirstInWholeUnits) {
    struct Case {
        std::vector<CounterChoice> choices;
        std::string wanted;
        std::optional<Split> split;
    };
    CounterChoice halfLeft = choiceOf("A", "2025-03-31", "2.500000");
    CounterChoice undated = choiceOf("C", std::nullopt, "9.000000", std::nullopt);
    const std::vector<Case> cases{
        {{kB, kA}, "3", Split{{"A", "2.000000"}, {"B", "1.000000"}}},
        {{kA, kB}, "2.5", Split{{"A", "2.000000"}, {"B", "0.500000"}}},
        // A's own half unit of base stock takes the fraction.
        {{halfLeft, kB}, "2.5", Split{{"A", "2.500000"}}},
        {{kA, kB}, "8", std::nullopt},
        {{kA, kB}, "0", std::nullopt},
        {{}, "1", std::nullopt},
        // Without a factor everything goes on the earliest batch.
        {{kB, undated, kA}, "4", Split{{"A", "4.000000"}}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(stocksOf(earliestExpiryFirst(row.choices, row.wanted)), row.split) << row.wanted;
    }
    EXPECT_THROW(earliestExpiryFirst({kA}, "1.0000001"), FormatException);
}

TEST(EarliestExpiryFirstTest, SplitsADiscountInProportionWithTheRemainderLast) {
    EXPECT_EQ(splitDiscount("1.0000", {"1.000000", "2.000000"}), (std::vector<std::string>{"0.3333", "0.6667"}));
    EXPECT_EQ(splitDiscount("1", {"0", "0"}), (std::vector<std::string>{"0.0000", "1.0000"}));
    EXPECT_EQ(splitDiscount("0.0005", {"1", "1", "1"}), (std::vector<std::string>{"0.0001", "0.0001", "0.0003"}));
}

TEST(EarliestExpiryFirstTest, CountsWholeUnitsOfChoicesWithAFactor) {
    CounterChoice strip = choiceOf("A", "2025-03-31", "25.000000", "10.000000");
    CounterChoice loose = choiceOf("B", "2025-03-31", "7.000000", std::nullopt);
    EXPECT_EQ(wholeUnitsAvailable({strip, loose, kB}), "7");
}

TEST(SellFirstTest, SuggestsOnlyAnEarlierDatedBatchOfAnotherStock) {
    CounterChoice undated = choiceOf("C", std::nullopt, "9.000000");
    CounterChoice sameDay = choiceOf("B0", "2025-06-30", "1.000000");
    EXPECT_EQ(sellFirst(kB, {kB, kA})->stockId, "A");
    EXPECT_FALSE(sellFirst(kA, {kA, kB, undated}));
    EXPECT_EQ(sellFirst(undated, {undated, kB, kA})->stockId, "A");
    EXPECT_FALSE(sellFirst(kB, {kB, sameDay}));
    EXPECT_FALSE(sellFirst(choiceOf("B", "2025-06-30", "1.000000", std::nullopt), {kA}));
}

TEST(SellBeforeTest, AnswersAnEarlierBatchOnlyWhileAWholeUnitIsLeftAfterTheCart) {
    EXPECT_FALSE(sellBefore({cartLine("B", "1"), cartLine("A", "2")}, {kA, kB}));
    EXPECT_EQ(sellBefore({cartLine("B", "1"), cartLine("A", "1")}, {kA, kB})->stockId, "A");
    EXPECT_EQ(sellBefore({cartLine("B", "1")}, {kA, kB})->stockId, "A");
    // An unknown line or one on the earliest batch asks for nothing.
    EXPECT_FALSE(sellBefore({cartLine("Z", "1"), cartLine("A", "1")}, {kA, kB}));
}

TEST(SellBeforeTest, PassesOverOtherProductsUnitsBlockedBatchesAndStopsAtAnUndatedOne) {
    CounterChoice other = choiceOf("A", "2025-03-31", "2.000000");
    other.productId = "Q";
    CounterChoice otherUnit = kA;
    otherUnit.unitId = "strip";
    CounterChoice blocked = kA;
    blocked.blocked = "NO_AVAILABLE_STOCK";
    CounterChoice undated = choiceOf("U", std::nullopt, "9.000000");
    CounterChoice undatedChosen = choiceOf("V", std::nullopt, "1.000000");
    for (const CounterChoice& earlier : {other, otherUnit, blocked}) {
        EXPECT_FALSE(sellBefore({cartLine("B", "1")}, {earlier, kB}));
    }
    EXPECT_FALSE(sellBefore({cartLine("V", "1")}, {undated, undatedChosen}));
    EXPECT_EQ(sellBefore({cartLine("V", "1")}, {undatedChosen, kA})->stockId, "A");

    // Without product ids the names tell products apart.
    CounterChoice named = kA;
    CounterChoice chosen = kB;
    named.productId.reset();
    chosen.productId.reset();
    EXPECT_EQ(sellBefore({cartLine("B", "1")}, {named, chosen})->stockId, "A");
    named.name = "R";
    EXPECT_FALSE(sellBefore({cartLine("B", "1")}, {named, chosen}));
}

}  // namespace
}  // namespace tovera::test
