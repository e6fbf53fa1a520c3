/*
 * Opens the expenses list against prepared rows and checks its figures, its filters and the drafts
 * that can be confirmed on it. The tests store rows first and call openList() afterwards, so the
 * first read already finds them. Figures are read from the screen by key, and the query of the
 * month comes from the requests recorded by the service.
 */
#include "features/accounting/expenses/expense_fixture.h"
#include "features/accounting/expenses/expenses_screen.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

using expenses::lastDayOf;

class ExpensesList : public ExpenseFixture {
protected:
    void openList() {
        open(QStringLiteral("/accounting/expenses"));
        ASSERT_TRUE(waitFor(QStringLiteral("expenses-posted")));
    }
    // A missing figure gives a text that names its key, so the comparison fails with a readable
    // message and no null pointer is used.
    QString figureOf(const QString& key) const {
        const auto* figure = find<FittedText>(key);
        return figure ? figure->text() : QStringLiteral("<missing %1>").arg(key);
    }
    // Goes backwards to the newest GET with a from date. Creates share this path, and a read
    // without dates is not the month's read, so both are passed over. An empty string means none
    // was found.
    std::string lastMonthQuery() const {
        const std::vector<RecordedRequest> reads = accounting_.requestsTo("/expenses");
        for (auto read = reads.rbegin(); read != reads.rend(); ++read) {
            if (read->method == "GET" && read->target.find("from=") != std::string::npos) return read->target.substr(read->target.find('?') + 1);
        }
        return {};
    }
};

TEST_F(ExpensesList, ACappedMonthSaysItsFiguresCoverTheRowsShown) {
    signInOwner();
    // Every fifth row waits, so any 200 neighbouring rows hold 40 waiting and 160 posted,
    // whichever end is cut off. At 10.00 a row that makes 400.00 and 1,600.00.
    for (int at = 0; at < 250; ++at) storedExpense(at % 5 == 0 ? "WAITING_APPROVAL" : "POSTED", {{"total", "10.0000"}});
    openList();
    // 200 rows came: 160 posted and 40 waiting, of 250 that match.
    EXPECT_EQ(figureOf(QStringLiteral("expenses-posted")), u"EGP\u00A01,600.00");
    EXPECT_EQ(figureOf(QStringLiteral("expenses-waiting")), u"EGP\u00A0400.00");
    const QString month = QLocale(QLocale::English).monthName(QDate::currentDate().month());
    QStringList texts;
    for (TextView* text : find(QStringLiteral("expenses-posted-tile"))->findChildren<TextView*>()) texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Posted rows among the latest 200 of %1; waiting, drafts and declined are not counted").arg(month)))
        << texts.join(QStringLiteral(" | ")).toStdString();
    texts.clear();
    for (TextView* text : find(QStringLiteral("expenses-rows"))->findChildren<TextView*>()) texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("250 expenses in %1 · showing the latest 200").arg(month)));
    EXPECT_EQ(find(QStringLiteral("expenses-rows"))->findChild<TvRowsTable*>()->model().rowCount(), 200);
}

TEST_F(ExpensesList, AWholeMonthCountsAllItsPostedRowsAndTheFiltersGoIntoTheRead) {
    useSettings("1000.0000");
    signInOwner();
    storedExpense("POSTED", {{"total", "300.0000"}});
    storedExpense("WAITING_APPROVAL", {{"total", "1500.0000"}});
    storedExpense("DECLINED", {{"total", "70.0000"}});
    openList();
    // Of the 1,870.00 stored, the 300.00 that is posted counts; the waiting and the declined rows
    // stay out.
    EXPECT_EQ(figureOf(QStringLiteral("expenses-posted")), u"EGP\u00A0300.00");
    // The first seven characters of the date are year and month: 2026-03-14 gives 2026-03, and so
    // a read from 2026-03-01.
    EXPECT_EQ(lastMonthQuery(), "pageSize=200&from=" + today_.substr(0, 7) + "-01&to=" + lastDayOf(today_.substr(0, 7)));
    pick(QStringLiteral("expenses-category"), choiceOf(QStringLiteral("expenses-category"), QStringLiteral("Electricity")));
    ASSERT_TRUE(waitFor(QStringLiteral("expenses-none")));
    EXPECT_TRUE(lastMonthQuery().ends_with("&categoryId=cat-power"));
    // choiceOf answers -1 for a label that is not offered.
    EXPECT_EQ(choiceOf(QStringLiteral("expenses-category"), QStringLiteral("Old")), -1);
    EXPECT_EQ(choiceOf(QStringLiteral("expenses-category"), QStringLiteral("Owner withdrawal")), -1);
}

TEST_F(ExpensesList, DraftsOfMonthlyExpensesAreConfirmedFromTheList) {
    useSettings("1000.0000");
    signInOwner();
    expenses_.addTemplate({{"name", "Rent"}, {"branchId", firstBranch()},
                           {"category", {{"id", "cat-rent"}, {"name", "Rent"}, {"accountCode", "5110"}}},
                           {"amountNet", "900.0000"}, {"total", "900.0000"}, {"paidFrom", "OWNER"}});
    // This total is 0.01 above the limit of 1000, so its draft is sent for approval, while the 900
    // of the first can be posted at once.
    expenses_.addTemplate({{"name", "Salaries"}, {"branchId", firstBranch()},
                           {"category", {{"id", "cat-power"}, {"name", "Electricity"}, {"accountCode", "5120"}}},
                           {"amountNet", "1000.0100"}, {"total", "1000.0100"}, {"paidFrom", "OWNER"}});
    expenses_.makeDrafts(today_);
    openList();
    ASSERT_TRUE(shows(QStringLiteral("expenses-drafts")));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expense-confirm-exp-1"))->text(), u"Confirm and post");
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expense-confirm-exp-2"))->text(), u"Send for approval");
    click(QStringLiteral("expense-confirm-exp-1"));
    ASSERT_TRUE(waitUntil([this] { return expenses_.expense("exp-1")->value("status", "") == "POSTED"; }));
    // The service changes before the screen does, so the button's removal needs a wait of its own.
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("expense-confirm-exp-1")) == nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("expense-confirm-exp-2")));
    // One draft is left but the figure stays 2, the number of templates stored, so confirming a
    // draft does not lower it.
    EXPECT_EQ(figureOf(QStringLiteral("expenses-monthly-count")), u"2");
}

TEST_F(ExpensesList, OnlyAnOwnerGetsAllBranchesAndWhoApprovesIsToldToTheOthers) {
    useSettings("1000.0000");
    storedExpense("WAITING_APPROVAL", {{"total", "1500.0000"}});
    signInStaff({"accounting", "accounting_post"});
    openList();
    EXPECT_EQ(choiceOf(QStringLiteral("expenses-branch"), QStringLiteral("All branches")), -1);
    // Without "All branches" nothing is preselected for this user, and the read then carries no
    // branchId.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("expenses-branch"))->currentIndex(), -1);
    EXPECT_EQ(lastMonthQuery().find("branchId"), std::string::npos);
    EXPECT_TRUE(shows(QStringLiteral("expenses-who-approves")));
    signInOwner();
    openList();
    EXPECT_EQ(choiceOf(QStringLiteral("expenses-branch"), QStringLiteral("All branches")), 0);
    EXPECT_FALSE(shows(QStringLiteral("expenses-who-approves")));
}

}  // namespace
}  // namespace tovera::test
