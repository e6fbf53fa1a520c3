/*
 * Drives the app window through the warehouse and pharmacy configuration routes with accounts of
 * differing sections and branches, and checks which page or notice comes up. The tests seed staff
 * and branches on the fake service, sign in at a workspace address and move on to the page under
 * test. The fakes share one cloud, whose request record also shows what the window asked for.
 * Pages are replaced while the event loop runs, so checks poll and clear replaced pages before
 * looking.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "features/configuration/new_day_time_panel.h"
#include "features/configuration/setting_switch_panels.h"
#include "features/reports/human_report_host.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/screen_images.h"

namespace tovera::test {
namespace {

// The warehouse workspace's transfer and expiration pages, and the pharmacy
// configuration's section, as a signed-in account meets them in the window.
class WarehouseRoutesTest : public HumanWindowTest {
protected:
    void signInAt(const QString& location, const QString& username, const QString& password) {
        go(location);
        signIn(username, password);
    }
    // Goes to `location` and waits until the control keyed `key` shows.
    bool shows(const QString& location, const QString& key) {
        go(location);
        // Replaced pages are dropped on each poll, since one may still hold a control with the
        // same key while it waits for deletion.
        return waitUntil([&] {
            dropReplacedPages();
            return shown(key);
        });
    }
    template <typename Page>
    Page* only() const {
        // Null stands for no such page as well as for several, so a non-null result means exactly
        // one.
        const QList<Page*> pages = app_->window()->findChildren<Page*>();
        return pages.size() == 1 ? pages.front() : nullptr;
    }

    // Members are built in this order: the transfer fake takes the service, and downtown_ reads
    // the first branch the service already has.
    FakeHumanService service_{cloud_};
    FakeTransferService transfers_{cloud_, service_};
    const std::string downtown_ = service_.branches().front().id;
};

TEST_F(WarehouseRoutesTest, AnAccountWithoutTheTransfersSectionGetsNoTransferPage) {
    const std::string store = service_.addBranch("Central store", "WAREHOUSE");
    service_.addStaff("sami", "sami-password", {"overview"}, {store});
    signInAt("/warehouse", "sami", "sami-password");
    for (const QString location : {QStringLiteral("/warehouse/transfers"), QStringLiteral("/warehouse/transfers/activity")}) {
        SCOPED_TRACE(location.toStdString());
        EXPECT_TRUE(shows(location, "section-closed"));
        EXPECT_FALSE(shown("transfer-management-screen"));
        EXPECT_EQ(transfers_.transferIds().size(), 0u);
    }
    // The notice alone would not show that the page stayed quiet, so the whole request record,
    // sign-in included, is searched for a transfer path.
    for (const RecordedRequest& request : cloud_.requests()) {
        EXPECT_FALSE(request.path().starts_with(FakeTransferService::kTransfers)) << request.target;
    }
}

TEST_F(WarehouseRoutesTest, WithNoWarehouseEveryWarehousePageIsTheNoWarehouseNotice) {
    // The sections are granted here, so the notice must come from the account's branches and not
    // from a closed section.
    service_.addStaff("nour", "nour-password", {"overview", "transfers", "reports"}, {downtown_});
    signInAt("/warehouse", "nour", "nour-password");
    for (const QString location : {QStringLiteral("/warehouse/transfers"), QStringLiteral("/warehouse/transfers/activity"),
                                   QStringLiteral("/warehouse/expiration")}) {
        SCOPED_TRACE(location.toStdString());
        EXPECT_TRUE(shows(location, "warehouse-none"));
        EXPECT_FALSE(shown("transfer-management-screen"));
        EXPECT_EQ(only<HumanReportHost>(), nullptr);
    }
    EXPECT_TRUE(saveScreenImage(window_.get(), "warehouse-routes", "no-warehouse"));
}

TEST_F(WarehouseRoutesTest, TheTransferPageFollowsTheChosenWarehouse) {
    service_.addBranch("North store", "WAREHOUSE");
    const std::string south = service_.addBranch("South store", "WAREHOUSE");
    signInAt("/warehouse", FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("warehouse-pick"); }));
    // A failed ASSERT inside this lambda leaves the lambda and not the test, so the checks after a
    // call still run.
    const auto choose = [&](const std::string& id) {
        ASSERT_TRUE(waitUntil([this] {
            dropReplacedPages();
            return shown("warehouse-pick");
        }));
        auto* pick = visible<QComboBox>("warehouse-pick");
        const int index = pick->findData(QString::fromStdString(id));
        ASSERT_GE(index, 0);
        pick->setCurrentIndex(index);
        // Changing the index from code does not send activated, which Qt keeps for a user's
        // choice, so it is sent by hand.
        emit pick->activated(index);
        dropReplacedPages();
    };

    // Each page is left once its list has loaded, so no read of it is in flight.
    ASSERT_TRUE(shows("/warehouse/transfers", "warehouse-transfers-empty"));
    // QPointer turns null when its widget is destroyed, which tells the new page from the old one
    // although both carry the same key.
    const QPointer<QWidget> first = visible("transfer-management-screen");
    choose(south);
    EXPECT_TRUE(waitUntil([&] {
        dropReplacedPages();
        return first.isNull() && shown("warehouse-transfers-empty");
    })) << "the page of the warehouse chosen before is gone";

}

TEST_F(WarehouseRoutesTest, UnreadableSectionsCloseTheConfigurationWithATryAgain) {
    service_.addStaff("sara", "sara-password", {"overview", "configuration"}, {downtown_});
    // Set before the sign-in, so that the first read of the sections already gets this answer.
    service_.answerSections(FakeHumanService::SectionsAnswer::notFound);
    signInAt("/human", "sara", "sara-password");
    ASSERT_TRUE(shows("/human/configuration", "human-sections-retry"));
    EXPECT_FALSE(showsText("Owner only"));
    EXPECT_FALSE(shown("pharmacy-configuration-title"));

    // The answer is restored before the click, because the retry reads the sections again.
    service_.answerSections(FakeHumanService::SectionsAnswer::given);
    visible<QAbstractButton>("human-sections-retry")->click();
    EXPECT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return shown("pharmacy-configuration-title") && !human().busy();
    }));
    EXPECT_FALSE(showsText("Owner only"));
    // The page's own reads end before the test does.
    const auto reading = [this] {
        const QList<SettingSwitchPanel*> switches = app_->window()->findChildren<SettingSwitchPanel*>();
        const QList<NewDayTimePanel*> days = app_->window()->findChildren<NewDayTimePanel*>();
        return std::any_of(switches.begin(), switches.end(), [](auto* p) { return p->state().busy(); }) ||
               std::any_of(days.begin(), days.end(), [](auto* p) { return p->state().busy(); });
    };
    EXPECT_TRUE(waitUntil([&] { return !reading(); }));
}

}  // namespace
}  // namespace tovera::test
