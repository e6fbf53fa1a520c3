/*
 * Locks months and closes a year in the real window, with two fixtures. The first scripts the list
 * of months by hand, which lets a test change it behind the open tab and count the requests sent.
 * The second runs on a seeded back office with real figures, so the year's profit can be followed
 * from the lock dialog to the balance sheet. In both, months are locked first, and the year closes
 * after its exact text is typed.
 */
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/human_window_fixture.h"
#include "features/accounting/common/money_text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_periods.h"
#include "support/fake_accounting_service.h"
#include "support/seeded_back_office.h"

namespace tovera::test {
namespace {

// A month is named by its first day, so month("2025-10-01", true) is October 2025, LOCKED.
Json month(const std::string& first, bool locked) { return {{"month", first}, {"status", locked ? "LOCKED" : "OPEN"}}; }

// An owner locks the months of a year that began in October, in order, and
// closes the year in the real window.
class AccountingPeriodsEndToEndTest : public HumanWindowTest {
protected:
    // The user name set here is the one the closed year's text is expected to show.
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(periods_);
        accounting_.setReport("profit-and-loss", {{"netProfit", "8400.0000"}});
        periods_.setUserName("Owner Adel");
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    // Opened afresh, from elsewhere: the tab reads the months again.
    void openPeriods() {
        go("/accounting");
        go("/accounting/settings/periods");
        waitShown("year-close");
    }
    // Locks one month as a person would and returns once the tab shows it locked. The month must
    // be the oldest open one, since the service refuses others.
    void lock(const QString& first) {
        // A failed ASSERT inside a helper leaves just that helper. This wrapper makes the caller
        // stop as well, so a missing button is not followed by a string of useless waits.
        ASSERT_NO_FATAL_FAILURE(click("period-lock-" + first));
        waitShown("lock-dialog");
        // The dialog shows before its confirm button is enabled, so the two are waited for apart.
        ASSERT_TRUE(waitUntil([this] { return enabled("lock-confirm"); })) << first.toStdString();
        ASSERT_NO_FATAL_FAILURE(click("lock-confirm"));
        // A closed dialog alone could also mean a cancel; the locked mark on the row proves that
        // the lock went through.
        ASSERT_TRUE(waitUntil([this, first] { return !shown("lock-dialog") && shown("period-locked-" + first); }))
            << first.toStdString();
    }
    // Matches the beginning of a text, for sentences that end in a date the test does not fix.
    bool showsTextStarting(const QString& start) const {
        for (TextView* view : app_->window()->findChildren<TextView*>()) {
            if (view->isVisible() && view->text().startsWith(start)) return true;
        }
        return false;
    }
    // False covers a disabled control and one that is not on screen alike.
    bool enabled(const QString& key) const {
        QWidget* widget = visible<QWidget>(key);
        return widget != nullptr && widget->isEnabled();
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingPeriods periods_;
};

TEST_F(AccountingPeriodsEndToEndTest, MonthsAreLockedOldestFirstAndTheYearClosesOnlyOnTheExactText) {
    // October is locked, so November is next and December has to wait: hence "1 of 3" and the hint
    // to lock November first.
    periods_.setPeriods({month("2025-10-01", true), month("2025-11-01", false), month("2025-12-01", false)});
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    openPeriods();
    EXPECT_FALSE(enabled("period-lock-2025-12-01"));
    EXPECT_TRUE(showsText(QStringLiteral("Lock November first")));
    EXPECT_TRUE(showsText(QStringLiteral("1 of 3 · October")));

    // October is opened again elsewhere while the tab still shows it locked.
    periods_.setPeriods({month("2025-10-01", false), month("2025-11-01", false), month("2025-12-01", false)});
    // The tab still offers November from its earlier read, so the request does go out and it is
    // the service that refuses it.
    click("period-lock-2025-11-01");
    waitShown("lock-dialog");
    ASSERT_TRUE(waitUntil([this] { return enabled("lock-confirm"); }));
    click("lock-confirm");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("An earlier month is still open. Lock months in order.")); }));
    // The refusal is shown in the dialog, which stays open, so it is closed by hand before the
    // months are read again.
    click("lock-cancel");
    ASSERT_TRUE(waitUntil([this] { return !shown("lock-dialog"); }));

    openPeriods();
    EXPECT_TRUE(showsText(QStringLiteral("Lock October first")));
    ASSERT_NO_FATAL_FAILURE(lock("2025-10-01"));
    ASSERT_NO_FATAL_FAILURE(lock("2025-11-01"));
    // December becomes available without the tab being reopened, so a lock refreshes the rows.
    // With two of the three months locked, the year still cannot be closed.
    EXPECT_TRUE(enabled("period-lock-2025-12-01"));
    EXPECT_FALSE(enabled("year-close"));
    ASSERT_NO_FATAL_FAILURE(lock("2025-12-01"));

    ASSERT_TRUE(waitUntil([this] { return enabled("year-close"); }));
    EXPECT_TRUE(showsText(QStringLiteral("All 3 months are locked")));
    click("year-close");
    waitShown("year-dialog");
    EXPECT_TRUE(showsText(QStringLiteral("Possible only when all 3 months are locked · cannot be undone")));
    // The text must match in full: the first try fails on its lower case, the second on the year,
    // and just "CLOSE 2025" turns the button on.
    typeInto("year-confirm-text", "close 2025");
    EXPECT_FALSE(enabled("year-confirm"));
    typeInto("year-confirm-text", "CLOSE 2026");
    EXPECT_FALSE(enabled("year-confirm"));
    typeInto("year-confirm-text", "CLOSE 2025");
    ASSERT_TRUE(enabled("year-confirm"));
    click("year-confirm");
    // The dialog closing and the year recorded by the service are waited for together, so neither
    // side can pass alone.
    ASSERT_TRUE(waitUntil([this] { return !shown("year-dialog") && periods_.closedYears().contains(2025); }));
    ASSERT_TRUE(waitUntil([this] { return showsTextStarting(QStringLiteral("Year closed by Owner Adel on ")); }));
    EXPECT_EQ(accounting_.requestsTo("/years/2025/close").size(), 1u);
    // November's lock was asked for twice: once refused while October was open, and once accepted
    // in its turn. The year's close was sent once, so the wrong texts sent nothing.
    EXPECT_EQ(accounting_.requestsTo("/periods/2025-11-01/lock").size(), 2u);
}

// The pharmacy's books, begun in December 2026, in the first days of 2027: the owner locks December and closes
// 2026 from Periods, though January is already listed.
class AccountingYearCloseEndToEndTest : public HumanWindowTest {
protected:
    // The sign-in happens here because settleDecember needs the token it issues.
    void SetUp() override {
        HumanWindowTest::SetUp();
        click("mode-accounting");
        ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
        signIn("owner", FakeHumanService::kOwnerPassword);
    }
    // What stopped December's lock, settled with the service: the bank's statement finished and the attention item
    // dismissed.
    void settleDecember() {
        // The newest token is that of the owner signed in by SetUp; back() needs at least one to
        // have been issued.
        const std::string token = office_.humans().issuedTokens().back();
        // The order matters: lines are matched first, the remaining line l3 is booked as the
        // bank's own, and then the statement is finished.
        for (const auto& [path, body] :
             {std::pair<std::string, Json>{"/bank-statements/s1/auto-match", Json::object()},
              {"/bank-statements/s1/bank-only", {{"statementLineId", "l3"}, {"accountCode", "6150"}}},
              {"/bank-statements/s1/finish", Json::object()},
              {"/attention/att-1/dismiss", {{"reason", "Checked with the branch"}}}}) {
            const RecordedRequest request{.method = "POST",
                                          .target = std::string(FakeAccountingService::kRoot) + path,
                                          .headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}},
                                          .body = WireJson::javascript(body)};
            // The request is handed straight to the cloud's handler, past the window. An empty
            // answer means that nothing took the path, and it fails like a status of 300 or more,
            // with the path named.
            const std::optional<FakeAnswer> answer = cloud_.handler()(request);
            ASSERT_TRUE(answer && answer->status < 300) << path << ": " << (answer ? answer->body : "no answer");
        }
    }
    // Gives the texts at any depth below the control, or an empty list when it is not on screen.
    QStringList textsUnder(const QString& key) const {
        QStringList texts;
        if (QWidget* holder = visible(key)) {
            for (const TextView* view : holder->findChildren<TextView*>()) texts.push_back(view->text());
        }
        return texts;
    }
    bool enabled(const QString& key) const {
        QWidget* widget = visible<QWidget>(key);
        return widget != nullptr && widget->isEnabled();
    }
    // The pages holding the control scrolled to their end, where the year's panel stands.
    void scrollToTheEnd(const QString& key) const {
        // Climbs through all the parents, so nested scroll areas are each moved to their end; a
        // key that is not shown moves nothing.
        for (QWidget* up = visible(key); up != nullptr; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up)) page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        }
    }

    // The day is fixed at 3 January 2027, so that January is already listed while December 2026 is
    // still to be locked.
    SeededBackOffice office_{cloud_, QDate(2027, 1, 3)};
};

TEST_F(AccountingYearCloseEndToEndTest, DecemberLockedPeriodsClosesTheYearAndTheBalanceSheetHoldsItsProfitAsRetainedEarnings) {
    ASSERT_NO_FATAL_FAILURE(settleDecember());
    const std::string start = office_.accountingStart().toString(Qt::ISODate).toStdString();
    // The expected profit comes from the books, from their start to the year's last day, and is
    // taken before the close. No figure is typed into the test.
    const QString profit = QString::fromStdString(
        office_.books().incomeStatement({{"from", start}, {"to", "2026-12-31"}})["netProfit"].get<std::string>());
    // Formatted by the window's own function, so the texts compared below differ only if the
    // amounts do.
    const QString profitShown = accountingMoney(QStringLiteral("EGP"), profit, false);
    // Each wait is for what the page read; what it shows is then checked at once, so a fault fails fast.
    go("/accounting");
    go("/accounting/settings/periods");
    ASSERT_TRUE(waitUntil([this] { return shown("year-close"); }));
    ASSERT_TRUE(enabled("period-lock-2026-12-01"));
    click("period-lock-2026-12-01");
    ASSERT_TRUE(waitUntil([this] {
        // The profit stands as "…" until its read is answered; confirming waits for the figure.
        auto* read = visible<TextView>("lock-profit");
        return read != nullptr && read->text() != QStringLiteral("…");
    }));
    click("lock-confirm");
    ASSERT_TRUE(waitUntil([this] { return !shown("lock-dialog") && shown("period-locked-2026-12-01"); }));

    ASSERT_TRUE(enabled("year-close")) << "Periods offers no close once December is locked";
    EXPECT_TRUE(showsText(QStringLiteral("Close the year 2026")));
    // January 2027 is listed and not locked, yet the close of 2026 is offered: the months of the
    // year itself decide.
    EXPECT_TRUE(shown("period-2027-01-01")) << "January is listed";
    auto* yearProfit = visible<TextView>("year-profit");
    ASSERT_NE(yearProfit, nullptr);
    EXPECT_EQ(yearProfit->text(), profitShown);
    // The year's panel is at the end of the page, so the callback scrolls there for the saved
    // looks.
    ASSERT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("accounting-periods-close-offered"), QSize(1280, 720), QSize(420, 860),
                                      Shows::whatItRead, [this] { scrollToTheEnd("year-close"); }));

    click("year-close");
    ASSERT_TRUE(waitUntil([this] { return shown("year-dialog"); }));
    typeInto("year-confirm-text", "CLOSE 2026");
    ASSERT_TRUE(enabled("year-confirm"));
    click("year-confirm");
    const QString closedBy = QStringLiteral("Year closed by ") +
                             QString::fromStdString(office_.humans().account(FakeHumanService::kOwnerName)->displayName) +
                             QStringLiteral(" on ");
    // The sentence is looked for under December's row and without its date, by the part that
    // closedBy holds.
    ASSERT_TRUE(waitUntil([&] { return !shown("year-dialog") && !textsUnder("period-2026-12-01").filter(closedBy).isEmpty(); }));
    EXPECT_TRUE(showsText(QStringLiteral("Close the year 2027")));
    // The panel has moved on to 2027, whose January is still open, so its button is off.
    EXPECT_FALSE(enabled("year-close"));

    go("/accounting/reports/balance-sheet");
    ASSERT_TRUE(waitUntil([this] { return shown("bs-owes-total"); }));
    ASSERT_TRUE(shown("bs-line-3201")) << "the balance sheet shows no retained earnings";
    EXPECT_TRUE(textsUnder("bs-line-3201").contains(profitShown)) << textsUnder("bs-line-3201").join(u'|').toStdString();
    EXPECT_FALSE(shown("bs-line-PROFIT_EARLIER_YEARS"));
}

}  // namespace
}  // namespace tovera::test
