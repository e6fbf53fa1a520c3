/*
 * Checks how counter choices, one per stock and unit, are ordered and folded into one row per
 * product, and how the walk-in customer is found. The choices start from the shared product "P",
 * and small helpers set only what a case needs and reduce results to "stock/unit" texts. Input
 * order matters throughout, since it settles ties between products, units and codes.
 */
#include <gtest/gtest.h>

#include "main_runtime/counter/counter_choices.h"
#include "main_runtime/counter/counter_product_rows.h"

namespace tovera::test {
namespace {

// The factor is how many of the smallest unit this unit holds; it may be empty or unreadable text.
CounterChoice unitOf(std::string stockId, std::string unitId, std::optional<std::string> factor,
                     std::optional<std::string> expiry = "2026-01-01", std::string available = "20.000000") {
    CounterChoice choice = choiceOf(std::move(stockId), std::move(expiry), std::move(available), std::move(factor));
    choice.unitId = std::move(unitId);
    return choice;
}

// Names each choice by stock and unit, so one comparison covers both the selection and its order.
std::vector<std::string> unitsIn(const std::vector<CounterChoice>& choices) {
    std::vector<std::string> units;
    for (const CounterChoice& choice : choices) units.push_back(choice.stockId + "/" + choice.unitId);
    return units;
}

// Product P was seen first, so its choices come before Q's. The two units of 20 tie and keep their
// input order; a missing factor and the unreadable "x" sort after every readable one.
TEST(CounterProductRowsTest, PutsTheLargestUnitFirstWithinEachProductInFirstSeenOrder) {
    CounterChoice one = unitOf("S", "u1", "1.000000");
    CounterChoice twenty = unitOf("S", "u20", "20.000000");
    CounterChoice twentyToo = unitOf("T", "u20", "20.000000");
    CounterChoice unsized = unitOf("S", "none", std::nullopt);
    CounterChoice unreadable = unitOf("S", "bad", "x");
    CounterChoice otherProduct = unitOf("Q", "u1", "1.000000");
    otherProduct.productId = "Q";
    EXPECT_EQ(unitsIn(boxFirst({one, unsized, otherProduct, twenty, unreadable, twentyToo})),
              (std::vector<std::string>{"S/u20", "T/u20", "S/u1", "S/none", "S/bad", "Q/u1"}));
}

TEST(CounterProductRowsTest, GroupsByProductIdThenLocalProductIdThenName) {
    CounterChoice local1 = unitOf("S", "u", "1");
    CounterChoice local2 = unitOf("T", "u", "1");
    // choiceOf gives each choice product id "P", which would win the grouping, so it is cleared to
    // reach the next key.
    local1.productId.reset();
    local2.productId.reset();
    local1.localProductId = local2.localProductId = "L";
    CounterChoice named1 = unitOf("U", "u", "1");
    CounterChoice named2 = unitOf("V", "u", "1");
    named1.productId.reset();
    named2.productId.reset();
    named1.name = named2.name = "N";
    // The two pairs are interleaved, so neighbouring choices alone could not form these groups.
    const std::vector<CounterProductRow> rows = productRows({local1, named1, local2, named2});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(unitsIn(rows[0].choices()), (std::vector<std::string>{"S/u", "T/u"}));
    EXPECT_EQ(unitsIn(rows[1].choices()), (std::vector<std::string>{"U/u", "V/u"}));
}

TEST(CounterProductRowsTest, ShowsTheEarliestStockOfTheFirstSellableUnitWithEveryStockCountedOnce) {
    // The later stock's box comes first in the input; each stock is offered as box and strip.
    CounterChoice lateBox = unitOf("LATE", "box", "10.000000", "2026-09-01", "30.000000");
    CounterChoice lateStrip = unitOf("LATE", "strip", "1.000000", "2026-09-01", "30.000000");
    CounterChoice earlyBox = unitOf("EARLY", "box", "10.000000", "2026-03-01", "12.500000");
    CounterChoice earlyStrip = unitOf("EARLY", "strip", "1.000000", "2026-03-01", "12.500000");
    // A third stock that cannot be sold: it adds its code to the row but is not counted as a
    // batch.
    CounterChoice emptyBox = unitOf("GONE", "box", "10.000000", std::nullopt, "0.000000");
    emptyBox.blocked = "NO_AVAILABLE_STOCK";
    lateBox.codes = {"111"};
    earlyStrip.codes = {"222", "111"};
    emptyBox.codes = {"333"};
    const std::vector<CounterProductRow> rows = productRows({lateBox, lateStrip, earlyBox, earlyStrip, emptyBox});
    ASSERT_EQ(rows.size(), 1u);
    const CounterChoice& shown = rows[0].shown();
    EXPECT_EQ(shown.stockId, "EARLY");
    EXPECT_EQ(shown.unitId, "box");
    // 30 + 12.5 + 0 = 42.5. Adding up choices instead of stocks would count box and strip
    // separately and give 85.
    EXPECT_EQ(shown.available, "42.500000");
    // Codes are gathered with the boxes first: "111" and "333" from boxes, then "222" from the
    // strip, whose second "111" is a duplicate.
    EXPECT_EQ(shown.codes, (std::vector<std::string>{"111", "333", "222"}));
    EXPECT_FALSE(shown.blocked);
    EXPECT_EQ(rows[0].batches(), 2u);
    // units() follows the shown stock, while unitNames() takes the first choice met for each unit,
    // here from the later stock.
    EXPECT_EQ(unitsIn(rows[0].units()), (std::vector<std::string>{"EARLY/box", "EARLY/strip"}));
    EXPECT_EQ(unitsIn(rows[0].unitNames()), (std::vector<std::string>{"LATE/box", "LATE/strip"}));
}

TEST(CounterProductRowsTest, KeepsTheChoiceAsItIsWhenNothingSellsOrAQuantityDoesNotRead) {
    CounterChoice blocked = unitOf("S", "box", "10.000000", std::nullopt, "0.000000");
    blocked.blocked = "NO_AVAILABLE_STOCK";
    blocked.codes = {"1"};
    CounterChoice blockedStrip = unitOf("S", "strip", "1.000000", std::nullopt, "0.000000");
    blockedStrip.blocked = "NO_AVAILABLE_STOCK";
    // With nothing to sell, the largest unit is still shown and keeps its reason, although the
    // strip came first. The result is copied because the rows are a temporary that ends with this
    // statement.
    const CounterChoice allBlocked = productRows({blockedStrip, blocked})[0].shown();
    EXPECT_EQ(allBlocked.unitId, "box");
    EXPECT_EQ(allBlocked.blocked, "NO_AVAILABLE_STOCK");

    // "lots" cannot be added to 5, so the shown choice keeps its own quantity, and its codes are
    // not merged with the other stock's either.
    CounterChoice malformed = unitOf("S", "box", "10.000000", "2026-01-01", "lots");
    malformed.codes = {"1"};
    CounterChoice other = unitOf("T", "box", "10.000000", "2026-02-01", "5.000000");
    other.codes = {"2"};
    const CounterChoice shown = productRows({malformed, other})[0].shown();
    EXPECT_EQ(shown.available, "lots");
    EXPECT_EQ(shown.codes, (std::vector<std::string>{"1"}));
}

TEST(CounterProductRowsTest, FindsTheFirstActiveWalkInCustomer) {
    // The customers fail in turn for not being walk-in, for being stopped and for having no id.
    // The last has no status, which counts as active.
    const std::vector<CounterCustomer> customers{
        CounterCustomer(Json{{"id", "regular"}, {"status", "ACTIVE"}}),
        CounterCustomer(Json{{"id", "stopped"}, {"status", "STOPPED"}, {"is_walk_in", true}}),
        CounterCustomer(Json{{"status", "ACTIVE"}, {"is_walk_in", true}}),
        CounterCustomer(Json{{"id", "walk-in"}, {"is_walk_in", true}}),
    };
    EXPECT_EQ(walkInCustomerId(customers), "walk-in");
    EXPECT_FALSE(walkInCustomerId({customers[0], customers[1]}));
    EXPECT_TRUE(isWalkInCustomer(Json{{"is_walk_in", true}}));
    // Only a JSON true counts; the text "true" does not.
    EXPECT_FALSE(isWalkInCustomer(Json{{"is_walk_in", "true"}}));
    EXPECT_FALSE(isWalkInCustomer(Json::object()));
}

}  // namespace
}  // namespace tovera::test
