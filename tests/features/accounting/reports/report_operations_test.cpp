/*
 * Checks the cash drawer, expenses, inventory, margins and write-offs reports as a user sees them.
 * Each screen test opens a report over seeded answers, reads the texts and chips under a widget
 * key, and compares the printed slip, whose rows can differ from those on screen. Tests that need
 * another answer set it before the page asks for it. After a click or a choice they wait for the
 * new request or the redrawn rows, because the old rows stay readable until the answer arrives.
 * Amounts are written with a no-break space after EGP, so the expected texts need it too.
 */
#include "features/accounting/reports/cash_drawer_screen.h"
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

TEST(CashDrawerWords, ClockWordsOnTheLocalTwelveHourClock) {
    // A time without a zone is read as local and one ending in Z as UTC. The Z is added only where
    // the local offset is zero at the moment, so the expected words can keep the hours as written.
    const QString zone = QDateTime::currentDateTime().offsetFromUtc() == 0 ? QStringLiteral("Z") : QString();
    // Full hours drop their minutes, half past midnight is 12:30 AM and noon is 12 PM. A text that
    // is no time gives empty words.
    const std::pair<const char*, const char*> clocks[] = {
        {"2025-03-05T09:00:00", "9 AM"}, {"2025-03-05T13:05:00", "1:05 PM"}, {"2025-03-05T00:30:00", "12:30 AM"},
        {"2025-03-05T12:00:00", "12 PM"}, {"yesterday", ""}};
    for (const auto& [at, words] : clocks) EXPECT_EQ(accounting::clockWords(QString::fromLatin1(at) + zone), QString::fromLatin1(words)) << at;
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(accounting::clockWords(QStringLiteral("2025-03-05T13:05:00") + zone), u"1:05 م");
    // A plain TEST has no fixture to restore the shared look, so English is put back by hand for
    // the tests that run later.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class CashDrawerTest : public ReportScreenFixture {};

TEST_F(CashDrawerTest, ShiftsWithTheirStatusTheDaysWithoutACountAndTheExactSum) {
    openReport(QStringLiteral("cash-drawer"), QStringLiteral("drawer-shifts"));
    const std::vector<QString> shortShift = textsUnder(QStringLiteral("drawer-shift-0"));
    // The rows are read by index below, so a shorter list has to stop the test here.
    ASSERT_GE(shortShift.size(), 8u);
    // 4,737.50 − 4,750.00 = −12.50. The line keeps the minus sign, while the chip says "Short" and
    // shows the amount without it.
    EXPECT_EQ(shortShift[1], u"EGP\u00A04,737.50 counted − EGP\u00A04,750.00 expected = EGP\u00A0-12.50");
    EXPECT_EQ(chipOf(QStringLiteral("drawer-shift-0")), std::pair(QStringLiteral("Short EGP\u00A012.50"), TvTone::warn));
    EXPECT_EQ(chipOf(QStringLiteral("drawer-shift-1")), std::pair(QStringLiteral("Over EGP\u00A05.00"), TvTone::info));
    EXPECT_EQ(chipOf(QStringLiteral("drawer-shift-2")), std::pair(QStringLiteral("Exact"), TvTone::ok));
    // Without the cash taken: a dash and the last part of the server's basis.
    const std::vector<QString> over = textsUnder(QStringLiteral("drawer-shift-1"));
    EXPECT_EQ(over[1], u"EGP\u00A04,755.00 counted − EGP\u00A04,750.00 expected = EGP\u00A05.00 · Main sent no cash taken with this count");
    EXPECT_EQ(over[3], u"—");
    EXPECT_EQ(chipOf(QStringLiteral("drawer-no-count-0")), std::pair(QStringLiteral("No count at shift close"), TvTone::warn));
    const std::vector<QString> texts = textsUnder(QStringLiteral("drawer-shifts"));
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("3 shifts counted · 1 days without a count")), texts.end());
    // The sum runs over the three counted shifts: −12.50 + 5.00 + 0.00 = −7.50. The day without a
    // count adds nothing.
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("All shifts together: counted − expected = EGP\u00A0-7.50.")), texts.end());
    const accounting::ReportBody::SlipRows slip = printed(QStringLiteral("cash-drawer")).rows;
    // Three shifts and the one day without a count make four slip rows, with the uncounted day
    // last.
    ASSERT_EQ(slip.size(), 4u);
    EXPECT_EQ(slip[0].second, u"Short EGP\u00A012.50");
    EXPECT_EQ(slip[3], std::pair(QStringLiteral("Heliopolis 2025-03-04"), QStringLiteral("No count")));
}

TEST_F(CashDrawerTest, NothingCountedShowsBothEmptyTextsAndAZeroSum) {
    // An empty object has neither lists nor totals, so the screen has to take each missing field
    // as empty or zero.
    sheets_.setAnswer("cash-drawer", Json::object());
    openReport(QStringLiteral("cash-drawer"), QStringLiteral("drawer-days"));
    const std::vector<QString> texts = textsUnder(QStringLiteral("drawer-shifts"));
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("0 shifts counted · 0 days without a count")), texts.end());
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("No shift was counted in these dates.")), texts.end());
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("All shifts together: counted − expected = EGP\u00A00.00.")), texts.end());
    const std::vector<QString> days = textsUnder(QStringLiteral("drawer-days"));
    EXPECT_NE(std::ranges::find(days, QStringLiteral("No drawer movement in these dates.")), days.end());
}

class ExpensesByCategoryTest : public ReportScreenFixture {};

TEST_F(ExpensesByCategoryTest, CategoriesMonthByMonthWithExactMonthTotals) {
    openReport(QStringLiteral("expenses-by-category"), QStringLiteral("exp-total"));
    // The cells are the name, the account, one amount for each month and the row's total:
    // 20,000.00 + 0.00 + 21,000.00 = 41,000.00. A month without expenses keeps its cell, so the
    // columns stay in line.
    EXPECT_EQ(textsUnder(QStringLiteral("exp-row-1")),
              (Cells{QStringLiteral("Salaries"), QStringLiteral("account 6200"), QStringLiteral("EGP\u00A020,000.00"), QStringLiteral("EGP\u00A00.00"),
                     QStringLiteral("EGP\u00A021,000.00"), QStringLiteral("EGP\u00A041,000.00")}));
    // An account's category of zero keeps its row; one without an account leaves but its months still add up.
    EXPECT_EQ(firstTextUnder(QStringLiteral("exp-row-2")), u"Insurance");
    EXPECT_FALSE(shows(QStringLiteral("exp-row-3")));
    // The months add up across: 32,600.00 + 12,400.00 + 33,500.00 = 78,500.00. The slip reaches
    // the same total from Rent and Salaries alone, 37,500.00 + 41,000.00.
    EXPECT_EQ(textsUnder(QStringLiteral("exp-total")),
              (Cells{QStringLiteral("Total · posted only"), QStringLiteral("EGP\u00A032,600.00"), QStringLiteral("EGP\u00A012,400.00"),
                     QStringLiteral("EGP\u00A033,500.00"), QStringLiteral("EGP\u00A078,500.00")}));
    const std::vector<QString> texts = textsUnder(QStringLiteral("exp-table"));
    EXPECT_NE(std::ranges::find(texts, QStringLiteral("Jan")), texts.end());
    // The slip leaves out the categories of zero.
    EXPECT_EQ(printed(QStringLiteral("expenses-by-category")).rows,
              (accounting::ReportBody::SlipRows{{QStringLiteral("Rent"), QStringLiteral("EGP\u00A037,500.00")},
                                                {QStringLiteral("Salaries"), QStringLiteral("EGP\u00A041,000.00")},
                                                {QStringLiteral("Total"), QStringLiteral("EGP\u00A078,500.00")}}));
}

class InventoryVsBooksTest : public ReportScreenFixture {};

TEST_F(InventoryVsBooksTest, TodayShowsEachBranchsDifferenceAndWhatMakesItUp) {
    openReport(QStringLiteral("inventory-vs-books"), QStringLiteral("inv-total"));
    EXPECT_EQ(chipOf(QStringLiteral("inv-row-0")), std::pair(QStringLiteral("Matches"), TvTone::ok));
    EXPECT_EQ(chipOf(QStringLiteral("inv-row-1")), std::pair(QStringLiteral("Difference EGP\u00A0500.00"), TvTone::warn));
    // Text 1 of the row is its note. The transit stock is named there, yet the difference stays at
    // 500.00 because transit is not counted in it.
    EXPECT_EQ(textsUnder(QStringLiteral("inv-row-1"))[1],
              u"3 stock movements have no cost yet (the nightly check costs them) · Stock in transit EGP\u00A01,250.00 is shown apart, "
              u"outside books and difference");
    // 300,500.00 − 300,000.00 = 500.00, the same as the difference of inv-row-1, since inv-row-0
    // matches.
    EXPECT_EQ(textsUnder(QStringLiteral("inv-total")),
              (Cells{QStringLiteral("Total"), QStringLiteral("EGP\u00A0300,500.00"), QStringLiteral("EGP\u00A0300,000.00"), QStringLiteral("EGP\u00A0500.00")}));
    // The points' books are their account and what waits to post.
    EXPECT_EQ(textsUnder(QStringLiteral("inv-points"))[2], u"EGP\u00A0900.00");
    EXPECT_EQ(printed(QStringLiteral("inventory-vs-books")).rows.back(), std::pair(QStringLiteral("Heliopolis"), QStringLiteral("EGP\u00A0500.00")));
}

TEST_F(InventoryVsBooksTest, ADayBeforeTodayHasBooksOnlyAndPrintsTheStock) {
    // Books started long ago offer the ends of earlier months.
    accounting_.setSettings({{"mode", "SIMPLE"}, {"accountingStartDate", "2024-01-01"}});
    // The choices of days reach back to the books start, so the settings have to be in place
    // before the page opens.
    openReport(QStringLiteral("inventory-vs-books"), QStringLiteral("inv-total"));
    auto* days = find<QComboBox>(QStringLiteral("report-as-of"));
    ASSERT_NE(days, nullptr);
    // Choice 0 is today; choice 1 is the newest of the earlier month ends.
    emit days->activated(1);
    settle();
    // Today's total row has four texts, a past day's only three. The count of three therefore
    // shows that the past day has been drawn and the checks below do not read the old rows.
    ASSERT_TRUE(waitUntil([this] { return textsUnder(QStringLiteral("inv-total")).size() == 3; }));
    // Without a difference to judge, a branch row has no chip, and chipOf() returns this marker
    // text in its place.
    EXPECT_EQ(chipOf(QStringLiteral("inv-row-1")).first, u"<no chip>");
    EXPECT_EQ(textsUnder(QStringLiteral("inv-points"))[2], u"EGP\u00A0900.00");
    // The points are still compared on a past day, unlike the branch rows.
    EXPECT_EQ(chipOf(QStringLiteral("inv-points")), std::pair(QStringLiteral("Matches"), TvTone::ok));
    EXPECT_EQ(printed(QStringLiteral("inventory-vs-books")).rows.back(), std::pair(QStringLiteral("Heliopolis"), QStringLiteral("EGP\u00A0120,500.00")));
}

class MarginsTest : public ReportScreenFixture {
protected:
    // A button that is not there counts as not enabled, so whether one is present at all is asked
    // with shows().
    bool enabled(const QString& key) const {
        const auto* button = find<QAbstractButton>(key);
        return button != nullptr && button->isEnabled();
    }
};

TEST_F(MarginsTest, FiftyProductsAPageAndANewGroupingGoesBackToTheFirst) {
    openReport(QStringLiteral("margins"), QStringLiteral("margin-total"));
    EXPECT_TRUE(lastQuery("/reports/margins").ends_with("&groupBy=product&page=1&pageSize=50"));
    // The last cell is a dash even though 100.00 and 75.00 would give 25%: the page does not work
    // out a margin of its own for the row.
    EXPECT_EQ(textsUnder(QStringLiteral("margin-row-1")),
              (Cells{QStringLiteral("Product 2"), QStringLiteral("Other"), QStringLiteral("2"), QStringLiteral("EGP\u00A0100.00"),
                     QStringLiteral("EGP\u00A075.00"), QStringLiteral("—")}));
    EXPECT_EQ(textsUnder(QStringLiteral("margin-row-0"))[1], u"Medicine");
    EXPECT_FALSE(enabled(QStringLiteral("margins-previous")));
    click(QStringLiteral("margins-next"));
    // The request for page 2 goes out before its rows arrive, so the test waits for the query
    // first and for the row after it. With 50 rows a page, page 2 starts at product 51.
    ASSERT_TRUE(waitUntil([this] { return lastQuery("/reports/margins").find("&page=2&") != std::string::npos; }));
    ASSERT_TRUE(waitUntil([this] { return firstTextUnder(QStringLiteral("margin-row-0")) == u"Product 51"; }));
    const std::vector<QString> notes = textsUnder(QStringLiteral("margins-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("Rows 51–100 of 120; Export lists them all.")), notes.end());
    EXPECT_TRUE(enabled(QStringLiteral("margins-previous")));
    click(QStringLiteral("margins-next"));
    // 120 products fill three pages, 1–50, 51–100 and 101–120, so this is the last one and the
    // next button is disabled.
    ASSERT_TRUE(waitUntil([this] { return firstTextUnder(QStringLiteral("margin-row-0")) == u"Product 101"; }));
    EXPECT_FALSE(enabled(QStringLiteral("margins-next")));

    // The grouping is changed while page 3 is open. Categories fill a single page, so keeping the
    // page number would ask for rows that do not exist; the query has to return to page 1.
    pick(QStringLiteral("report-group-by"), QStringLiteral("Group by: category"));
    ASSERT_TRUE(waitUntil([this] { return lastQuery("/reports/margins").ends_with("&groupBy=category&page=1&pageSize=50"); }));
    ASSERT_TRUE(waitUntil([this] { return firstTextUnder(QStringLiteral("margin-row-0")) == u"Medicine"; }));
    // (12,000.00 − 9,000.00) / 12,000.00 = 25.0%.
    EXPECT_EQ(textsUnder(QStringLiteral("margin-total")),
              (Cells{QStringLiteral("Total · 3 rows"), QStringLiteral("EGP\u00A012,000.00"), QStringLiteral("EGP\u00A09,000.00"), QStringLiteral("25.0%")}));
    // Three rows fit on one page, so the paging button goes away instead of being disabled.
    EXPECT_FALSE(shows(QStringLiteral("margins-next")));
    // The slip keeps the server's names.
    EXPECT_EQ(printed(QStringLiteral("margins")).rows.front(), std::pair(QStringLiteral("Medicines"), QStringLiteral("25.0%")));
    // The revenue gap of −100.00 is the same amount as the returns and discounts that the books
    // hold without a category, and the next note says so.
    const std::vector<QString> check = textsUnder(QStringLiteral("margins-check"));
    EXPECT_NE(std::ranges::find(check, QStringLiteral("gap: revenue EGP\u00A0-100.00, cost EGP\u00A00.00")), check.end());
    EXPECT_NE(std::ranges::find(check, QStringLiteral("books include returns and discounts EGP\u00A0-100.00, not split by category")),
              check.end());
}

class WriteOffsTest : public ReportScreenFixture {};

TEST_F(WriteOffsTest, ByBranchOrCategoryWithTheIncomeStatementsLines) {
    openReport(QStringLiteral("write-offs"), QStringLiteral("wo-total"));
    // Amounts without a branch are kept in a row of their own under the key NONE: 400.00 + 100.00
    // + 0.00 + 0.00 = 500.00. The slip words the same row as "Without a branch".
    EXPECT_EQ(textsUnder(QStringLiteral("wo-row-NONE")),
              (Cells{QStringLiteral("No branch"), QStringLiteral("EGP\u00A0400.00"), QStringLiteral("EGP\u00A0100.00"), QStringLiteral("EGP\u00A00.00"),
                     QStringLiteral("EGP\u00A00.00"), QStringLiteral("EGP\u00A0500.00")}));
    const std::vector<QString> notes = textsUnder(QStringLiteral("wo-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("All at cost. Expired + damaged (EGP\u00A01,200.00) against the income statement's "
                                                      "\"Expired and damaged write-offs\" EGP\u00A01,200.00; opened returned packs against "
                                                      "\"Returns to stock write-off\" EGP\u00A040.00; Count against \"Count differences\" "
                                                      "EGP\u00A0200.00 (a Count excess lowers it).")),
              notes.end());
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")),
              std::pair(QStringLiteral("Checked against the income statement · difference 0.00"), TvTone::ok));
    EXPECT_EQ(printed(QStringLiteral("write-offs")).rows[1], std::pair(QStringLiteral("Without a branch"), QStringLiteral("EGP\u00A0500.00")));

    // The seeded answer is fetched grouped by category and changed before the choice is made,
    // because choosing a grouping sends the request that will receive it.
    Json answer = seeded_reports::writeOffs({{"groupBy", "category"}});
    answer["totals"]["other"] = "5.0000";
    sheets_.setAnswer("write-offs", answer);
    pick(QStringLiteral("report-group-by"), QStringLiteral("By category"));
    ASSERT_TRUE(waitFor(QStringLiteral("wo-row-MEDICINE")));
    // An unknown category shows the server's label; a total of Other adds its column.
    EXPECT_EQ(firstTextUnder(QStringLiteral("wo-row-BABY")), u"Baby care");
    // A row has six texts without the Other column, as in wo-row-NONE above; the total of 5.0000
    // for Other makes it seven.
    EXPECT_EQ(textsUnder(QStringLiteral("wo-row-MEDICINE")).size(), 7u);
}

}  // namespace
}  // namespace tovera::test
