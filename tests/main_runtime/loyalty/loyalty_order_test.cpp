/*
 * Exercises the way an order's lines become loyalty figures and how a points offer is read and
 * checked. Lines first go through eligibleLines, which takes off insurance money and may leave
 * medicine lines out; the result feeds pointsRoom for what points may still pay, and
 * closureLoyaltyBlock for what was earned and spent. The PointsPay cases start from one sample
 * offer and change a few fields of it.
 */
#include "main_runtime/loyalty/loyalty_order.h"

#include <gtest/gtest.h>

#include "protocol/sales/loyalty_pay.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

BigInteger money(const char* text) { return Money(text).units(); }

Json line(const char* id, const char* stock, const char* total) {
    return {{"id", id}, {"branch_batch_stock_id", stock}, {"line_total", total}};
}

const MedicineStockTest medicineIsA = [](const std::string& stock) { return stock == "stock-a"; };

LoyaltySnapshot::Settings settings(bool enabled, bool medicines) {
    return {.enabled = enabled,
            .earnAmount = money("10.0000"),
            .pointValue = money("1.0000"),
            .minPoints = 10,
            .expiryMonths = 2,
            .medicinesAllowed = medicines};
}

// The ids come out of eligibleLines in lower case, and closureLoyaltyBlock matches them against
// its own lines to decide where spent points may go.
std::set<std::string> idsOf(const std::vector<EligibleLine>& lines) {
    std::set<std::string> ids;
    for (const EligibleLine& eligible : lines) ids.insert(eligible.id);
    return ids;
}

TEST(LoyaltyOrder, ClosureEarnsOnEveryLineAndSpendsOnPayableOnes) {
    const std::vector<Json> lines{line("A", "stock-a", "60.0000"), line("B", "stock-b", "40.0000")};
    const auto all = eligibleLines(0, medicineIsA, lines, true);
    const auto payable = eligibleLines(0, medicineIsA, lines, false);
    // The 10.00 paid with points comes off the 100.00 total, so 90.00 at 10.00 a point earns 9.
    // Split 60 to 40 that is 5.4 and 3.6, rounded to 5 and 4. The 10 spent points all land on b,
    // because a is a medicine line and not in the payable set.
    const std::optional<Json> block =
        closureLoyaltyBlock("CUST", all, settings(true, false), idsOf(payable), money("10.0000"), 10);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->dump(),
              R"({"customer_id":"cust","earn_amount":"10.0000","point_value":"1.0000","medicines_allowed":false,)"
              R"("eligible_base":"90.0000","earned_points":"9","lines":[)"
              R"({"order_line_id":"a","eligible":"60.0000","earned_points":"5","spent_points":"0"},)"
              R"({"order_line_id":"b","eligible":"40.0000","earned_points":"4","spent_points":"10"}]})");
}

TEST(LoyaltyOrder, ClosureBlockOnlyWhenPointsMoved) {
    const auto lines = eligibleLines(0, medicineIsA, {line("a", "stock-b", "100.0000")}, true);
    const std::set<std::string> payable{"a"};
    EXPECT_FALSE(closureLoyaltyBlock("c", lines, settings(false, true), payable, 0, 0));
    // With the programme off nothing is earned, but points that were spent must still be recorded:
    // 12.00 off 100.00 leaves a base of 88.00.
    const std::optional<Json> off = closureLoyaltyBlock("c", lines, settings(false, true), payable, money("12"), 12);
    ASSERT_TRUE(off);
    EXPECT_EQ((*off)["earned_points"], "0");
    EXPECT_EQ((*off)["eligible_base"], "88.0000");
    EXPECT_EQ((*off)["lines"][0]["spent_points"], "12");
}

TEST(LoyaltyOrder, InsuranceMoneyIsSpreadBeforeMedicineLinesLeave) {
    const std::vector<Json> lines{line("A", "stock-a", "60.0000"), line("B", "stock-b", "40.0000")};
    // 50.00 split 60 to 40 takes 30.00 from A and 20.00 from B, and only then is A dropped,
    // leaving 20.00. Dropping A first would put the whole 50.00 on B's 40.00.
    const auto payable = eligibleLines(money("50.0000"), medicineIsA, lines, false);
    ASSERT_EQ(payable.size(), 1u);
    EXPECT_EQ(payable[0].id, "b");
    EXPECT_EQ(moneyText(payable[0].eligible), "20.0000");
    EXPECT_EQ(moneyText(pointsRoom(payable, money("5"))), "15.0000");
    // 25.00 already paid exceeds the 20.00 payable, and the room stops at zero instead of going
    // negative.
    EXPECT_EQ(moneyText(pointsRoom(payable, money("25"))), "0.0000");

    const auto all = eligibleLines(money("50.0000"), medicineIsA, lines, true);
    // Insurance leaves 30.00 and 20.00, so 5 points are earned and 3 of them go to line a. That
    // line spends none, since the payable set holds b alone.
    const auto block = closureLoyaltyBlock("c", all, settings(true, false), idsOf(payable), 0, 4);
    ASSERT_TRUE(block);
    EXPECT_EQ((*block)["lines"][0]["eligible"], "30.0000");
    EXPECT_EQ((*block)["lines"][0]["earned_points"], "3");
    EXPECT_EQ((*block)["lines"][0]["spent_points"], "0");
    EXPECT_EQ((*block)["lines"][1]["spent_points"], "4");
}

TEST(LoyaltyOrder, EligibleLinesRefuseWhatCannotBeSpread) {
    // A line total of zero gives no proportion by which to divide the 1.00. With no lines at all
    // the answer is an empty list, even though 5.00 of insurance money is passed.
    EXPECT_EQ(formatRefusal([] { eligibleLines(money("1"), medicineIsA, {line("a", "s", "0.0000")}, true); }),
              "Cannot split an amount over nothing");
    EXPECT_EQ(formatRefusal([] { eligibleLines(0, medicineIsA, {line("a", "s", "12.34567")}, true); }),
              "Excess decimal scale");
    EXPECT_TRUE(eligibleLines(money("5"), medicineIsA, {}, true).empty());
}

Json offer() {
    return {{"method",
             {{"id", "6f1c1f7e-7c53-4c43-9a3d-1d6a1d2f0b11"},
              {"name", "Points"},
              {"kind", "IMMEDIATE_DISBURSEMENT"},
              {"gives_change", false},
              {"system_key", "POINTS"}}},
            {"customer_name", "Mona"},
            {"balance", "40"},
            {"available", 30},
            {"min_points", "10"},
            {"point_value", "0.5000"},
            {"max_money", "12.0000"},
            {"synced_at", "2026-03-01T08:00:00Z"}};
}

TEST(PointsPayOffer, RoundTripsAndChecksTypedPoints) {
    const std::optional<PointsPay> read = PointsPay::fromJson(offer());
    ASSERT_TRUE(read);
    Json written = offer();
    // The offer carries this count as a number; the reader accepts that and toJson writes it as
    // text.
    written["available"] = "30";
    EXPECT_EQ(read->toJson().dump(), written.dump());
    EXPECT_EQ(moneyText(read->money(15)), "7.5000");

    struct Case {
        int points;
        std::optional<std::string> problem;
    };
    // 31 points are worth 15.50, above the 12.00 limit as well, yet the available count is what
    // gets reported. 24 points make exactly 12.00 and pass, 25 make 12.50. Zero points raise no
    // problem despite the minimum of 10.
    for (const Case& row : std::vector<Case>{{0, std::nullopt},
                                             {5, "BELOW_MINIMUM"},
                                             {31, "OVER_AVAILABLE"},
                                             {25, "OVER_ELIGIBLE"},
                                             {24, std::nullopt}}) {
        EXPECT_EQ(read->problem(row.points), row.problem) << row.points;
    }
    Json fewer = offer();
    // 5 points are both more than the 3 available and below the minimum of 10; the minimum is
    // reported first.
    fewer["available"] = "3";
    EXPECT_EQ(PointsPay::fromJson(fewer)->problem(5), "BELOW_MINIMUM");
}

TEST(PointsPayOffer, ReadsAsNoneWhenNotAWholePointsOffer) {
    Json onAccount = offer();
    onAccount["method"]["system_key"] = "ON_ACCOUNT";
    Json noBalance = offer();
    noBalance.erase("balance");
    Json badMoney = offer();
    badMoney["max_money"] = "12.00001";
    // One bad part makes the whole value read as none, without an exception: another method's key,
    // a missing balance, money with five decimals, or JSON that is not an object.
    for (const Json& value : {onAccount, noBalance, badMoney, Json("points"), Json::array()}) {
        EXPECT_FALSE(PointsPay::fromJson(value)) << value.dump();
    }
    Json bare = offer();
    bare.erase("customer_name");
    bare["synced_at"] = nullptr;
    const std::optional<PointsPay> read = PointsPay::fromJson(bare);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fields().customerName, "");
    EXPECT_EQ(read->fields().syncedAt, "");
}

}  // namespace
}  // namespace tovera
