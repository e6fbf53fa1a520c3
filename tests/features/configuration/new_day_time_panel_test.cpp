/*
 * Tests the panel that shows the new-day time and lets the user choose another one. The panel is
 * built from a read callback and a save callback over the fixture's client; the save carries the
 * row version the panel last read. The tests open the picker through the Change button, answer or
 * close it, and compare the time and texts shown with the PATCH bodies the fake service received.
 * Two tests take the panel away early, once during a read and once with the picker open.
 */
#include <QDialog>
#include <QTimeEdit>

#include "features/auth/owner_flow_fixture.h"
#include "features/configuration/new_day_time_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

class NewDayTimePanelTest : public OwnerFlowFixture {
protected:
    std::unique_ptr<NewDayTimePanel> makePanel() {
        HumanCloudClient* client = &client_;
        const HumanAuthController::Login login = controller_->response();
        return std::make_unique<NewDayTimePanel>(
            [client, login] { return client->newDayTime(*login); },
            [client, login](std::string time, std::int64_t version) {
                return client->setNewDayTime(*login, std::move(time), version);
            });
    }
    static void showRead(NewDayTimePanel& panel) {
        showAt(panel, 420, 300);
        // A setting must have arrived and no step may be running, since the Change button is
        // disabled until the first read has ended.
        ASSERT_TRUE(waitUntil([&] { return panel.state().setting() && !panel.state().busy(); }));
    }
    // Presses Change and answers the picker with `time`, or closes it without one.
    static void choose(NewDayTimePanel& panel, std::optional<QTime> time) {
        keyed(panel, QStringLiteral("new-day-time-change"))->click();
        auto* picker = panel.window()->findChild<QDialog*>(QStringLiteral("new-day-time-picker"));
        ASSERT_NE(picker, nullptr);
        if (time) {
            // Setting the time and accepting stands for the user's choice, so no keys have to be
            // typed into the picker.
            picker->findChild<QTimeEdit*>()->setTime(*time);
            picker->accept();
        } else {
            picker->reject();
        }
        settle();
        // This also returns when nothing was sent: the panel is not busy then and the condition
        // holds at once.
        ASSERT_TRUE(waitUntil([&] { return !panel.state().busy(); }));
    }
    static QAbstractButton* keyed(QWidget& in, const QString& key) { return in.findChild<QAbstractButton*>(key); }
    static QString shownTime(NewDayTimePanel& panel) {
        return panel.findChild<TextView*>(QStringLiteral("new-day-time-value"))->text();
    }
    static bool shows(QWidget& panel, const QString& text) {
        for (TextView* view : panel.findChildren<TextView*>()) {
            if (view->text() == text && view->isVisibleTo(&panel)) return true;
        }
        return false;
    }
    std::string path() const { return service_.pharmacyPath() + "/new-day-time"; }
};

TEST_F(NewDayTimePanelTest, ShowsADashAndADisabledSavingButtonUntilTheFirstReadEnds) {
    std::unique_ptr<NewDayTimePanel> panel = makePanel();
    QAbstractButton* change = keyed(*panel, QStringLiteral("new-day-time-change"));
    EXPECT_EQ(shownTime(*panel), QStringLiteral("—"));
    // The button has the same wording for a running read as for a save, so Saving… is expected
    // here although nothing is being saved.
    EXPECT_EQ(change->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(change->isEnabled());
    showRead(*panel);
    EXPECT_EQ(shownTime(*panel), QStringLiteral("04:00"));
    EXPECT_EQ(change->text(), QStringLiteral("Change"));
    EXPECT_TRUE(change->isEnabled());
}

TEST_F(NewDayTimePanelTest, APanelGoneWhileItsSettingIsReadLeavesNoCallWaiting) {
    std::unique_ptr<NewDayTimePanel> panel = makePanel();
    service_.deliverNext(path(), FakeAnswer::Delivery::held);
    // showRead would wait for the read to end, and that answer is being held, so the panel is
    // shown directly.
    showAt(*panel, 420, 300);
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(panel->state().busy());
    // The read still waits when the client goes after the test: it ends then, and nothing of it is left.
    panel.reset();
}

TEST_F(NewDayTimePanelTest, TheSameTimeOrNoTimeSendsNothingAndFivePastSevenSendsTwoDigits) {
    std::unique_ptr<NewDayTimePanel> panel = makePanel();
    showRead(*panel);
    // 04:00 is the time the service starts with, so choosing it again is no change.
    choose(*panel, QTime(4, 0));
    choose(*panel, std::nullopt);
    EXPECT_TRUE(bodiesTo(path(), "PATCH").empty());

    choose(*panel, QTime(7, 5));
    // Hour and minute are padded to two digits each, 7 and 5 giving 07:05. The version 1 comes
    // from the first read.
    EXPECT_EQ(bodiesTo(path(), "PATCH"), std::vector<std::string>{R"({"new_day_time":"07:05","expected_row_version":1})"});
    EXPECT_EQ(shownTime(*panel), QStringLiteral("07:05"));
    EXPECT_TRUE(shows(*panel, QStringLiteral("Saved. Main uses it from its next Full Sync.")));
}

TEST_F(NewDayTimePanelTest, AConflictShowsTheNewerTimeWithItsTextAndTheNextChangeUsesItsVersion) {
    std::unique_ptr<NewDayTimePanel> panel = makePanel();
    showRead(*panel);
    // The service moves to version 5 behind the panel's back. The panel still sends version 1 with
    // 23:59, is refused, and shows the newer 06:30 in place of the time chosen.
    service_.setSwitchSetting(path(), {{"new_day_time", "06:30"}, {"row_version", 5}});
    choose(*panel, QTime(23, 59));
    const QString conflict = QStringLiteral("Someone changed it first. Here is the newer time; choose again.");
    EXPECT_EQ(shownTime(*panel), QStringLiteral("06:30"));
    EXPECT_TRUE(shows(*panel, conflict));

    choose(*panel, QTime(0, 0));
    // back() picks the second PATCH, since the refused one with version 1 was recorded before it.
    // Midnight is a real choice here and must not be mistaken for no time.
    EXPECT_EQ(bodiesTo(path(), "PATCH").back(), R"({"new_day_time":"00:00","expected_row_version":5})");
    EXPECT_EQ(shownTime(*panel), QStringLiteral("00:00"));
    EXPECT_FALSE(shows(*panel, conflict));

    service_.refuseNext(path(), FakeAnswer::problem(503, "DOWN", "Down"));
    choose(*panel, QTime(1, 0));
    // The refused 01:00 is not shown; the last saved time stays.
    EXPECT_EQ(shownTime(*panel), QStringLiteral("00:00"));
    EXPECT_TRUE(shows(*panel, QStringLiteral("The new-day time could not be read or saved.")));
    // The notice of the earlier successful save must be gone, or it would seem to speak for the
    // failed one.
    EXPECT_FALSE(shows(*panel, QStringLiteral("Saved. Main uses it from its next Full Sync.")));
}

TEST_F(NewDayTimePanelTest, APanelClosedWhileThePickerIsOpenSendsNothing) {
    QWidget window;
    auto* panel = makePanel().release();
    // The window takes over the panel released from its unique_ptr, and it is also where the
    // picker is looked up.
    panel->setParent(&window);
    showAt(window, 420, 300);
    ASSERT_TRUE(waitUntil([&] { return panel->state().setting() && !panel->state().busy(); }));
    keyed(*panel, QStringLiteral("new-day-time-change"))->click();
    auto* picker = window.findChild<QDialog*>(QStringLiteral("new-day-time-picker"));
    ASSERT_NE(picker, nullptr);
    // Deleting the panel also takes it out of the window's children, so the window does not delete
    // it again. The picker is still used after this, so it must not depend on the panel's life.
    delete panel;
    picker->findChild<QTimeEdit*>()->setTime(QTime(9, 15));
    // Accepting would normally save 09:15. With the panel gone the answer has nobody to act on it,
    // and no request may go out.
    picker->accept();
    settle();
    EXPECT_TRUE(bodiesTo(path(), "PATCH").empty());
}

}  // namespace
}  // namespace tovera::test
