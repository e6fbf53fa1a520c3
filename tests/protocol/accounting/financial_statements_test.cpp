/*
 * Checks how four statement readers turn a parsed answer into fields: income statement, balance
 * sheet, cash flow and trial balance. Amounts are texts and are read strictly: a JSON number is
 * not converted but gives "0.0000", or nothing where the field is optional. Lists drop entries of
 * the wrong type, and a list member that is not a list reads as empty or absent. Each test builds
 * its own input, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/financial_statements.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

TEST(FinancialStatements, AnEmptyAnswerGivesStatementsOfDefaults) {
    const Json empty = parseJsonText("{}");
    const IncomeStatement income = IncomeStatement::fromJson(empty);
    EXPECT_EQ(income.from + income.to + income.basis + income.byCategoryBasis, "");
    EXPECT_EQ(income.grossProfit, "0.0000");
    EXPECT_EQ(income.netProfit, "0.0000");
    EXPECT_FALSE(income.compared() || income.grossMarginPct || income.compareGrossProfit || income.branchColumns);
    EXPECT_TRUE(income.sections.empty() && income.netProfitBranches.empty() && income.byCategory.empty());

    const BalanceSheet sheet = BalanceSheet::fromJson(empty);
    // Three defaults of "0.0000" joined without a separator make this text, so one comparison
    // checks all three amounts.
    EXPECT_EQ(sheet.totalAssets + sheet.totalLiabilitiesAndEquity + sheet.difference, "0.00000.00000.0000");
    EXPECT_TRUE(sheet.assets.empty() && sheet.liabilities.empty() && sheet.equity.empty());

    const CashFlow flow = CashFlow::fromJson(empty);
    // The comparison period is optional as a whole, whereas totals is always present and holds
    // zeros.
    EXPECT_FALSE(flow.compare || flow.compareFrom || flow.compareTo);
    EXPECT_EQ(flow.totals.moneyAtStart, "0.0000");
    EXPECT_EQ(flow.totals.checkDifference, "0.0000");
    EXPECT_EQ(flow.totals.checkBasis, "");

    const TrialBalance trial = TrialBalance::fromJson(empty);
    EXPECT_EQ(trial.opening + trial.debit + trial.credit + trial.closing, "0.00000.00000.00000.0000");
    EXPECT_TRUE(trial.rows.empty());
}

TEST(FinancialStatements, AmountsListsMapsAndOptionalParts) {
    // An empty string is a text and so replaces the default, unlike the number 12.5, which leaves
    // "0.0000". compare must be an object to count as a comparison; the text "2025" does not.
    const struct {
        const char* json;
        const char* grossProfit;
        bool compared;
        // An optional size keeps two cases apart: an empty branchColumns list is present with size
        // 0, while an object in its place gives no list at all.
        std::optional<std::size_t> branchColumns;
        std::size_t sections;
    } cases[] = {{R"({"grossProfit": 12.5})", "0.0000", false, std::nullopt, 0},
                 {R"({"grossProfit": "12.5", "compare": {"from": "2025-01-01"}, "branchColumns": []})", "12.5", true,
                  0, 0},
                 {R"({"grossProfit": "", "compare": "2025", "branchColumns": {"key": "b1"}})", "", false,
                  std::nullopt, 0},
                 {R"({"sections": [1, "x", {"key": "SALES"}], "branchColumns": [{"key": "NONE"}, 3]})", "0.0000",
                  false, 1, 1}};
    for (const auto& c : cases) {
        const IncomeStatement income = IncomeStatement::fromJson(parseJsonText(c.json));
        EXPECT_EQ(income.grossProfit, c.grossProfit) << c.json;
        EXPECT_EQ(income.compared(), c.compared) << c.json;
        EXPECT_EQ(income.branchColumns ? std::optional(income.branchColumns->size()) : std::nullopt,
                  c.branchColumns)
            << c.json;
        EXPECT_EQ(income.sections.size(), c.sections) << c.json;
        // Holds for the second case too: its compare object has only from, so compared() is true
        // while compareTo stays empty.
        EXPECT_FALSE(income.compareTo || income.compareNetProfit) << c.json;
    }

    const IncomeStatement income = IncomeStatement::fromJson(parseJsonText(R"({
        "period": {"from": "2026-01-01", "to": "2026-03-31"}, "netProfit": "-40.1250", "grossMarginPct": "31.5",
        "branchColumns": [{"key": "NONE", "label": "No branch"}, {"key": "b1", "label": "Downtown"}],
        "netProfitBranches": {"b1": "10.0000", "b2": 5, "NONE": null, "b3": "-2.0000"},
        "sections": [{"key": "SALES", "label": "Sales", "total": "100.0000", "compareTotal": 90,
            "lines": [{"key": "s1", "label": "Sales", "labelAr": "مبيعات", "amount": "100.0000",
                       "accountCodes": ["4100", 4110, null, "4120"], "branches": {"b1": "100.0000"}}]}],
        "byCategory": [{"category": "MEDICINE", "sales": "100.0000", "marginPct": "30"}], "branchId": "b1"})"));
    EXPECT_EQ(income.to, "2026-03-31");
    EXPECT_EQ(income.netProfit, "-40.1250");
    ASSERT_TRUE(income.branchColumns);
    EXPECT_TRUE((*income.branchColumns)[0].noBranch());
    EXPECT_FALSE((*income.branchColumns)[1].noBranch());
    // Only texts enter the map, so the 5 of b2 and the null of NONE leave no key; a lookup must
    // expect missing branches.
    EXPECT_EQ(income.netProfitBranches, (AmountMap{{"b1", "10.0000"}, {"b3", "-2.0000"}}));
    const PlSection& sales = income.sections.at(0);
    EXPECT_FALSE(sales.compareTotal);
    EXPECT_TRUE(sales.branches.empty());
    // The number 4110 and the null are skipped, not converted, so positions in this list can
    // differ from those in the JSON.
    EXPECT_EQ(sales.lines.at(0).accountCodes, (std::vector<std::string>{"4100", "4120"}));
    EXPECT_EQ(sales.lines.at(0).labelAr, "مبيعات");
    EXPECT_EQ(sales.lines.at(0).branches, (AmountMap{{"b1", "100.0000"}}));
    EXPECT_EQ(income.byCategory.at(0).cogs, "0.0000");
    EXPECT_EQ(income.byCategory.at(0).marginPct, "30");
}

TEST(FinancialStatements, BalanceSheetCashFlowAndTrialBalance) {
    const BalanceSheet sheet = BalanceSheet::fromJson(parseJsonText(R"({"asOf": "2026-03-31",
        "totals": {"assets": "500.0000", "liabilitiesAndEquity": "500.0000"},
        "assets": [{"name": "Current", "nameAr": "متداولة", "lines": [
            {"key": "cash", "name": "Cash", "amount": "500.0000", "code": "1101", "computed": "true"},
            {"key": "profit", "amount": "1", "computed": true}]}, "x"], "equity": {"name": "Equity"}})"));
    EXPECT_EQ(sheet.difference, "0.0000");
    // The "x" is dropped; the assertion stops the test before the indexing below if the count is
    // wrong.
    ASSERT_EQ(sheet.assets.size(), 1u);
    EXPECT_EQ(sheet.assets[0].nameAr, "متداولة");
    // computed needs a real JSON true; the text "true" reads as false.
    EXPECT_FALSE(sheet.assets[0].lines[0].computed);
    EXPECT_EQ(sheet.assets[0].lines[0].code, "1101");
    EXPECT_TRUE(sheet.assets[0].lines[1].computed);
    EXPECT_FALSE(sheet.assets[0].lines[1].accountId);
    EXPECT_TRUE(sheet.equity.empty());

    const CashFlow flow = CashFlow::fromJson(parseJsonText(R"({"moneyAtStart": "10.0000", "netChange": "5.0000",
        "check": {"difference": "0.0000", "basis": "matches the cash accounts"},
        "compare": {"from": "2025-01-01", "to": "2025-03-31", "moneyAtEnd": "7.0000"},
        "sections": [{"key": "OPERATING",
                      "lines": [{"key": "sales", "amount": "5.0000", "compareAmount": "4.0000"}]}]})"));
    // The totals struct is filled from the top level of the answer, with its check fields taken
    // from the nested check object.
    EXPECT_EQ(flow.totals.moneyAtStart, "10.0000");
    EXPECT_EQ(flow.totals.checkBasis, "matches the cash accounts");
    ASSERT_TRUE(flow.compare);
    EXPECT_EQ(flow.compare->moneyAtEnd, "7.0000");
    // compare is read with the same defaults, so an amount it lacks is a zero, not an empty
    // optional.
    EXPECT_EQ(flow.compare->moneyAtStart, "0.0000");
    EXPECT_EQ(flow.compareTo, "2025-03-31");
    EXPECT_EQ(flow.sections.at(0).lines.at(0).compareAmount, "4.0000");

    const TrialBalance trial = TrialBalance::fromJson(parseJsonText(R"({"totals": {"debit": "5.0000"},
        "rows": [{"accountId": "a", "code": "1101", "closing": 5, "nameAr": "النقدية"}, null]})"));
    EXPECT_EQ(trial.debit, "5.0000");
    ASSERT_EQ(trial.rows.size(), 1u);
    EXPECT_EQ(trial.rows[0].closing, "0.0000");
    EXPECT_EQ(trial.rows[0].nameAr, "النقدية");
}

}  // namespace
}  // namespace tovera
