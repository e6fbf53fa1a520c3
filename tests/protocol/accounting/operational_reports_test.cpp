/*
 * Checks the decoding of the tax reports, the audit trail and the operational reports on stock,
 * margins, cash drawer, write-offs and expenses. Each report is built by its fromJson from a
 * literal that mixes proper members with mistyped ones, and the flattened result is compared
 * member by member. Amounts stay text: some fall back to "0.0000" when missing or mistyped, while
 * others stay unset, and the tests fix which is which. The records are independent of each other,
 * so order does not matter.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/operational_reports.h"
#include "protocol/core/decode.h"
#include "protocol/core/plain_json.h"

namespace tovera {
namespace {

TEST(TaxReports, VatReturnWithItsPartsAndDueDay) {
    const VatReturn empty = VatReturn::fromJson(parseJsonText("{}"));
    EXPECT_FALSE(empty.registered || empty.due);
    // Three defaults of "0.0000" are joined so that a single comparison covers them; the run of
    // digits is not one number.
    EXPECT_EQ(empty.netDue + empty.ledger1160 + empty.noVatNet, "0.00000.00000.0000");
    EXPECT_EQ(empty.deductibleBills.count, 0);
    EXPECT_EQ(empty.deductibleBills.reversedVat, "0.0000");

    const VatReturn vat = VatReturn::fromJson(parseJsonText(R"({"registered": true, "month": "2026-03",
        "output": {"byRateBasis": "by rate", "noVat": {"net": "40.0000"}, "ledger2110": "14.0000",
                   "rateNotRecorded": {"vat": "1.4000", "entries": 2.0, "basis": "older entries"},
                   "byRate": [{"rate": "0.14", "net": "100.0000", "vat": "14.0000", "taxName": "VAT"}, 5],
                   "otherEntries": [{"number": "JE-1", "amount": 3, "narration": "fix"}]},
        "input": {"deductibleBills": {"count": 3, "vat": "7.0000", "reversed": {"count": 1, "vat": "1.0000"}},
                  "deductibleExpenses": "none", "notDeductible": [{"number": "B-1", "supplier": "Delta"}],
                  "supplierReturns": [{"entryNumber": "JE-2", "vatBack": "0.7000", "returnNumber": "SR-1"}],
                  "ledger1160": "6.0000", "basis": "bills with an e-invoice"},
        "netDue": {"amount": "-2.0000"}, "due": {"ruleDate": "2026-04-30", "dueOn": "2026-05-03",
                                              "moved": ["2026-04-30", 7, "2026-05-01"], "basis": "holiday"}})"));
    // The count is written as 2.0 in the answer and still read as the whole number 2.
    EXPECT_EQ(vat.unratedEntries, 2);
    EXPECT_EQ(vat.unratedBasis, "older entries");
    // The 5 beside the rate is no object and is left out.
    ASSERT_EQ(vat.byRate.size(), 1u);
    EXPECT_EQ(vat.byRate[0].taxName, "VAT");
    // The entry survives although its amount is the number 3, which is replaced by the default.
    // Reading with at() makes an empty list fail through an exception instead of being read out of
    // bounds.
    EXPECT_EQ(vat.outputEntries.at(0).amount, "0.0000");
    EXPECT_EQ(vat.deductibleBills.reversedCount, 1);
    EXPECT_EQ(vat.deductibleBills.reversedVat, "1.0000");
    // The text "none" in place of the object gives a part filled with defaults, not a failure.
    EXPECT_EQ(vat.deductibleExpenses.vat, "0.0000");
    // On a bill that is not deductible the vat stays unset, so a missing figure does not look like
    // a zero.
    EXPECT_FALSE(vat.notDeductible.at(0).vat);
    EXPECT_EQ(vat.supplierReturns.at(0).returnNumber, "SR-1");
    EXPECT_EQ(vat.netDue, "-2.0000");
    ASSERT_TRUE(vat.due);
    // The 7 among the moved days is dropped and the remaining dates keep their order.
    EXPECT_EQ(vat.due->moved, (std::vector<std::string>{"2026-04-30", "2026-05-01"}));
    EXPECT_TRUE(vat.due->shifted());

    // A due day counts as shifted only when moved has entries and dueOn differs from ruleDate. The
    // first two rows each fail one of these conditions. In the third, dueOn is missing, which
    // differs from the rule date, so the result is true.
    const struct {
        const char* json;
        bool shifted;
    } dues[] = {{R"({"ruleDate": "2026-04-30", "dueOn": "2026-05-03", "moved": []})", false},
                {R"({"ruleDate": "2026-04-30", "dueOn": "2026-04-30", "moved": ["2026-04-29"]})", false},
                {R"({"ruleDate": "2026-04-30", "moved": ["2026-04-30"]})", true},
                {R"("2026-04-30")", false}};
    for (const auto& c : dues) {
        EXPECT_EQ(TaxDue::fromJson(parseJsonText(c.json)).shifted(), c.shifted) << c.json;
    }
}

TEST(TaxReports, WithholdingRowsAndItsAlwaysPresentDueDay) {
    // Here due is a record even when the answer holds just a 3, while the VAT return above leaves
    // its due day unset. Code that uses this report can read due directly but has to check its
    // dates.
    const WithholdingReport empty = WithholdingReport::fromJson(parseJsonText(R"({"due": 3})"));
    EXPECT_FALSE(empty.due.ruleDate || empty.due.dueOn || empty.ledgerDifference);
    EXPECT_TRUE(empty.due.moved.empty());
    EXPECT_EQ(empty.due.basis, "");
    EXPECT_EQ(empty.withheld, "0.0000");

    const WithholdingReport report = WithholdingReport::fromJson(parseJsonText(R"({
        "totals": {"paid": "1000.0000", "withheld": "10.0000"}, "ledgerCheck": {"difference": "0.0000"},
        "rows": [{"kind": "REVERSAL", "supplier": {"id": "s1", "name": "Delta", "taxNumber": "123"},
                  "reversal": {"reversedOn": "2026-03-05", "paymentNumber": "PAY-1"},
                  "rates": ["0.01", 0.01], "payments": ["PAY-1"]},
                 {"kind": "reversal"}, {}]})"));
    EXPECT_EQ(report.ledgerDifference, "0.0000");
    EXPECT_FALSE(report.ledgerBasis);
    // An empty object still counts as a row.
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_TRUE(report.rows[0].isReversal);
    EXPECT_EQ(report.rows[0].taxNumber, "123");
    EXPECT_EQ(report.rows[0].reversedOn, "2026-03-05");
    EXPECT_FALSE(report.rows[0].paymentDate);
    // Only the text rate is kept; the number 0.01 is dropped, not converted to text.
    EXPECT_EQ(report.rows[0].rates, (std::vector<std::string>{"0.01"}));
    // The kind must match "REVERSAL" exactly, and a row without a kind is no reversal.
    EXPECT_FALSE(report.rows[1].isReversal || report.rows[2].isReversal);
}

TEST(OperationalReports, AuditKeepsBeforeAndAfterAsTheyCame) {
    const AuditPage page = AuditPage::fromJson(parseJsonText(R"({"total": 2, "page": 1, "pageSize": 50, "items": [
        {"at": "2026-03-01T10:00:00Z", "who": "Sara", "action": "POST", "user": {"id": "u1"},
         "document": {"kind": "BILL", "number": "B-1"}, "before": {"b": [1, 2.5, "x"], "a": null}, "after": [true]},
        {"before": 12.25, "after": "text"}, {}]})"));
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_EQ(page.items[0].userId, "u1");
    EXPECT_EQ(page.items[0].documentNumber, "B-1");
    // "b" still comes before "a", so the keys keep the order in which they arrived and are not
    // sorted, and the null is kept as well.
    EXPECT_EQ(plainJsonText(page.items[0].before), R"({"b":[1,2.5,"x"],"a":null})");
    EXPECT_EQ(plainJsonText(page.items[0].after), "[true]");
    EXPECT_EQ(plainJsonText(page.items[1].before), "12.25");
    EXPECT_EQ(page.items[1].after, "text");
    // Missing values become JSON null, so they look the same as a null that was sent.
    EXPECT_TRUE(page.items[2].before.is_null() && page.items[2].after.is_null());
}

TEST(OperationalReports, InventoryMarginsDrawerWriteOffsAndExpenses) {
    const InventoryVsBooks inventory = InventoryVsBooks::fromJson(parseJsonText(R"({"openingPosted": true,
        "branches": [{"branchName": "Downtown", "stock": "900.0000", "difference": 3, "uncosted": 2.9}],
        "points": [1]})"));
    // A list is not accepted in place of the points object, so the whole part is left unset.
    EXPECT_FALSE(inventory.points);
    // A mistyped difference stays unset, whereas the missing books amount two lines below becomes
    // "0.0000".
    EXPECT_FALSE(inventory.branches.at(0).difference);
    EXPECT_EQ(inventory.branches.at(0).uncosted, 2);
    EXPECT_EQ(inventory.branches.at(0).books, "0.0000");
    EXPECT_EQ(InventoryVsBooks::fromJson(parseJsonText(R"({"points": {"owed": "4.0000"}})")).points->owed,
              "4.0000");

    // The total check exists as soon as ledgerCheck is an object, even an empty one, and is then
    // labelled "Total". A total that is present with a label of the wrong type gets an empty label
    // instead, so the two fallbacks must not be merged.
    const struct {
        const char* json;
        std::optional<std::string> totalLabel;
        const char* totalRevenue;
        std::size_t checks;
    } margins[] = {{R"({})", std::nullopt, "", 0},
                   {R"({"ledgerCheck": {}})", "Total", "0.0000", 0},
                   {R"({"ledgerCheck": {"total": {"label": "All", "revenue": "9.0000"}, "byCategory": [{}, 1]}})",
                    "All", "9.0000", 1},
                   {R"({"ledgerCheck": {"total": {"label": 5}}})", "", "0.0000", 0}};
    for (const auto& c : margins) {
        const Margins report = Margins::fromJson(parseJsonText(c.json));
        // Wrapping the label in an optional keeps a missing check apart from a check whose label
        // is empty, as in the last row.
        EXPECT_EQ(report.totalCheck ? std::optional(report.totalCheck->label) : std::nullopt, c.totalLabel) << c.json;
        EXPECT_EQ(report.totalCheck ? report.totalCheck->revenue : "", c.totalRevenue) << c.json;
        EXPECT_EQ(report.checks.size(), c.checks) << c.json;
        if (report.totalCheck) EXPECT_FALSE(report.totalCheck->category) << c.json;
    }
    const Margins page = Margins::fromJson(parseJsonText(R"({"groupBy": "category", "totals": {"revenue": "10.0000"},
        "ledgerCheck": {"basis": "books", "total": {"returnsAndDiscounts": "1.0000"}}, "totalCount": 30,
        "items": [{"name": "Panadol", "revenue": "10.0000"}]})"));
    // A missing sold quantity is empty text, but a missing cost is a zero amount.
    EXPECT_EQ(page.items.at(0).sold, "");
    EXPECT_EQ(page.items.at(0).cost, "0.0000");
    // This figure comes from the total inside ledgerCheck, not from the page's own totals, which
    // hold only the revenue here.
    EXPECT_EQ(page.returnsAndDiscounts, "1.0000");
    EXPECT_EQ(page.checkBasis, "books");
    EXPECT_EQ(page.totalCount, 30);

    const CashDrawer drawer = CashDrawer::fromJson(parseJsonText(R"({"basis": {"shifts": "counted shifts"},
        "shifts": [{"branch": "Downtown", "status": "SHORT", "difference": "-5.0000",
                    "openedAt": "2026-03-01T08:00:00+02:00"}],
        "days": [{"date": "2026-03-01", "balanceAtEnd": "50.0000"}], "noCount": [{"cashSales": "7.0000"}, "x"]})"));
    EXPECT_EQ(drawer.shiftsBasis, "counted shifts");
    EXPECT_EQ(drawer.shifts.at(0).difference, "-5.0000");
    // A shift without these members leaves them unset, while the day below fills its missing
    // payouts with a zero amount.
    EXPECT_FALSE(drawer.shifts.at(0).closedAt || drawer.shifts.at(0).cashTaken);
    EXPECT_EQ(drawer.days.at(0).payouts, "0.0000");
    EXPECT_EQ(drawer.noCount.size(), 1u);

    const WriteOffs bare =
        WriteOffs::fromJson(parseJsonText(R"({"rows": [{"key": "MEDICINE", "expired": "3.0000"}]})"));
    // The key of the totals row is empty by default, so the joined text is just the total's
    // "0.0000". The totals are also not added up from the rows, where 3.0000 has expired.
    EXPECT_EQ(bare.totals.key + bare.totals.total, "0.0000");
    // Without a ledgerCheck the three account figures and the difference each default to "0.0000",
    // four in a row.
    EXPECT_EQ(bare.ledger5110 + bare.ledger5111 + bare.ledger5112 + bare.checkDifference,
              "0.00000.00000.00000.0000");
    EXPECT_EQ(bare.rows.at(0).damaged, "0.0000");
    const WriteOffs checked = WriteOffs::fromJson(parseJsonText(R"({"totals": {"total": "3.0000"},
        "ledgerCheck": {"p_and_l": {"5110": "3.0000", "5111": 1, "5112": "0.5000"},
                        "difference": "0.0000", "basis": "ok"}})"));
    EXPECT_EQ(checked.totals.total, "3.0000");
    // The account codes are keys inside p_and_l. The number under "5111" is replaced by the
    // default without disturbing its neighbours.
    EXPECT_EQ(checked.ledger5110 + "|" + checked.ledger5111 + "|" + checked.ledger5112, "3.0000|0.0000|0.5000");
    EXPECT_EQ(checked.checkBasis, "ok");

    const ExpensesByCategory expenses = ExpensesByCategory::fromJson(parseJsonText(R"({"total": "30.0000",
        "months": ["2026-01", 2, "2026-02"], "categories": [{"name": "Rent", "accountCode": "5120", "months": [
            {"month": "2026-01", "amount": "10.0000"}, {"month": "2026-02", "amount": "5.0000"},
            {"month": "2026-01", "amount": "12.0000"}, {"amount": "1.0000"},
            {"month": "2026-03", "amount": 4}, 9]}]})"));
    // The 2 is no text, so it is skipped as a month.
    EXPECT_EQ(expenses.months, (std::vector<std::string>{"2026-01", "2026-02"}));
    // A month given twice keeps its last amount, so "2026-01" ends at 12.0000, not at 10.0000 or
    // the sum of 22.0000. An entry without a month goes under the empty key, the numeric 4 becomes
    // "0.0000", and "2026-03" is kept although the report's own month list does not name it.
    EXPECT_EQ(expenses.categories.at(0).months, (AmountMap{{"2026-01", "12.0000"},
                                                           {"2026-02", "5.0000"},
                                                           {"", "1.0000"},
                                                           {"2026-03", "0.0000"}}));
    // The category's total is taken from the answer alone: it is missing here, so it stays at zero
    // although the months hold amounts.
    EXPECT_EQ(expenses.categories.at(0).total, "0.0000");
}

}  // namespace
}  // namespace tovera
