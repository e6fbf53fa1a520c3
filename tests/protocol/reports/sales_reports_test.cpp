/*
 * Checks how the sales, profitability, overview and loyalty answers are decoded from JSON and
 * which message a malformed one gives. For each report a builder returns a complete valid answer,
 * one test reads it and checks the values, and another hands it to expectRefusals with a table of
 * changes and messages. Some changes break two members at once to show which is read first. The
 * reports differ in strictness and in how they keep money, so a rule seen in one should not be
 * assumed in another.
 */
#include "protocol/reports/sales_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/mutation_table.h"

namespace tovera {
namespace {

using test::expectRefusals;

constexpr const char* kBranch = "aaaaaaaa-0000-4000-8000-000000000001";

// Gives the shape shared by the breakdown entries and the payment methods: an amount, and an
// object from branch id to amount. With one branch both carry the same text.
Json branchAmount(const char* amount) {
    return Json{{"amount", amount}, {"by_branch", {{kBranch, amount}}}};
}

// Returns a new document on each call, so a test can change its copy without affecting the others.
Json salesAnswer() {
    Json answer = Json::parse(R"({"granularity": "DAY", "from": "2024-01-01", "to": "2024-01-31",
        "total_sales": "1500.50", "gross_sales": "1600"})");
    answer["breakdown"] = {{"tax", branchAmount("10.00")},      {"discount", branchAmount("5.00")},
                           {"returns", branchAmount("20.00")},  {"gross_profit", branchAmount("300.00")},
                           {"delivery_fees", branchAmount("7.50")}};
    answer["branches"] = Json::array({{{"branch_id", kBranch}, {"branch_name", "Downtown"}}});
    answer["series"] = Json::array(
        {{{"branch_id", kBranch}, {"points", Json::array({{{"period", "2024-01-01"}, {"sales", "12.345"}}})}}});
    // A payment method is a branch amount with a name added at the same level, not nested under
    // it.
    Json card = branchAmount("900.00");
    card["name"] = "Card";
    answer["payment_methods"] = Json::array({card});
    // An empty list is valid here, while null in its place is refused in the table further down.
    answer["order_types"] = Json::array();
    return answer;
}

TEST(SalesReport, DecodesTheAnswer) {
    const SalesReport report = SalesReport::fromJson(salesAnswer());
    EXPECT_EQ(report.totalSales().toWire(), "1500.50");
    EXPECT_EQ(report.grossSales().toWire(), "1600.00");
    ASSERT_EQ(report.branches().size(), 1u);
    EXPECT_EQ(report.branches()[0].branchName(), "Downtown");
    // The point's 12.345 is rounded on reading, half away from zero, to 1235 hundredths.
    EXPECT_EQ(report.series()[0].points()[0].sales().hundredths(), 1235);
    EXPECT_EQ(report.series()[0].points()[0].period(), "2024-01-01");
    EXPECT_EQ(report.paymentMethods()[0].name(), "Card");
    EXPECT_EQ(report.paymentMethods()[0].amounts().byBranch()[0].first, kBranch);
    EXPECT_EQ(report.paymentMethods()[0].amounts().byBranch()[0].second.toWire(), "900.00");
    EXPECT_EQ(report.grossProfit().amount().toWire(), "300.00");
    // The optional is asserted first, because the next line dereferences it and would be undefined
    // on an empty one.
    ASSERT_TRUE(report.deliveryFees());
    EXPECT_EQ(report.deliveryFees()->amount().toWire(), "7.50");
}

TEST(SalesReport, DeliveryFeesAreNullUnlessAnObject) {
    // Null, a number and a missing key all mean that there are no delivery fees. Once the value is
    // an object it is read strictly: a null amount inside it is refused in the table below.
    for (const Json& fees : {Json(nullptr), Json(3)}) {
        Json answer = salesAnswer();
        answer["breakdown"]["delivery_fees"] = fees;
        EXPECT_FALSE(SalesReport::fromJson(answer).deliveryFees());
    }
    Json answer = salesAnswer();
    answer["breakdown"].erase("delivery_fees");
    EXPECT_FALSE(SalesReport::fromJson(answer).deliveryFees());
}

TEST(SalesReport, RefusalsInReadingOrder) {
    // Each row is judged on its own change: the first removes breakdown, yet the next still gets
    // as far as the granularity message. That first row also sets a bad granularity, which shows
    // that breakdown is looked up before granularity is read. Nested members are checked as well,
    // down to a single branch's amount.
    expectRefusals(salesAnswer(), SalesReport::fromJson, {
        {[](Json& a) { a.erase("breakdown"); a["granularity"] = "WEEK"; }, "Expected object breakdown"},
        {[](Json& a) { a["granularity"] = "WEEK"; }, "Expected DAY or MONTH"},
        {[](Json& a) { a["granularity"] = 1; }, "Expected string granularity"},
        {[](Json& a) { a["from"] = "2024-02-30"; }, "Invalid calendar date"},
        {[](Json& a) { a["to"] = "2024-2-01"; }, "Expected calendar date"},
        {[](Json& a) { a["total_sales"] = 5; }, "Expected string total_sales"},
        {[](Json& a) { a["gross_sales"] = "1e3"; }, "Expected an amount, got 1e3"},
        {[](Json& a) { a["branches"] = Json::object(); }, "Expected list branches"},
        {[](Json& a) { a["branches"][0]["branch_id"] = "x"; }, "Expected UUID branch_id"},
        {[](Json& a) { a["branches"][0]["branch_name"] = nullptr; }, "Expected string branch_name"},
        {[](Json& a) { a["series"][0]["branch_id"] = "x"; }, "Expected UUID branch_id"},
        {[](Json& a) { a["series"][0]["points"][0]["period"] = 1; }, "Expected string period"},
        {[](Json& a) { a["payment_methods"][0] = 1; }, "Expected objects in payment_methods"},
        {[](Json& a) { a["payment_methods"][0]["by_branch"][kBranch] = 5; }, "by_branch"},
        {[](Json& a) { a["order_types"] = nullptr; }, "Expected list order_types"},
        {[](Json& a) { a["breakdown"].erase("tax"); }, "Expected object tax"},
        {[](Json& a) { a["breakdown"]["returns"].erase("by_branch"); }, "Expected object by_branch"},
        {[](Json& a) { a["breakdown"]["gross_profit"]["by_branch"][kBranch] = "x"; }, "Expected an amount, got x"},
        {[](Json& a) { a["breakdown"]["delivery_fees"]["amount"] = nullptr; }, "Expected string amount"},
    });
}

// The figures agree with each other: 2.5 at an average price of 40 is 100 in sales, 2.5 at an
// average cost of 24 is 60 in cost, and 40 remains as profit, which is 40 percent of sales.
Json profitabilityAnswer() {
    return Json::parse(R"({"granularity": "WEEK",
        "totals": {"sales": "100", "cost": "60", "profit": "40", "margin_percent": "40.0", "cost_percent": "60",
                   "tax": "14"},
        "series": [{"period": "W1", "sales": "100", "cost": "60", "profit": "40", "margin_percent": "40"}],
        "products": [{"product_id": "p", "name": "Aspirin", "unit_name": "Box", "category": "PAIN",
                      "quantity": "2.5", "average_price": "40", "average_cost": "24", "sales": "100", "tax": "14",
                      "cost": "60", "profit": "40", "margin_percent": "40", "cost_percent": "60",
                      "growth_percent": "-3.5"}]})");
}

TEST(ProfitabilityReport, DecodesTheAnswerWhateverItsGranularity) {
    // The fixture says WEEK, which the sales report refuses; here it is accepted, though the
    // member must still be present.
    const ProfitabilityReport report = ProfitabilityReport::fromJson(profitabilityAnswer());
    EXPECT_EQ(report.profit().toWire(), "40.00");
    EXPECT_EQ(report.tax().toWire(), "14.00");
    EXPECT_DOUBLE_EQ(report.marginPercent(), 40.0);
    EXPECT_DOUBLE_EQ(report.costPercent(), 60.0);
    EXPECT_EQ(report.series()[0].period(), "W1");
    EXPECT_DOUBLE_EQ(report.series()[0].marginPercent(), 40.0);
    const ProfitProduct& product = report.products()[0];
    EXPECT_EQ(product.name(), "Aspirin");
    EXPECT_EQ(product.quantity(), "2.5");
    EXPECT_EQ(product.averageCost().toWire(), "24.00");
    // Comparing the optional with a plain number also fails when it is empty. Exact equality works
    // because -3.5 has an exact binary form.
    EXPECT_EQ(product.growthPercent(), -3.5);

    // Growth may be null or missing, and both read as no value. Any other type is refused, as the
    // row that sets it to 5 shows.
    Json answer = profitabilityAnswer();
    answer["products"][0]["growth_percent"] = nullptr;
    EXPECT_FALSE(ProfitabilityReport::fromJson(answer).products()[0].growthPercent());
    answer["products"][0].erase("growth_percent");
    EXPECT_FALSE(ProfitabilityReport::fromJson(answer).products()[0].growthPercent());
}

TEST(ProfitabilityReport, RefusalsInReadingOrder) {
    // An empty array does not pass for the totals object, and it is reported ahead of the missing
    // granularity. Percents must be texts in the same form as quantities, so "40%" gives the
    // quantity message and the number 40 the string one. Amounts in the series are still checked
    // even where the report drops them.
    expectRefusals(profitabilityAnswer(), ProfitabilityReport::fromJson, {
        {[](Json& a) { a["totals"] = Json::array(); a.erase("granularity"); }, "Expected object totals"},
        {[](Json& a) { a.erase("granularity"); }, "Expected string granularity"},
        {[](Json& a) { a["totals"]["margin_percent"] = "40%"; }, "Expected quantity margin_percent"},
        {[](Json& a) { a["totals"]["tax"] = nullptr; }, "Expected string tax"},
        {[](Json& a) { a["series"][0]["sales"] = "x"; }, "Expected an amount, got x"},  // read, not kept
        {[](Json& a) { a["products"][0]["product_id"] = 1; }, "Expected string product_id"},
        {[](Json& a) { a["products"][0]["unit_name"] = 1; }, "Expected string unit_name"},
        {[](Json& a) { a["products"][0]["quantity"] = "1e3"; }, "Expected quantity quantity"},
        {[](Json& a) { a["products"][0]["margin_percent"] = 40; }, "Expected string margin_percent"},
        {[](Json& a) { a["products"][0]["growth_percent"] = 5; }, "Expected string growth_percent"},
    });
}

// Counts are JSON integers here, while money and quantities are texts. Both branch_id and
// product_name are null, which this report accepts.
Json overviewAnswer() {
    return Json::parse(R"({"branch_id": null, "from_date": "2024-01-01", "to_date": "2024-01-07",
        "sales": {"orders_count": 12, "gross_sales": "900.00", "returns_count": 1, "returns_total": "10.00",
                  "net_sales": "890.00"},
        "sales_by_day": [{"business_date": "2024-01-01", "orders_count": 2, "gross_sales": "100.00",
                          "returns_total": "0.00"}],
        "inventory": [{"movement_type": "SALE", "transactions": 12, "base_quantity": "30"}],
        "recent": [{"movement_type": "RECEIPT", "occurred_at": "2024-01-07T10:00:00Z", "product_name": null,
                    "products": 3, "base_quantity": "40"}]})");
}

TEST(OverviewReport, DecodesTheAnswerKeepingMoneyAsText) {
    const OverviewReport report = OverviewReport::fromJson(overviewAnswer());
    EXPECT_EQ(report.fromDate(), "2024-01-01");
    EXPECT_EQ(report.ordersCount(), 12);
    EXPECT_EQ(report.returnsCount(), 1);
    // The money is returned as the text that came in, not as a ReportAmount.
    EXPECT_EQ(report.netSales(), "890.00");
    EXPECT_EQ(report.salesByDay()[0].gross, "100.00");
    EXPECT_EQ(report.inventory()[0].transactions, 12);
    // A null product name becomes an empty optional, not an empty string.
    EXPECT_FALSE(report.recent()[0].product);
    EXPECT_EQ(report.recent()[0].products, 3);
}

TEST(OverviewReport, RefusalsInReadingOrder) {
    // A count given as the text "5" or as 1.5 is refused, unlike loyalty points, which may come as
    // text. For the lists one message covers two cases: a value that is no list, and a list
    // holding something other than objects.
    expectRefusals(overviewAnswer(), OverviewReport::fromJson, {
        {[](Json& a) { a["branch_id"] = 1; }, "Expected nullable string branch_id"},
        {[](Json& a) { a.erase("to_date"); }, "Expected string to_date"},
        {[](Json& a) { a["sales"] = nullptr; }, "Expected object sales"},
        {[](Json& a) { a["sales"]["orders_count"] = "5"; }, "Expected whole number orders_count"},
        {[](Json& a) { a["sales"]["gross_sales"] = 1; }, "Expected string gross_sales"},
        {[](Json& a) { a["sales_by_day"] = 3; }, "sales_by_day must be a list of objects"},
        {[](Json& a) { a["sales_by_day"][0]["orders_count"] = 1.5; }, "Expected whole number orders_count"},
        {[](Json& a) { a["inventory"][0]["base_quantity"] = 1; }, "Expected string base_quantity"},
        {[](Json& a) { a["recent"].push_back(1); }, "recent must be a list of objects"},
        {[](Json& a) { a["recent"][0]["product_name"] = 1; }, "Expected nullable string product_name"},
        {[](Json& a) { a["recent"][0]["products"] = "3"; }, "Expected whole number products"},
    });
}

// Mixes the accepted forms: points as integers or integer texts, values as numbers or decimal
// texts. Negative figures are valid too, as in the expired pair.
Json figures() {
    return Json::parse(R"({"earned": 10, "spent": "4", "returned_spent": 0, "returned_earned": 1, "expired": -2,
        "earned_value": 12, "spent_value": "1.00", "returned_spent_value": "0", "returned_earned_value": 0.5,
        "expired_value": "-0.50"})");
}

Json loyaltyAnswer() {
    // A row holds the same ten figures as the totals, with the branch members beside them at the
    // same level.
    Json row = figures();
    row["branch_id"] = kBranch;
    row["branch_name"] = nullptr;
    return Json{{"rows", Json::array({row})},
                {"totals", figures()},
                {"open_balance", {{"points", "250"}, {"value", "62.50"}, {"as_of", "2024-01-31"}}},
                {"from", "2024-01-01"},
                {"to", "2024-01-31"}};
}

TEST(LoyaltyReport, DecodesRowsTotalsAndTheOpenBalance) {
    const LoyaltyReport report = LoyaltyReport::fromJson(loyaltyAnswer());
    ASSERT_EQ(report.rows().size(), 1u);
    EXPECT_EQ(report.rows()[0].branchId(), kBranch);
    // A null branch name reads as an empty string here, where other readers give an empty
    // optional.
    EXPECT_EQ(report.rows()[0].branchName(), "");
    // The text "4" becomes the integer 4, whereas the earned value goes the other way: the number
    // 12 comes back as the text "12".
    EXPECT_EQ(report.rows()[0].figures().spent(), 4);
    EXPECT_EQ(report.totals().earnedValue(), "12");
    EXPECT_EQ(report.totals().expired(), -2);
    EXPECT_EQ(report.totals().expiredValue(), "-0.50");
    EXPECT_EQ(report.openBalancePoints(), 250);
    EXPECT_EQ(report.openBalanceValue(), "62.50");
    EXPECT_EQ(report.asOf(), "2024-01-31");
}

TEST(LoyaltyReport, RefusalsInReadingOrder) {
    // A wrong or missing container gives one general message, and it comes before the dates are
    // looked at: the first row lacks from as well. Points must be whole in form, so "1.5" and even
    // 1.0 are refused. Values allow decimals, but not the five of 12.34567. In "Loyalty points
    // points expected" the second word is the key.
    expectRefusals(loyaltyAnswer(), LoyaltyReport::fromJson, {
        {[](Json& a) { a["totals"] = Json::array(); a.erase("from"); }, "Loyalty report expected"},
        {[](Json& a) { a.erase("open_balance"); }, "Loyalty report expected"},
        {[](Json& a) { a["to"] = 1; }, "Loyalty to expected"},
        {[](Json& a) { a["rows"][0] = 1; }, "Loyalty report row expected"},
        {[](Json& a) { a["rows"][0]["branch_id"] = 1; }, "Loyalty branch_id expected"},
        {[](Json& a) { a["rows"][0]["branch_name"] = 1; }, "Loyalty branch_name expected"},
        {[](Json& a) { a["rows"][0]["earned"] = "1.5"; }, "Loyalty points earned expected"},
        {[](Json& a) { a["totals"]["earned_value"] = "12.34567"; }, "Loyalty amount earned_value expected"},
        {[](Json& a) { a["totals"]["returned_earned_value"] = nullptr; },
         "Loyalty amount returned_earned_value expected"},
        {[](Json& a) { a["open_balance"]["points"] = 1.0; }, "Loyalty points points expected"},
        {[](Json& a) { a["open_balance"]["as_of"] = nullptr; }, "Loyalty as_of expected"},
    });
}

}  // namespace
}  // namespace tovera
