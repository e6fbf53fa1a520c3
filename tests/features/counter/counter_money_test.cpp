/*
 * Checks the counter's pure calculations: what an order still owes, the parts of its discount, and
 * how a typed quantity changes a cart. Orders are built as Json with decimal texts and carts as
 * plain values, so no database, controller or screen takes part. Most tests run a table of cases
 * through one function and name the failing row in the message. Amounts appear in two forms, texts
 * with four decimals and BigInteger units of a ten-thousandth, so 1.2345 is 12345. The tables also
 * fix which readings are lenient and count bad text as 0, and which are strict and throw
 * FormatException.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/counter/counter_edits.h"
#include "features/counter/order_money.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

std::optional<std::string> text(const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; }

// A null total leaves its key out of the order altogether, which is how the cases tell a missing
// total from one that is there but does not read.
CounterOrder orderOf(const char* grand, const char* captured, Json lines = Json::array()) {
    Json order = {{"lines", lines}};
    if (grand) order["grand_total"] = grand;
    if (captured) order["captured_total"] = captured;
    return CounterOrder(order);
}

// An empty change or paid means that the money reports none, which is not the same as reporting
// "0.0000".
struct TotalsCase {
    const char* grand;
    const char* captured;
    const char* due;
    bool covered;
    std::optional<std::string> change;
    std::optional<std::string> paid;
};

TEST(OrderMoney, DueCoveredAndChangeFollowTheTwoTotals) {
    // Due is the grand total less the captured one and stops at zero: 100 less 40 leaves 60.0000,
    // while 100 less 150 leaves 0.0000 and gives 50.0000 back as change. Paid and change come
    // together and only when something is left over, so an exact payment has neither. Results
    // always carry four decimals, even where the input was "100" and "150.5". A captured total
    // that does not read counts as nothing paid, so the whole 100.0000 stays due.
    const std::vector<TotalsCase> cases = {
        {"100.0000", "150.0000", "0.0000", true, "50.0000", "100.0000"},
        {"100.0000", "40.0000", "60.0000", false, {}, {}},
        {"100.0000", "100.0000", "0.0000", true, {}, {}},
        {nullptr, nullptr, "0.0000", true, {}, {}},
        // A fifth decimal reads as 0 where reading is lenient, and fails the strict reading.
        {"100.00001", "0", "0.0000", true, {}, {}},
        {"100", "150.5", "0.0000", true, "50.5000", "100.0000"},
        {"100.0000", "abc", "100.0000", false, {}, {}},
    };
    for (const TotalsCase& row : cases) {
        // The order is a named variable, so it outlives the money computed from it even if
        // OrderMoney only refers to it.
        const CounterOrder order = orderOf(row.grand, row.captured);
        const OrderMoney money(order);
        SCOPED_TRACE(std::string(row.grand ? row.grand : "none") + " / " + (row.captured ? row.captured : "none"));
        EXPECT_EQ(money.due(), row.due);
        EXPECT_EQ(money.covered(), row.covered);
        EXPECT_EQ(money.paidAndChange().change, row.change);
        EXPECT_EQ(money.paidAndChange().paid, row.paid);
    }
}

TEST(OrderMoney, UnitsReadsLenientlyAndOnlyFormatFailuresCountAsZero) {
    // A leading minus is accepted, so "-2" gives -20000. A plus sign, a blank or comma between
    // digits, a fifth decimal and a number of twenty digits each give 0 instead of an exception.
    const std::vector<std::pair<std::optional<std::string>, BigInteger>> cases = {
        {text("1.2345"), 12345}, {text("-2"), -20000}, {std::nullopt, 0},     {text("+1"), 0},
        {text("1 000"), 0},      {text("1,000"), 0},   {text("1.23456"), 0}, {text("10000000000000000000"), 0},
    };
    for (const auto& [value, units] : cases) EXPECT_EQ(OrderMoney::units(value), units) << value.value_or("none");
}

TEST(OrderMoney, LotDiscountIsLenientAndCustomerDiscountStrict) {
    const Json lot = {{"discount_snapshot", {{"lot_amount", "1.2345"}}}};
    // Two lines of 1.2345 each add up to 24690 units.
    EXPECT_EQ(OrderMoney(orderOf("1", "0", Json::array({lot, lot}))).lotDiscount(), 24690);
    const Json none = {{"discount_snapshot", {{"amount", "1.0000"}}}};
    const Json bad = {{"discount_snapshot", {{"lot_amount", "x"}, {"customer_amount", "x"}}}};
    // Three ways of having no lot discount: a snapshot without lot_amount, a line without a
    // snapshot, and a lot_amount that is no number. Each adds 0 and none of them stops the sum.
    EXPECT_EQ(OrderMoney(orderOf("1", "0", Json::array({none, Json::object(), bad}))).lotDiscount(), 0);

    // Without included taxes the net discount is the quoted one.
    const Json customerA = {{"discount_snapshot", {{"amount", "2.5"}, {"quoted_amount", "2.5"}, {"customer_amount", "2.5"}}}};
    const Json customerB = {{"discount_snapshot", {{"amount", "0.25"}, {"quoted_amount", "0.25"}, {"customer_amount", "0.25"}}}};
    // 2.5 and 0.25 make 2.75, which is 27500 units; the third line has no customer_amount and adds
    // nothing.
    EXPECT_EQ(OrderMoney(orderOf("1", "0", Json::array({customerA, customerB, none}))).customerDiscount(), 27500);
    // The same bad line that the lot discount counted as 0 makes the customer discount throw.
    EXPECT_THROW(OrderMoney(orderOf("1", "0", Json::array({bad}))).customerDiscount(), FormatException);
}

// The order's discount total is its lines' net discounts, after the taxes their prices hold; the parts
// listed under it are on that basis, so neither is ever larger than the discount it is part of.
TEST(OrderMoney, TheLotAndCustomerPartsAreTakenOnTheNetDiscountsBasis) {
    // The expected lot and customer are units on the net basis, while customer_amount in the
    // snapshots is on the quoted one. In the customer row, 5.0000 quoted therefore comes out as
    // 43859. In the row with both, 2.5000 quoted comes out as 21930, exactly what the net 6.5789
    // leaves after the lot's 4.3859.
    struct Case {
        const char* name;
        Json snapshot;
        BigInteger lot;
        BigInteger customer;
    };
    // A box of 50.00 with 14 % included: 10 % off quotes 5.0000 and nets 4.3859.
    const std::vector<Case> cases = {
        {"lot alone", {{"amount", "4.3859"}, {"quoted_amount", "5.0000"}, {"lot_percent", "10"},
                       {"lot_quoted_amount", "5.0000"}, {"lot_amount", "4.3859"}}, 43859, 0},
        {"customer alone", {{"amount", "4.3859"}, {"quoted_amount", "5.0000"}, {"customer_amount", "5.0000"}}, 0, 43859},
        {"both", {{"amount", "6.5789"}, {"quoted_amount", "7.5000"}, {"customer_amount", "2.5000"}, {"lot_percent", "10"},
                  {"lot_quoted_amount", "5.0000"}, {"lot_amount", "4.3859"}}, 43859, 21930},
    };
    for (const Case& c : cases) {
        const CounterOrder order = orderOf("1", "0", Json::array({Json{{"discount_snapshot", c.snapshot}}}));
        const OrderMoney money(order);
        EXPECT_EQ(money.lotDiscount(), c.lot) << c.name;
        EXPECT_EQ(money.customerDiscount(), c.customer) << c.name;
        // Every row needs an amount, because reading a key of a const Json requires that the key
        // exists.
        EXPECT_LE(money.lotDiscount() + money.customerDiscount(), OrderMoney::units(c.snapshot["amount"].get<std::string>()))
            << c.name;
    }
}

TEST(OrderMoney, LinesTotalFailsOnAMissingOrMalformedLineTotal) {
    // 10.5000 and 0.2500 make 10.75, so 107500 units.
    const CounterOrder order = orderOf("1", "0", Json::array({{{"line_total", "10.5000"}}, {{"line_total", "0.2500"}}}));
    EXPECT_EQ(OrderMoney::linesTotal(order.lines()), 107500);
    // The value is absent, has a fifth decimal, or is a Json number where a text is required. A
    // sound line stands before each of them, so the sum must fail even when it has already begun
    // well.
    for (const Json& line : {Json::object(), Json{{"line_total", "1.00001"}}, Json{{"line_total", 5}}}) {
        const CounterOrder broken = orderOf("1", "0", Json::array({{{"line_total", "1"}}, line}));
        EXPECT_THROW(OrderMoney::linesTotal(broken.lines()), FormatException) << line.dump();
    }
}

const std::string kStockA = "a1000000-0000-4000-8000-000000000001";
const std::string kStockB = "a1000000-0000-4000-8000-000000000002";
const std::string kStockC = "a1000000-0000-4000-8000-000000000003";
const std::string kBox = "b1000000-0000-4000-8000-000000000001";
const std::string kStrip = "b1000000-0000-4000-8000-000000000002";

CounterChoice choiceOf(const std::string& stock, const std::string& unit) {
    CounterChoice choice;
    choice.stockId = stock;
    choice.unitId = unit;
    return choice;
}

// Each line gives stock, unit, quantity, discount and line id. Stocks A and B are both sold by the
// box, so an edit of the whole unit touches l1 and l2, while the strip line l3 has to come through
// untouched.
CounterCart threeLines() {
    return {{kStockA, kBox, "1.000000", "0.0000", "l1"},
            {kStockB, kBox, "2.000000", "1.0000", "l2"},
            {kStockC, kStrip, "3.000000", "0.0000", "l3"}};
}

// The quantity is compared as text, so "4" and "4.000000" count as different; a line without an id
// shows as "new".
std::vector<std::string> ids(const CounterCart& cart) {
    std::vector<std::string> seen;
    for (const CounterCartLine& line : cart) seen.push_back(line.lineId.value_or("new") + "=" + line.quantity);
    return seen;
}

// An empty result means the edit was refused and there is no cart to send. A cart that merely lost
// a line is still a result.
struct EditCase {
    const char* name;
    std::string stock;
    std::string unit;
    std::string quantity;
    std::optional<std::vector<std::string>> result;
};

// A line is found by its stock and unit together: stock A by the strip is a new line although
// stock A by the box is already there. The typed text is kept as it is apart from the blanks
// around it, so "  2.5 " is stored as 2.5 and not padded to six decimals.
TEST(CounterEdits, QuantityEditMovesTheLineLastKeepsItsIdAndZeroRemoves) {
    const std::vector<EditCase> cases = {
        {"first of three moves last", kStockA, kBox, "4", std::vector<std::string>{"l2=2.000000", "l3=3.000000", "l1=4"}},
        {"blanks are trimmed", kStockB, kBox, "  2.5 ", std::vector<std::string>{"l1=1.000000", "l3=3.000000", "l2=2.5"}},
        {"a new unit goes last", kStockA, kStrip, "1", std::vector<std::string>{"l1=1.000000", "l2=2.000000", "l3=3.000000", "new=1"}},
        {"zero removes, the rest keep their order", kStockB, kBox, "0", std::vector<std::string>{"l1=1.000000", "l3=3.000000"}},
        {"below zero is no quantity and removes nothing", kStockC, kStrip, "-1", std::nullopt},
        {"zero without a line sends nothing", kStockC, kBox, "0", std::nullopt},
        {"letters send nothing", kStockA, kBox, "two", std::nullopt},
        {"a seventh decimal sends nothing", kStockA, kBox, "1.0000001", std::nullopt},
        {"an empty text sends nothing", kStockA, kBox, " ", std::nullopt},
    };
    const CounterCart cart = threeLines();
    for (const EditCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<CounterCart> edited = CounterEdits::quantityEdit(cart, choiceOf(row.stock, row.unit), "0.5000", row.quantity);
        // This must be an assertion that ends the test, since the next line reads the edited cart.
        ASSERT_EQ(edited.has_value(), row.result.has_value());
        if (edited) { EXPECT_EQ(ids(*edited), *row.result); }
    }
    // Read without a check because the first row above already showed that this very edit gives a
    // cart.
    const CounterCart edited = *CounterEdits::quantityEdit(cart, choiceOf(kStockA, kBox), "0.5000", "4");
    EXPECT_EQ(edited.back().discount, "0.5000");
    EXPECT_EQ(ids(cart), (std::vector<std::string>{"l1=1.000000", "l2=2.000000", "l3=3.000000"})) << "the given cart is unchanged";
}

// The box of stocks A (2 whole boxes, first to expire) and B (5 boxes).
std::vector<CounterChoice> boxBatches() {
    CounterChoice early = choiceOf(kStockA, kBox);
    early.firstExpiry = "2026-03-31";
    early.available = "2.000000";
    early.factor = "1.000000";
    CounterChoice late = choiceOf(kStockB, kBox);
    late.firstExpiry = "2026-09-30";
    late.available = "5.000000";
    late.factor = "1.000000";
    // The later batch is given first on purpose of the check: filling in the given order would put
    // all 3 boxes on stock B, so the expected results hold only if the edit orders the batches by
    // expiry itself.
    return {late, early};
}

std::vector<std::string> linesWithDiscounts(const CounterCart& cart) {
    std::vector<std::string> seen;
    for (const CounterCartLine& line : cart) {
        seen.push_back(line.lineId.value_or("new") + "=" + line.quantity + "/" + line.discount);
    }
    return seen;
}

// For 3 boxes with a discount of 3.0000, stock A gives its 2 and takes 2.0000, and stock B gives 1
// and takes 1.0000. The unit's lines move behind the others, so l3 comes first, and the discount
// l2 had before is replaced. Quantities are written with six decimals here, unlike in
// quantityEdit. The two batches hold 7 boxes together, which is why 8 is refused as a whole and
// not filled in part.
TEST(CounterEdits, EarliestExpiryEditSpreadsTheUnitOverItsBatchesAndSharesTheDiscount) {
    struct Case {
        const char* name;
        CounterCart cart;
        std::string discount;
        std::string quantity;
        std::optional<std::vector<std::string>> result;
    };
    // Lacks l1, so stock A has a batch but no line whose id could be kept.
    const CounterCart withoutEarly = {threeLines()[1], threeLines()[2]};
    const std::vector<Case> cases = {
        {"the earlier batch fills first, each keeps its line", threeLines(), "3.0000", "3",
         std::vector<std::string>{"l3=3.000000/0.0000", "l1=2.000000/2.0000", "l2=1.000000/1.0000"}},
        {"a batch without a line gets a new one", withoutEarly, "3.0000", "3",
         std::vector<std::string>{"l3=3.000000/0.0000", "new=2.000000/2.0000", "l2=1.000000/1.0000"}},
        {"a fraction goes where the stock still holds it", threeLines(), "0", "2.5",
         std::vector<std::string>{"l3=3.000000/0.0000", "l1=2.000000/0.0000", "l2=0.500000/0.0000"}},
        {"zero removes every line of the unit", threeLines(), "0", "0", std::vector<std::string>{"l3=3.000000/0.0000"}},
        {"more than the batches hold", threeLines(), "0", "8", std::nullopt},
        {"blanks are not trimmed", threeLines(), "0", " 3", std::nullopt},
        {"letters", threeLines(), "0", "two", std::nullopt},
        {"a discount that does not read", threeLines(), "1.00001", "3", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<CounterCart> edited =
            CounterEdits::earliestExpiryEdit(row.cart, boxBatches(), row.discount, row.quantity);
        ASSERT_EQ(edited.has_value(), row.result.has_value());
        if (edited) { EXPECT_EQ(linesWithDiscounts(*edited), *row.result); }
    }
}

TEST(CounterEdits, WithoutDropsThatVeryLineOnly) {
    CounterCart cart = threeLines();
    cart.push_back(cart.front());  // an equal line elsewhere stays
    // The line is identified by its address, not by its values, so the equal copy at the end stays
    // although its id is l1 too. The address is taken after the push_back, because growing the
    // cart may move its lines.
    const CounterCart rest = CounterEdits::without(cart, &cart.front());
    EXPECT_EQ(ids(rest), (std::vector<std::string>{"l2=2.000000", "l3=3.000000", "l1=1.000000"}));
    // The result points into the given cart and is null unless both the stock and the unit match.
    EXPECT_EQ(CounterEdits::lineOf(cart, choiceOf(kStockC, kStrip)), &cart[2]);
    EXPECT_EQ(CounterEdits::lineOf(cart, choiceOf(kStockC, kBox)), nullptr);
}

TEST(CounterEdits, UnitStartSumsTheUnitsLines) {
    const CounterCart cart = {{kStockA, kBox, "1.5", "1.0000", "l1"},
                              {kStockB, kBox, "2", "0.5000", "l2"},
                              {kStockC, kStrip, "7", "9.0000", "l3"}};
    // The two box lines give 1.5 + 2 = 3.500000 and 1.0000 + 0.5000 = 1.5000; the strip line is
    // left out. A unit without lines starts at quantity "1" and discount "0", and a quantity that
    // does not read throws.
    const CounterEdits::UnitStart start = CounterEdits::unitStart(cart, kBox);
    EXPECT_EQ(start.discount, "1.5000");
    EXPECT_EQ(start.quantity, "3.500000");
    const CounterEdits::UnitStart none = CounterEdits::unitStart(cart, "other");
    EXPECT_EQ(none.discount, "0");
    EXPECT_EQ(none.quantity, "1");
    EXPECT_THROW(CounterEdits::unitStart({{kStockA, kBox, "x", "0", "l1"}}, kBox), FormatException);
}

TEST(CounterEdits, TypedDiscountTakesOutTheAutomaticParts) {
    // The typed part is quoted_amount, or amount where nothing was quoted, less the customer and
    // lot parts: 5 - 2 - 1 = 2.0000. It stops at zero, so 1 less 2 gives 0.0000. In the third row
    // the quoted 1.0000 wins over an amount of 9.0000.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"quoted_amount", "5.0000"}, {"customer_amount", "2.0000"}, {"lot_quoted_amount", "1.0000"}}, "2.0000"},
        {{{"amount", "3.0000"}, {"customer_amount", "2.0000"}, {"lot_quoted_amount", "1.0000"}}, "0.0000"},
        {{{"quoted_amount", "1.0000"}, {"amount", "9.0000"}}, "1.0000"},
        {{{"quoted_amount", "1.0000"}, {"customer_amount", "2.0000"}}, "0.0000"},
        {Json::object(), "0.0000"},
    };
    for (const auto& [snapshot, typed] : cases) EXPECT_EQ(typedDiscount(snapshot), typed) << snapshot.dump();
    EXPECT_EQ(typedDiscount(std::nullopt), "0.0000");
    EXPECT_THROW(typedDiscount(Json{{"quoted_amount", "1.00001"}}), FormatException);
}

// The cart line carries only the typed discount: 3.0000 quoted less the lot's 1.0000 leaves
// 2.0000. No order gives an empty cart, but an order whose line lacks one of the four keys below
// throws.
TEST(CounterEdits, CartOfKeepsTheOrdersLinesAndFailsOnAMissingValue) {
    const Json line = {{"id", "l1"},
                       {"branch_batch_stock_id", kStockA},
                       {"packaging_unit_id", kBox},
                       {"sale_quantity", "2.000000"},
                       {"discount_snapshot", {{"quoted_amount", "3.0000"}, {"lot_quoted_amount", "1.0000"}}}};
    const CounterCart cart = CounterEdits::cartOf(CounterOrder(Json{{"lines", {line}}}));
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].stockId, kStockA);
    EXPECT_EQ(cart[0].unitId, kBox);
    EXPECT_EQ(cart[0].quantity, "2.000000");
    EXPECT_EQ(cart[0].discount, "2.0000");
    EXPECT_EQ(cart[0].lineId, "l1");
    EXPECT_TRUE(CounterEdits::cartOf(std::nullopt).empty());
    for (const char* key : {"id", "branch_batch_stock_id", "packaging_unit_id", "sale_quantity"}) {
        // Each round starts from a fresh copy, so exactly one key is missing and the exception can
        // be put down to it.
        Json broken = line;
        broken.erase(key);
        EXPECT_THROW(CounterEdits::cartOf(CounterOrder(Json{{"lines", {broken}}})), FormatException) << key;
    }
}

}  // namespace
}  // namespace tovera
