#include <QLineEdit>

#include "app/human_window_fixture.h"
#include "support/fake_accounting_periods.h"
#include "support/fake_accounting_service.h"

namespace tovera::test {
namespace {

Json month(const std::string& first, bool locked) { return {{"month", first}, {"status", locked ? "LOCKED" : "OPEN"}}; }

// An owner locks the months of a year that began in October, in order, and
// closes the year in the real window.
class AccountingPeriodsEndToEndTest : public HumanWindowTest {
protected:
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
    void lock(const QString& first) {
        ASSERT_NO_FATAL_FAILURE(click("period-lock-" + first));
        waitShown("lock-dialog");
        ASSERT_TRUE(waitUntil([this] { return enabled("lock-confirm"); })) << first.toStdString();
        ASSERT_NO_FATAL_FAILURE(click("lock-confirm"));
        ASSERT_TRUE(waitUntil([this, first] { return !shown("lock-dialog") && shown("period-locked-" + first); }))
            << first.toStdString();
    }
    bool showsTextStarting(const QString& start) const {
        for (TextView* view : app_->window()->findChildren<TextView*>()) {
            if (view->isVisible() && view->text().startsWith(start)) return true;
        }
        return false;
    }
    bool enabled(const QString& key) const {
        QWidget* widget = visible<QWidget>(key);
        return widget != nullptr && widget->isEnabled();
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingPeriods periods_;
};

TEST_F(AccountingPeriodsEndToEndTest, MonthsAreLockedOldestFirstAndTheYearClosesOnlyOnTheExactText) {
    periods_.setPeriods({month("2025-10-01", true), month("2025-11-01", false), month("2025-12-01", false)});
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    openPeriods();
    EXPECT_FALSE(enabled("period-lock-2025-12-01"));
    EXPECT_TRUE(showsText(QStringLiteral("Lock November first")));
    EXPECT_TRUE(showsText(QStringLiteral("1 of 3 · October – October")));

    // October is opened again elsewhere while the tab still shows it locked.
    periods_.setPeriods({month("2025-10-01", false), month("2025-11-01", false), month("2025-12-01", false)});
    click("period-lock-2025-11-01");
    waitShown("lock-dialog");
    ASSERT_TRUE(waitUntil([this] { return enabled("lock-confirm"); }));
    click("lock-confirm");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("An earlier month is still open. Lock months in order.")); }));
    click("lock-cancel");
    ASSERT_TRUE(waitUntil([this] { return !shown("lock-dialog"); }));

    openPeriods();
    EXPECT_TRUE(showsText(QStringLiteral("Lock October first")));
    ASSERT_NO_FATAL_FAILURE(lock("2025-10-01"));
    ASSERT_NO_FATAL_FAILURE(lock("2025-11-01"));
    EXPECT_TRUE(enabled("period-lock-2025-12-01"));
    EXPECT_FALSE(enabled("year-close"));
    ASSERT_NO_FATAL_FAILURE(lock("2025-12-01"));

    ASSERT_TRUE(waitUntil([this] { return enabled("year-close"); }));
    EXPECT_TRUE(showsText(QStringLiteral("All 3 months are locked")));
    click("year-close");
    waitShown("year-dialog");
    EXPECT_TRUE(showsText(QStringLiteral("Possible only when all 3 months are locked · cannot be undone")));
    typeInto("year-confirm-text", "close 2025");
    EXPECT_FALSE(enabled("year-confirm"));
    typeInto("year-confirm-text", "CLOSE 2026");
    EXPECT_FALSE(enabled("year-confirm"));
    typeInto("year-confirm-text", "CLOSE 2025");
    ASSERT_TRUE(enabled("year-confirm"));
    click("year-confirm");
    ASSERT_TRUE(waitUntil([this] { return !shown("year-dialog") && periods_.closedYears().contains(2025); }));
    ASSERT_TRUE(waitUntil([this] { return showsTextStarting(QStringLiteral("Year closed by Owner Adel on ")); }));
    EXPECT_EQ(accounting_.requestsTo("/years/2025/close").size(), 1u);
    EXPECT_EQ(accounting_.requestsTo("/periods/2025-11-01/lock").size(), 2u);
}

}  // namespace
}  // namespace tovera::test
