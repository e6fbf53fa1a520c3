/*
 * Checks the income statement, trial balance, balance sheet and cash flow pages by what the user
 * gets from them: row texts, chips, the address after a tap, the query sent and the printed slip.
 * A last test opens every built report in Arabic. A test first replaces the fake service's answer
 * if it needs another one, then opens the page, waits for a keyed row and compares. The answer
 * must be in place before the page opens, and a page already open is left through /accounting
 * first so that it loads again. Language is program-wide state, so tests that switch to Arabic
 * switch back.
 */
#include <QDialog>

#include "features/accounting/common/money_text.h"
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/reports_routes.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "protocol/core/business_days.h"
#include "ui/tovera_language.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

class IncomeStatementTest : public ReportScreenFixture {
protected:
    // The net profit row is the sign that the statement is drawn. The gross profit row would not
    // do, since an answer can leave it off the page.
    void openStatement() { openReport(QStringLiteral("profit-and-loss"), QStringLiteral("pl-net-profit")); }
    // One branch of accounts named by code, in the journal's chart.
    void chartOf(Json accounts) {
        // The accounts under test become children of a single root account, because the chart is
        // served as a tree.
        journal_.setAccounts(Json::array({{{"id", "acc-4"}, {"code", "4"}, {"name", "Revenue"}, {"type", "REVENUE"},
                                           {"normalSide", "CREDIT"}, {"level", 1}, {"balance", "0"}, {"children", std::move(accounts)}}}));
    }
    // The id makes the ledger address and the code matches the statement line. They are separate
    // because two accounts can share one code, and the normal side decides whether the address
    // carries a side.
    static Json account(const char* id, const char* code, const char* name, const char* side) {
        return {{"id", id}, {"code", code}, {"name", name}, {"type", "REVENUE"}, {"normalSide", side}, {"level", 3},
                {"balance", "0"}, {"children", Json::array()}};
    }
};

TEST_F(IncomeStatementTest, ComparesWithTheMonthBeforeUntilNoCompareIsChosen) {
    openStatement();
    // The page opens on the current month, so the expected dates are worked out from today in
    // place of fixed ones.
    const accounting::ReportPeriod month = accounting::ReportPeriod::monthToDate(QString::fromStdString(todayIso()));
    const accounting::ReportPeriod before = accounting::compareChoices(month).front();
    // The comparison is on from the start and takes the first of the choices. The whole query is
    // compared as text, so the order of its parts counts as well.
    EXPECT_EQ(lastQuery("/reports/profit-and-loss"),
              ("from=" + month.from + "&to=" + month.to + "&compareFrom=" + before.from + "&compareTo=" + before.to).toStdString());
    // A line gives its label and then one text for each amount column, here this period and the
    // one before. The number of texts therefore tells how many columns are shown.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-line-4100")),
              (Cells{QStringLiteral("Medicine sales"), QStringLiteral("EGP\u00A0120,000.00"), QStringLiteral("EGP\u00A0110,000.00")}));
    // The month before had no such line.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-line-4900")),
              (Cells{QStringLiteral("Supplier bonuses"), QStringLiteral("EGP\u00A0300.00"), QStringLiteral("—")}));
    EXPECT_EQ(textsUnder(QStringLiteral("pl-total-sales")),
              (Cells{QStringLiteral("Total sales"), QStringLiteral("EGP\u00A0150,500.50"), QStringLiteral("EGP\u00A0138,000.00")}));
    // The margins follow from the amounts: 55,500.25 ÷ 150,500.50 is 36.9%, and 50,000.00 ÷
    // 138,000.00 is 36.2%.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-gross-profit")),
              (Cells{QStringLiteral("Gross profit"), QStringLiteral("Margin 36.9% = (sales − cost of sales) ÷ sales · 36.2% before"),
                     QStringLiteral("EGP\u00A055,500.25"), QStringLiteral("EGP\u00A050,000.00")}));
    // Index 2 is this period's amount, after the label and the explanation of the sum.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-net-profit"))[2], u"EGP\u00A019,249.50");

    pick(QStringLiteral("report-compare"), QStringLiteral("No compare"));
    // The new answer arrives after the pick, so the test waits until the line has shrunk from
    // three texts to two before it reads anything else.
    ASSERT_TRUE(waitUntil([this] { return textsUnder(QStringLiteral("pl-line-4100")).size() == 2; }));
    EXPECT_EQ(lastQuery("/reports/profit-and-loss"), ("from=" + month.from + "&to=" + month.to).toStdString());
    EXPECT_EQ(textsUnder(QStringLiteral("pl-gross-profit")),
              (Cells{QStringLiteral("Gross profit"), QStringLiteral("Margin 36.9% = (sales − cost of sales) ÷ sales"),
                     QStringLiteral("EGP\u00A055,500.25")}));

    // A picked period while comparing moves the comparison to the month before it.
    pick(QStringLiteral("report-compare"), QStringLiteral("Compare: ") + accounting::compareChoices(month)[1].label());
    const accounting::ReportPeriod lastMonth = accounting::ReportPeriod::quarter(month.to, true);
    pick(QStringLiteral("report-period"), lastMonth.label());
    const accounting::ReportPeriod beforeLast = accounting::compareChoices(lastMonth).front();
    // The second choice was picked above, yet the new period is compared with its own first
    // choice. The column count stays the same here, so the query itself is what the test waits
    // for.
    ASSERT_TRUE(waitUntil([&] {
        return lastQuery("/reports/profit-and-loss") == ("from=" + lastMonth.from + "&to=" + lastMonth.to + "&compareFrom=" +
                                                         beforeLast.from + "&compareTo=" + beforeLast.to).toStdString();
    }));
}

TEST_F(IncomeStatementTest, AColumnPerBranchShowsZeroForABranchWithoutTheLine) {
    openStatement();
    // The comparison goes off first, so that the extra columns counted below belong to branches
    // alone.
    pick(QStringLiteral("report-compare"), QStringLiteral("No compare"));
    pick(QStringLiteral("report-columns"), QStringLiteral("A column per branch"));
    // Five texts are the label, the total and three branch columns.
    ASSERT_TRUE(waitUntil([this] { return textsUnder(QStringLiteral("pl-line-4100")).size() == 5; }));
    EXPECT_TRUE(lastQuery("/reports/profit-and-loss").ends_with("&columns=branch"));
    // The branches add up to the total: 70,000.00 + 50,000.00 + 0.00. A branch without the line
    // shows zero, whereas a comparison without the line shows a dash.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-line-4100")),
              (Cells{QStringLiteral("Medicine sales"), QStringLiteral("EGP\u00A0120,000.00"), QStringLiteral("EGP\u00A070,000.00"),
                     QStringLiteral("EGP\u00A050,000.00"), QStringLiteral("EGP\u00A00.00")}));
    // The gross profit has no branch figures; the net profit has each branch's.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-gross-profit")).size(), 3u);
    // The branch figures add up to the whole, 14,999.50 + 5,150.00 − 900.00 = 19,249.50, with the
    // lines of no branch bringing the minus.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-net-profit")),
              (Cells{QStringLiteral("Net profit"),
                     QStringLiteral("Gross profit − operating expenses − card and wallet fees + other income − other expenses"),
                     QStringLiteral("EGP\u00A019,249.50"), QStringLiteral("EGP\u00A014,999.50"), QStringLiteral("EGP\u00A05,150.00"),
                     QStringLiteral("EGP\u00A0-900.00")}));
    // The texts under the table include its column headings and notes, so both can be looked for
    // in one list.
    const std::vector<QString> notes = textsUnder(QStringLiteral("pl-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("No branch (VAT, card fees)")), notes.end());
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("\"No branch\" holds the lines that belong to no branch: VAT, card fees "
                                                      "and the owner's money.")),
              notes.end());
}

TEST_F(IncomeStatementTest, SectionsWithoutLinesLeaveThePageButNotTheSlip) {
    Json answer = seeded_reports::incomeStatement({});
    // Section 1 is the cost of sales, which loses its lines, and section 4 gets a key that the
    // page does not know. The totals in the answer stay as they were.
    answer["sections"][1]["lines"] = Json::array();
    answer["sections"][4]["key"] = "DONATIONS";
    answer["sections"][4]["label"] = "Donations received";
    answer.erase("grossMarginPct");
    sheets_.setAnswer("profit-and-loss", answer);
    openStatement();
    EXPECT_FALSE(shows(QStringLiteral("pl-gross-profit")));
    EXPECT_FALSE(shows(QStringLiteral("pl-line-5100")));
    const std::vector<QString> texts = textsUnder(QStringLiteral("pl-table"));
    // A section with an unknown key is shown under the label from the answer, while the section
    // without lines loses its heading too.
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("Donations received")), texts.end());
    EXPECT_EQ(std::ranges::find(texts, QStringLiteral("Cost of sales")), texts.end());
    // The category row gives sales, cost, profit and margin: 30,500.50 − 19,000.25 = 11,500.25,
    // which is 37.7% of the sales.
    EXPECT_EQ(textsUnder(QStringLiteral("pl-category-SKINCARE")),
              (Cells{QStringLiteral("Skincare"), QStringLiteral("EGP\u00A030,500.50"), QStringLiteral("EGP\u00A019,000.25"),
                     QStringLiteral("EGP\u00A011,500.25"), QStringLiteral("37.7%")}));

    const PrintedSlip slip = printed(QStringLiteral("profit-and-loss"));
    EXPECT_EQ(slip.title, u"Income statement");
    // Gross profit is on the slip although the page left it out. It is still 55,500.25 with no
    // cost lines left, so it comes from the answer's total and is not worked out from the lines.
    // The slip carries this period's amounts without the comparison.
    EXPECT_EQ(slip.rows, (accounting::ReportBody::SlipRows{{QStringLiteral("Medicine sales"), QStringLiteral("EGP\u00A0120,000.00")},
                                               {QStringLiteral("Beauty and care sales"), QStringLiteral("EGP\u00A030,500.50")},
                                               {QStringLiteral("Total sales"), QStringLiteral("EGP\u00A0150,500.50")},
                                               {QStringLiteral("Gross profit"), QStringLiteral("EGP\u00A055,500.25")},
                                               {QStringLiteral("Rent"), QStringLiteral("EGP\u00A012,500.00")},
                                               {QStringLiteral("Salaries"), QStringLiteral("EGP\u00A021,000.00")},
                                               {QStringLiteral("Electricity and water"), QStringLiteral("EGP\u00A01,850.75")},
                                               {QStringLiteral("Card fees"), QStringLiteral("EGP\u00A01,200.00")},
                                               {QStringLiteral("Supplier bonuses"), QStringLiteral("EGP\u00A0300.00")},
                                               {QStringLiteral("Net profit"), QStringLiteral("EGP\u00A019,249.50")}}));
}

TEST_F(IncomeStatementTest, ALineOpensTheLedgerOfItsAccountOrAsksWhichOne) {
    // Code 6100 stands twice with different ids, which forces a choice between accounts later on.
    // Code 4900 is left out, although the statement has a line for it.
    chartOf(Json::array({account("acc-4100", "4100", "Medicine sales", "CREDIT"), account("acc-6100a", "6100", "Rent Downtown", "DEBIT"),
                         account("acc-6100b", "6100", "Rent Heliopolis", "DEBIT")}));
    // The refusal holds for one request, so the first tap fails to read the chart and the second
    // one gets it.
    accounting_.refuseNext("/accounts", 503, "UNAVAILABLE");
    openStatement();
    tapRow(QStringLiteral("pl-line-4100"));
    ASSERT_TRUE(waitFor(QStringLiteral("pl-open-problem")));
    EXPECT_FALSE(textOf(QStringLiteral("pl-open-problem")).isEmpty());

    // The chart is read again after a failure, and then kept.
    tapRow(QStringLiteral("pl-line-4100"));
    // An account whose normal side is credit passes that side on in the address. The debit account
    // at the end of this test opens without one.
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/chart/acc-4100/ledger?side=CREDIT"; }));
    openStatement();
    // One request was refused and one was answered. Opening the statement again has added no
    // third.
    EXPECT_EQ(accounting_.requestsTo("/accounts").size(), 2u);

    tapRow(QStringLiteral("pl-line-4900"));
    ASSERT_TRUE(waitFor(QStringLiteral("pl-open-problem")));
    EXPECT_EQ(textOf(QStringLiteral("pl-open-problem")), u"This line has no account in the chart yet: it has no entries.");

    tapRow(QStringLiteral("pl-line-6100"));
    ASSERT_TRUE(waitFor(QStringLiteral("pl-account-6100")));
    // A new tap clears the problem left by the tap before it.
    EXPECT_FALSE(shows(QStringLiteral("pl-open-problem")));
    // Both options carry the same key, so a search for one control could not tell them apart. The
    // search starts at the window and not at the view, and the options are expected in the order
    // of the chart.
    const QList<QAbstractButton*> options = view_->window()->findChildren<QAbstractButton*>(QStringLiteral("pl-account-6100"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1]->text(), u"6100 Rent Heliopolis");
    options[1]->click();
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/chart/acc-6100b/ledger"; }));
}

TEST_F(IncomeStatementTest, ArabicShowsArabicLabelsAndItsOwnBasisWithIsolatedDays) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // Fixed dates make the basis sentence predictable. The page itself still asks for the current
    // month, so the sentence shows that the days are taken from the answer.
    Json answer = seeded_reports::incomeStatement({{"from", "2025-03-01"}, {"to", "2025-03-31"}});
    answer["sections"][0]["lines"][1]["labelAr"] = "";
    sheets_.setAnswer("profit-and-loss", answer);
    openStatement();
    EXPECT_EQ(firstTextUnder(QStringLiteral("pl-line-4100")), u"مبيعات الأدوية");
    // An empty Arabic label gives the label.
    EXPECT_EQ(firstTextUnder(QStringLiteral("pl-line-4110")), u"Beauty and care sales");
    const std::vector<QString> texts = textsUnder(QStringLiteral("pl-table"));
    const QString basis = QStringLiteral("قائمة الدخل: مجاميع سطور القيود المرحّلة من \u20681 مارس 2025\u2069 إلى \u206831 مارس 2025\u2069. "
                                         "المبيعات والإيرادات دائن − مدين، والتكاليف والمصروفات مدين − دائن. قيد إقفال السنة غير محسوب.");
    EXPECT_NE(std::ranges::find(texts, basis), texts.end());
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class TrialBalanceTest : public ReportScreenFixture {};

// Both totals are cut to four decimals before they are compared. 100.00001 and 100.00009 both
// become 100.0000 and agree, while rounding would turn the second into 100.0001. A difference of
// 0.0001 is already an error, and an empty total counts as zero.
TEST_F(TrialBalanceTest, TheLastRowSaysWhetherDebitsEqualCreditsToTheTenThousandth) {
    struct Case {
        const char* debit;
        const char* credit;
        const char16_t* chip;
        TvTone tone;
    };
    const Case cases[] = {
        {"395500.7500", "395500.7500", u"Debits = credits", TvTone::ok},
        {"100.00001", "100.00009", u"Debits = credits", TvTone::ok},
        {"100.0001", "100.0000", u"Debits ≠ credits", TvTone::error},
        {"0.0000", "", u"Debits = credits", TvTone::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debit);
        // Each case starts from a fresh answer, so no totals are left over from the case before.
        Json answer = seeded_reports::trialBalance({});
        answer["totals"]["debit"] = c.debit;
        answer["totals"]["credit"] = c.credit;
        sheets_.setAnswer("trial-balance", answer);
        openReport(QStringLiteral("trial-balance"), QStringLiteral("trial-total"));
        EXPECT_EQ(chipOf(QStringLiteral("trial-total")).first, QString::fromUtf16(c.chip));
        EXPECT_EQ(chipOf(QStringLiteral("trial-total")).second, c.tone);
        // Leaving the page makes the next case load its own answer. Otherwise the total row of
        // this case would already satisfy the wait.
        open(QStringLiteral("/accounting"));
    }
}

TEST_F(TrialBalanceTest, RowsShowTheBooksAndOpenTheirLedgerOnTheirSide) {
    openReport(QStringLiteral("trial-balance"), QStringLiteral("trial-total"));
    // The amounts are opening, debit, credit and closing: 300,000.00 + 90,000.00 − 95,000.25 =
    // 294,999.75.
    EXPECT_EQ(textsUnder(QStringLiteral("trial-row-1200")),
              (Cells{QStringLiteral("1200 Inventory"), QStringLiteral("EGP\u00A0300,000.00"), QStringLiteral("EGP\u00A090,000.00"),
                     QStringLiteral("EGP\u00A095,000.25"), QStringLiteral("EGP\u00A0294,999.75")}));
    // The hand sums of the six rows.
    EXPECT_EQ(textsUnder(QStringLiteral("trial-total")),
              (Cells{QStringLiteral("All 6 accounts"), QStringLiteral("EGP\u00A00.00"), QStringLiteral("EGP\u00A0395,500.75"),
                     QStringLiteral("EGP\u00A0395,500.75"), QStringLiteral("EGP\u00A00.00"), QStringLiteral("Debits = credits")}));
    const std::pair<const char*, const char*> opens[] = {
        {"1110", "/accounting/chart/acc-1110/ledger"},
        {"2100", "/accounting/chart/acc-2100/ledger?side=CREDIT"},
        {"3100", "/accounting/chart/acc-3100/ledger?side=CREDIT"},
        {"4100", "/accounting/chart/acc-4100/ledger?side=CREDIT"},
        {"5100", "/accounting/chart/acc-5100/ledger"},
    };
    for (const auto& [code, route] : opens) {
        SCOPED_TRACE(code);
        // The tap before has moved on to a ledger, so every round opens the report again.
        openReport(QStringLiteral("trial-balance"), QStringLiteral("trial-total"));
        tapRow(QStringLiteral("trial-row-") + QString::fromLatin1(code));
        EXPECT_EQ(router_->location(), QString::fromLatin1(route));
    }
}

TEST_F(TrialBalanceTest, TheSlipPrintsClosingsUnderTheEnglishNamesInBothLanguages) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), false);
        openReport(QStringLiteral("trial-balance"), QStringLiteral("trial-total"));
        const PrintedSlip slip = printed(QStringLiteral("trial-balance"));
        // Six accounts are followed by the debit and credit totals, at indexes 6 and 7.
        ASSERT_EQ(slip.rows.size(), 8u);
        // The account name stays English in both rounds, while the label of the total below
        // follows the language.
        EXPECT_EQ(slip.rows[1].first, u"1200 Inventory");
        EXPECT_EQ(slip.rows[6].first, ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين")));
        EXPECT_EQ(slip.rows[7].second, accountingMoney(QStringLiteral("EGP"), QStringLiteral("395500.7500"), ToveraLanguage::isArabic()));
        open(QStringLiteral("/accounting"));
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class BalanceSheetTest : public ReportScreenFixture {};

TEST_F(BalanceSheetTest, TheSidesAgreeUntilTheServerFindsADifference) {
    openReport(QStringLiteral("balance-sheet"), QStringLiteral("bs-owes-total"));
    // A balance sheet stands for one day, so the query has a single date and no from and to.
    EXPECT_EQ(lastQuery("/reports/balance-sheet"), "asOf=" + todayIso());
    EXPECT_EQ(textsUnder(QStringLiteral("bs-line-1200")), (Cells{QStringLiteral("1200 Inventory"), QStringLiteral("EGP\u00A0294,999.75")}));
    EXPECT_EQ(textsUnder(QStringLiteral("bs-owns-total")), (Cells{QStringLiteral("Total"), QStringLiteral("EGP\u00A0410,500.25")}));
    EXPECT_EQ(textsUnder(QStringLiteral("bs-owes-total")), (Cells{QStringLiteral("Total"), QStringLiteral("EGP\u00A0410,500.25")}));
    // A computed line has no code and its reason under it; one group shows no heading, two do.
    EXPECT_EQ(textsUnder(QStringLiteral("bs-line-PROFIT_THIS_YEAR")),
              (Cells{QStringLiteral("Profit this year"), QStringLiteral("EGP\u00A055,500.25"),
                     QStringLiteral("Sales and expense accounts (classes 4–7), credit − debit")}));
    const std::vector<QString> owns = textsUnder(QStringLiteral("bs-owns"));
    const std::vector<QString> owes = textsUnder(QStringLiteral("bs-owes"));
    EXPECT_EQ(std::ranges::find(owns, QStringLiteral("Current assets")), owns.end());
    EXPECT_NE(std::ranges::find(owes, QStringLiteral("Owner's equity")), owes.end());
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")),
              std::pair(QStringLiteral("Owns = owes + owner's share · difference 0.00"), TvTone::ok));

    // The computed line has no account behind it, so a tap on it leaves the address as it is. The
    // other two show a ledger with and without a side.
    const std::pair<const char*, const char*> taps[] = {{"1200", "/accounting/chart/acc-1200/ledger"},
                                                        {"3100", "/accounting/chart/acc-3100/ledger?side=CREDIT"},
                                                        {"PROFIT_THIS_YEAR", "/accounting/reports/balance-sheet"}};
    for (const auto& [line, route] : taps) {
        SCOPED_TRACE(line);
        openReport(QStringLiteral("balance-sheet"), QStringLiteral("bs-owes-total"));
        tapRow(QStringLiteral("bs-line-") + QString::fromLatin1(line));
        EXPECT_EQ(router_->location(), QString::fromLatin1(route));
    }

    Json answer = seeded_reports::balanceSheet({});
    // Nothing but the difference changes, and both totals stay equal. The warning therefore comes
    // from the server's figure and not from subtracting the totals on the page.
    answer["totals"]["difference"] = "-12.5000";
    sheets_.setAnswer("balance-sheet", answer);
    // The last tap stayed on the balance sheet, so the test has to leave it before the new answer
    // can load.
    open(QStringLiteral("/accounting"));
    openReport(QStringLiteral("balance-sheet"), QStringLiteral("report-books-check"));
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")),
              std::pair(QStringLiteral("Difference from the books EGP\u00A0-12.50"), TvTone::warn));
    const PrintedSlip slip = printed(QStringLiteral("balance-sheet"));
    // The total owned stands at index 5 and the difference comes last, with its minus sign kept
    // and its amount shown to two decimals.
    ASSERT_EQ(slip.rows.size(), 8u);
    EXPECT_EQ(slip.rows[5], std::pair(QStringLiteral("Total owned"), QStringLiteral("EGP\u00A0410,500.25")));
    EXPECT_EQ(slip.rows[7], std::pair(QStringLiteral("Difference"), QStringLiteral("EGP\u00A0-12.50")));
}

TEST_F(BalanceSheetTest, ArabicExplainsComputedLinesByTheirKey) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    Json answer = seeded_reports::balanceSheet({});
    // The added line has a name but no Arabic one and no explanation of its own. The Arabic reason
    // expected below can therefore come from the key alone.
    answer["assets"][0]["lines"].push_back({{"key", "NO_BRANCH_LINES"}, {"name", "No-branch lines"}, {"amount", "0.0000"}, {"computed", true}});
    sheets_.setAnswer("balance-sheet", answer);
    openReport(QStringLiteral("balance-sheet"), QStringLiteral("bs-line-NO_BRANCH_LINES"));
    EXPECT_EQ(textsUnder(QStringLiteral("bs-line-NO_BRANCH_LINES")).back(),
              u"محسوب، لا يُرحَّل: الطرف الآخر لقيود هذا الفرع على سطور بلا فرع");
    EXPECT_EQ(textsUnder(QStringLiteral("bs-line-PROFIT_THIS_YEAR")).back(),
              u"محسوب، لا يُرحَّل: حسابات المبيعات والمصروفات (الفئات 4–7)، دائن − مدين");
    // The account's code stays in front of its Arabic name.
    EXPECT_EQ(firstTextUnder(QStringLiteral("bs-line-1110")), u"1110 نقدية الدرج");
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class CashFlowTest : public ReportScreenFixture {};

TEST_F(CashFlowTest, LinesByPurposeWithTheirComparisonAndTheBooksCheck) {
    openReport(QStringLiteral("cash-flow"), QStringLiteral("cf-end"));
    EXPECT_EQ(textsUnder(QStringLiteral("cf-line-CUSTOMERS")),
              (Cells{QStringLiteral("Cash from customers"), QStringLiteral("Sales reaching a money account, less cash refunds"),
                     QStringLiteral("EGP\u00A0150,500.50"), QStringLiteral("EGP\u00A0138,000.00")}));
    // The period before had no fees, so its column shows a dash and not a zero.
    EXPECT_EQ(textsUnder(QStringLiteral("cf-line-FEES")).back(), u"—");
    // The net is the sum of the lines: 150,500.50 − 60,000.00 − 35,350.75 − 1,200.00 = 53,949.75.
    EXPECT_EQ(textsUnder(QStringLiteral("cf-net")),
              (Cells{QStringLiteral("Net change in money"), QStringLiteral("the sum of the lines above"), QStringLiteral("EGP\u00A053,949.75"),
                     QStringLiteral("EGP\u00A045,800.00")}));
    // The money at the end is the end of the period before plus the net change: 25,000.00 +
    // 53,949.75 = 78,949.75. The row has no explanation, so two texts are left once the comparison
    // is off.
    EXPECT_EQ(textsUnder(QStringLiteral("cf-end")),
              (Cells{QStringLiteral("Money at end"), QStringLiteral("EGP\u00A078,949.75"), QStringLiteral("EGP\u00A025,000.00")}));
    // A section without lines keeps its heading.
    const std::vector<QString> texts = textsUnder(QStringLiteral("cf-table"));
    // The income statement differs here, as it drops the heading of a section without lines.
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("Investing")), texts.end());
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")),
              std::pair(QStringLiteral("Every money movement is on a line · difference 0.00"), TvTone::ok));
    EXPECT_EQ(printed(QStringLiteral("cash-flow")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("Cash from customers"), QStringLiteral("EGP\u00A0150,500.50")},
                                                {QStringLiteral("Paid to suppliers"), QStringLiteral("EGP\u00A0-60,000.00")},
                                                {QStringLiteral("Expenses paid"), QStringLiteral("EGP\u00A0-35,350.75")},
                                                {QStringLiteral("Card and wallet fees"), QStringLiteral("EGP\u00A0-1,200.00")},
                                                {QStringLiteral("Net change in money"), QStringLiteral("EGP\u00A053,949.75")},
                                                {QStringLiteral("Money at end"), QStringLiteral("EGP\u00A078,949.75")}}));

    pick(QStringLiteral("report-compare"), QStringLiteral("No compare"));
    ASSERT_TRUE(waitUntil([this] { return textsUnder(QStringLiteral("cf-end")).size() == 2; }));
    // Both compare dates must be gone from the query, not just from the table.
    EXPECT_EQ(lastQuery("/reports/cash-flow").find("compare"), std::string::npos);

    Json answer = seeded_reports::cashFlow({});
    // The check is changed by itself, so the warning shows the difference as the answer states it.
    // The amount of the added line is not carried into the net.
    answer["check"]["difference"] = "250.0000";
    answer["sections"][0]["lines"].push_back({{"key", "GIFTS"}, {"label", "Gifts received"}, {"amount", "10.0000"}});
    sheets_.setAnswer("cash-flow", answer);
    // Answer and language are both set before the page is left and opened again, so one loading
    // takes in both.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    open(QStringLiteral("/accounting"));
    openReport(QStringLiteral("cash-flow"), QStringLiteral("cf-line-GIFTS"));
    // An unknown line shows the server's label and, in Arabic, no note.
    EXPECT_EQ(textsUnder(QStringLiteral("cf-line-GIFTS")), (Cells{QStringLiteral("Gifts received"), QStringLiteral("10.00\u00A0ج.م")}));
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")), std::pair(QStringLiteral("الفرق عن الدفاتر 250.00\u00A0ج.م"), TvTone::warn));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test

namespace tovera::test {
namespace {

class ReportScreensInArabic : public ReportScreenFixture {
protected:
    void TearDown() override {
        // English is restored here and not at the end of the test, so it also comes back when an
        // ASSERT stops the loop halfway.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ReportScreenFixture::TearDown();
    }
};

TEST_F(ReportScreensInArabic, EveryReportSpeaksArabicFromItsTitleToItsFirstColumn) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // The first column of each report's main table, in Arabic.
    const std::map<QString, QString> firstColumns{
        {QStringLiteral("profit-and-loss"), QStringLiteral("البند")},   {QStringLiteral("trial-balance"), QStringLiteral("الحساب")},
        {QStringLiteral("cash-flow"), QStringLiteral("البند")},         {QStringLiteral("cash-drawer"), QStringLiteral("الوردية")},
        {QStringLiteral("expenses-by-category"), QStringLiteral("الفئة")}, {QStringLiteral("inventory-vs-books"), QStringLiteral("الفرع")},
        {QStringLiteral("margins"), QStringLiteral("المنتج")},          {QStringLiteral("write-offs"), QStringLiteral("الفرع")},
        {QStringLiteral("withholding"), QStringLiteral("المورد")},      {QStringLiteral("vat-return"), QStringLiteral("النسبة")},
        {QStringLiteral("aged-receivables"), QStringLiteral("الجهة")},  {QStringLiteral("insurance-claims"), QStringLiteral("الشركة")},
        {QStringLiteral("customer-statement"), QStringLiteral("التاريخ")}, {QStringLiteral("audit"), QStringLiteral("متى")},
    };
    // The loop runs over the app's own list of pages, so a newly built report is tested here
    // without a change. Its key needs a card, because the title is compared with the card's Arabic
    // one.
    for (const auto& [key, screen] : accounting::builtReportScreens()) {
        SCOPED_TRACE(key.toStdString());
        // The print button's key follows one pattern for all reports, which lets a single wait
        // serve each of them.
        openReport(key, QStringLiteral("report-print-") + key);
        EXPECT_EQ(textOf(QStringLiteral("report-title-") + key), accounting::reportCard(key)->title.ar);
        if (const auto column = firstColumns.find(key); column != firstColumns.end()) {
            // The heading is waited for because the table may come after the print button. It must
            // match a whole text on the page, not a part of one.
            ASSERT_TRUE(waitUntil([&] {
                const std::vector<QString> texts = textsUnder(QStringLiteral("accounting-page"));
                return std::ranges::find(texts, column->second) != texts.end();
            }));
        }
        open(QStringLiteral("/accounting"));
    }
}

}  // namespace
}  // namespace tovera::test
