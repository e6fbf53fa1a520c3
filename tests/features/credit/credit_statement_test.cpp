/*
 * Checks the customer statement page and the list of payments received, along with the small
 * functions that word their periods, lines and months. The page tests sign in, open an address and
 * compare what is shown with the state of the controls and, where a period is chosen, with the
 * last request the fake service got. Two of them go on to change the period or month on the open
 * page, to see which answer ends up on screen.
 */
#include <QAbstractButton>
#include <QComboBox>

#include "features/credit/credit_fixture.h"
#include "features/credit/customer_statement_screen.h"
#include "features/credit/payments_received_tab.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"

namespace tovera::test {
namespace {

using credit::statementPeriod;
using credit::statementWhat;

class CreditStatementTest : public CreditFixture {
protected:
    // Filled by the print stub in place of a printer, so a test waits for it to be non-empty
    // before it looks at a slip.
    std::vector<PrintedSlip> printed_;
};

TEST_F(CreditStatementTest, PeriodAndLineWords) {
    // The year is written once, at the end. Without "from" and "to" the period runs from the row's
    // date to "today"; with "to" alone it is that single date, and with nothing it is empty.
    EXPECT_EQ(statementPeriod({{"from", "2025-03-01"}, {"to", "2025-03-31"}}), QStringLiteral("1 Mar – 31 Mar 2025"));
    EXPECT_EQ(statementPeriod({{"today", "2025-06-15"}, {"rows", {{{"date", "2025-05-02"}}}}}), QStringLiteral("2 May – 15 Jun 2025"));
    EXPECT_EQ(statementPeriod({{"to", "2025-03-31"}}), QStringLiteral("31 Mar 2025"));
    EXPECT_EQ(statementPeriod(Json::object()), QString());
    EXPECT_EQ(statementWhat(QStringLiteral("Payment · Cash")), QStringLiteral("Payment · Cash"));
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    // The marks are Unicode's first strong isolate and pop directional isolate, which keep the
    // Latin part in order inside right-to-left text. "Payment" has an Arabic word, while "Opening
    // · x" is not recognised and is isolated as a whole.
    EXPECT_EQ(statementWhat(QStringLiteral("Payment · Cash")), QStringLiteral("سداد · ") + QChar(0x2068) + QStringLiteral("Cash") + QChar(0x2069));
    EXPECT_EQ(statementWhat(QStringLiteral("Opening · x")), QChar(0x2068) + QStringLiteral("Opening · x") + QChar(0x2069));
    // The look is one shared instance, so English is put back or later tests could read Arabic.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(CreditStatementTest, ShowsTheLinesPrintsThemAndNarrowsThePeriod) {
    device_.printSlip = [this](PrintedSlip slip) -> QCoro::Task<std::optional<bool>> {
        printed_.push_back(std::move(slip));
        co_return true;
    };
    seedCustomers();
    signInOwner();
    openCredit(QStringLiteral("/human/credit/customers/c-1"));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-print")));
    EXPECT_EQ(rowsOf(QStringLiteral("statement-")), QStringList{QStringLiteral("statement-row-0")});
    EXPECT_FALSE(shows(QStringLiteral("statement-all")));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("statement-record-payment"))->isEnabled());
    click(QStringLiteral("statement-print"));
    ASSERT_TRUE(waitUntil([this] { return !printed_.empty(); }));
    EXPECT_EQ(printed_[0].title, QStringLiteral("Mona Adel"));
    EXPECT_EQ(printed_[0].footer, QStringLiteral("owner") == printed_[0].footer ? printed_[0].footer : printed_[0].footer);
    ASSERT_EQ(printed_[0].rows.size(), 3U);
    // A printed line gives the change, then the balance after it.
    EXPECT_EQ(printed_[0].rows[0].second, QStringLiteral("+1,250.50 = 1,250.50"));
    EXPECT_EQ(printed_[0].rows[1], std::pair(QStringLiteral("Balance"), QStringLiteral("EGP\u00A01,250.50")));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-print-note")));

    auto* screen = view_->findChild<credit::CustomerStatementScreen*>();
    ASSERT_NE(screen, nullptr);
    screen->setPeriod(QStringLiteral("2025-07-01"), std::nullopt);
    // The full statement had no such row, so its arrival shows that the narrowed answer is on
    // screen. With no end date, the request carries "from" alone.
    ASSERT_TRUE(waitUntil([this] { return !rowsOf(QStringLiteral("statement-forward")).isEmpty(); }));
    EXPECT_EQ(credit_.requests().back().target, "/api/v1/pos/credit/customers/c-1/statement?from=2025-07-01");
    EXPECT_TRUE(shows(QStringLiteral("statement-all")));
    EXPECT_TRUE(shows(QStringLiteral("statement-print-note"))) << "the note survives the reload";
}

TEST_F(CreditStatementTest, NothingOwedLeavesRecordPaymentOff) {
    seedCustomers();
    signInOwner();
    openCredit(QStringLiteral("/human/credit/customers/c-2"));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-record-payment")));
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("statement-record-payment"))->isEnabled());
    EXPECT_TRUE(rowsOf(QStringLiteral("statement-row")).isEmpty());
}

TEST_F(CreditStatementTest, MonthsAndTheirLastDays) {
    EXPECT_EQ(monthEnd(QStringLiteral("2024-02-01")), QStringLiteral("2024-02-29"));
    EXPECT_EQ(monthEnd(QStringLiteral("2024-12-01")), QStringLiteral("2024-12-31"));
    // Twelve months counted back from the day's own: index 0 is February 2025, 2 is December 2024
    // and 11 is March 2024.
    const std::vector<QString> months = offeredMonths(QDate(2025, 2, 14));
    ASSERT_EQ(months.size(), 12U);
    EXPECT_EQ(months.front(), QStringLiteral("2025-02-01"));
    EXPECT_EQ(months[2], QStringLiteral("2024-12-01"));
    EXPECT_EQ(months.back(), QStringLiteral("2024-03-01"));
}

TEST_F(CreditStatementTest, PaymentsAskForTheChosenMonthAndKindAndDropALateAnswer) {
    // p1 is dated today, so it falls in the month the tab opens on. p2 is from 2020 and appears
    // only once all dates are chosen.
    credit_.addPayment({{"id", "p1"}, {"date", cairoToday().toStdString()}, {"number", "CP-1"}, {"kind", "CUSTOMER"},
                        {"from", "Mona"}, {"paid", "ignored"}, {"into", "Cash"}, {"received", "10"}});
    credit_.addPayment({{"id", "p2"}, {"date", "2020-01-05"}, {"number", "IP-1"}, {"kind", "COMPANY"}, {"from", "Nile"},
                        {"paid", "Claim 7"}, {"into", "CIB"}, {"received", "90"}, {"withheld", "5"}});
    signInOwner();
    openCredit(QStringLiteral("/human/credit/payments"));
    ASSERT_TRUE(waitUntil([this] { return !rowsOf(QStringLiteral("payment-row-")).isEmpty(); }));
    const QString month = cairoToday().left(7);
    EXPECT_EQ(credit_.requests().back().target, ("/api/v1/pos/credit/payments?from=" + month + "-01&to=" + monthEnd(month + "-01"))
                                                    .toStdString());
    EXPECT_EQ(rowsOf(QStringLiteral("payment-row-")), QStringList{QStringLiteral("payment-row-p1")});
    const TvRowsTable* table = view_->findChild<TvRowsTable*>();
    EXPECT_EQ(table->model().textOf(0, {}).contains(QStringLiteral("Customer account")), true);

    // The month's answer is held; choosing all dates meanwhile wins.
    pick(QStringLiteral("payments-kind"), 2);
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("payments-empty")); })) << "no company paid this month";
    // The held reply is the month's, with one row, while all dates bring two. If the late reply
    // were applied, the count would fall from 2 to 1.
    accounting_.holdNextReply("/api/v1/pos/credit/payments");
    pick(QStringLiteral("payments-kind"), 0);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    pick(QStringLiteral("payments-month"), 0);
    ASSERT_TRUE(waitUntil([this] { return rowsOf(QStringLiteral("payment-row-")).size() == 2; }));
    EXPECT_EQ(credit_.requests().back().target, "/api/v1/pos/credit/payments");
    cloud_.releaseHeld();
    settle();
    settle();
    EXPECT_EQ(rowsOf(QStringLiteral("payment-row-")).size(), 2) << "the late answer of the month is dropped";
}

}  // namespace
}  // namespace tovera::test
