/*
 * Works the customer, loyalty and supplier pages through the window and checks the results in the
 * fake people service, which plays both the server and the other user who changes something first.
 * The fixture signs the owner in before each test, so a test starts by opening its page. Most
 * steps wait twice over, for the service to hold the change and for the page to show it, since the
 * two do not happen together.
 */
#include <QAbstractButton>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_people.h"
#include "support/fake_human_service.h"
#include "support/screen_images.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// The whole app in its real window: the owner finds a customer, changes the
// phone and turns their points off, changes the loyalty programme after
// another change landed first, and adds a supplier.
class PeopleEndToEndTest : public HumanWindowTest {
protected:
    // Both customers exist before the sign-in, so the first list the page reads can hold them.
    // Omar is there to be filtered out: without him, one row after the search would prove nothing.
    void SetUp() override {
        HumanWindowTest::SetUp();
        sara_ = people().addCustomer({{"name", "Sara Adel"}, {"phone_normalized", "01001234567"}});
        people().addCustomer({{"name", "Omar Fathy"}});
        click("mode-human");
        signIn("owner", FakeHumanService::kOwnerPassword);
    }
    FakeHumanPeople& people() { return service_.people(); }
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) << key.toStdString();
        click(key);
    }
    // Presses a part of a customer's row, or the row itself without a part.
    void pressRow(const QString& part = {}) {
        // Rows are looked up by key in the table, not as widgets of their own, so the click goes
        // to the view's viewport at a computed point. Both waits are needed: the table may not be
        // on screen yet, and its row may not have been placed.
        TvRowsTable* table = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            table = visible<TvRowsTable>(QStringLiteral("customers-list"));
            return table != nullptr;
        }));
        const QString row = QStringLiteral("customer-row-") + QString::fromStdString(sara_);
        ASSERT_TRUE(waitUntil([&] { return table->rowRect(row).has_value(); }));
        // Part keys end in the customer's id, as in customer-edit- followed by sara_. Without a
        // part the point lies 20 pixels in from the row's top left corner.
        const QPoint at = part.isEmpty() ? table->rowRect(row)->topLeft() + QPoint(20, 20)
                                         : table->partRect(row, part + QString::fromStdString(sara_))->center();
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, at);
    }

    FakeHumanService service_{cloud_};
    std::string sara_;
};

TEST_F(PeopleEndToEndTest, AnOwnerChangesACustomersPhoneAndTurnsTheirPointsOff) {
    press("human-nav-customers");
    ASSERT_TRUE(waitUntil([this] { return shown("customers-search") && visible("customers-new")->isEnabled(); }));
    typeInto("customers-search", "sara");
    QTest::keyClick(visible("customers-search"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] {
        // Of Sara and Omar just one matches, so a count of 1 tells the filtered list from the full
        // one.
        auto* table = visible<TvRowsTable>(QStringLiteral("customers-list"));
        return table != nullptr && table->model().rowCount() == 1 && visible("customers-new")->isEnabled();
    }));
    saveLooks(QStringLiteral("human-customers"));

    pressRow(QStringLiteral("customer-edit-"));
    ASSERT_TRUE(waitUntil([this] { return shown("customer-form-phone"); }));
    typeInto("customer-form-phone", "0100 123-4568");
    press("customer-form-save");
    // The typed 0100 123-4568 loses its space and dash on the way and is held as 01001234568.
    ASSERT_TRUE(waitUntil([this] { return people().customer(sara_)->at("phone_normalized") == "01001234568"; }));
    ASSERT_TRUE(waitUntil([this] { return visible("customers-new")->isEnabled(); }));
    EXPECT_TRUE(showsText(QStringLiteral("01001234568")));

    pressRow();
    ASSERT_TRUE(waitUntil([this] { return shown("customer-points-worth"); }));
    saveLooks(QStringLiteral("human-customer-points"));
    press("customer-points-toggle");
    ASSERT_TRUE(waitUntil([this] { return people().customer(sara_)->at("loyalty_active") == false; }));
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Points off")); }));
    press("customer-points-back");
    ASSERT_TRUE(waitUntil([this] { return shown("customers-search"); }));
}

TEST_F(PeopleEndToEndTest, ALoyaltyChangeAfterAnotherLandedFirstIsOpenedAgainAndSaved) {
    press("human-nav-configuration");
    ASSERT_TRUE(waitUntil([this] { return shown("loyalty-earn-amount") && visible("loyalty-earn-amount")->isEnabled(); }));
    // Comes after the page has read the settings; made earlier, the page would load the newer
    // value and the save would meet no conflict.
    people().changeLoyaltyElsewhere({{"point_value", "2.0000"}});
    typeInto("loyalty-earn-amount", "25");
    press("loyalty-save");
    ASSERT_TRUE(waitUntil([this] { return shown("loyalty-open-again-program"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Someone else changed these settings first. Open them again to see the newer "
                                         "values, then change them again.")));
    saveLooks(QStringLiteral("human-loyalty-panels"));
    press("loyalty-open-again-program");
    ASSERT_TRUE(waitUntil([this] { return !shown("loyalty-open-again-program") && visible("loyalty-save")->isEnabled(); }));
    typeInto("loyalty-earn-amount", "25");
    press("loyalty-save");
    ASSERT_TRUE(waitUntil([this] { return shown("loyalty-saved-program"); }));
    EXPECT_EQ(people().loyaltySettings().at("earn_amount"), "25");
    // The other change survives this save: 2.0000 was set elsewhere and reads back as 2.00.
    EXPECT_EQ(people().loyaltySettings().at("point_value"), "2.00");
    // Save was pressed twice, and the refused press does not count.
    EXPECT_EQ(people().loyaltySaves(), 1);
}

TEST_F(PeopleEndToEndTest, AnOwnerAddsASupplier) {
    press("human-nav-suppliers");
    press("suppliers-new");
    ASSERT_TRUE(waitUntil([this] { return shown("supplier-form-name"); }));
    // The spaces around the name are there to be trimmed before it is stored.
    typeInto("supplier-form-name", "  Delta Pharma ");
    press("supplier-form-save");
    ASSERT_TRUE(waitUntil([this] { return people().suppliers().size() == 1; }));
    EXPECT_EQ(people().suppliers().front().at("legal_name"), "Delta Pharma");
    // A phone left blank is stored as null, not as an empty string.
    EXPECT_EQ(people().suppliers().front().at("phone"), nullptr);
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Delta Pharma")); }));
    saveLooks(QStringLiteral("human-suppliers"));
}

}  // namespace
}  // namespace tovera::test
