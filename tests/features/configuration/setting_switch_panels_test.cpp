/*
 * Tests the three switch panels without a controller or network: each gets a read and a save
 * function backed by a small in-memory setting. Showing the panel starts the read, a click sends
 * the wanted value with the last row version seen, and the answer gives the version for the next
 * save. Refused saves and version conflicts are thrown as problem failures, and the tests check
 * the notice, the switch position and the recorded saves together.
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include <memory>
#include <optional>
#include <vector>

#include "features/configuration/setting_switch_panels.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Shown after a 409 alone; another refusal gets the panel's own failure text.
const QString kChangedFirst = QStringLiteral("Someone changed it first. Here is the newer setting; choose again.");

// The service's setting: a save checks the row version like the service and
// moves it on; a refusal can be set for the next save.
struct Service {
    // Starts off at version 3. Off differs from the position two of the panels take before their
    // first read, so the read becomes visible in the switch.
    SwitchSetting current{false, 3};
    // Every attempt is recorded, refused ones included, so it tells what the panel sent and not
    // what was stored.
    std::vector<std::pair<bool, std::int64_t>> saves;
    std::optional<int> refuseNextSave;

    // The function keeps a pointer to this Service, so the Service has to outlive the panel. The
    // tests declare it first for that reason.
    SettingSwitchPanel::Read read() {
        return [this]() -> QCoro::Task<SwitchSetting> { co_return current; };
    }
    SettingSwitchPanel::Save save() {
        return [this](bool on, std::int64_t version) -> QCoro::Task<SwitchSetting> {
            saves.push_back({on, version});
            // exchange() takes the refusal and clears it, so one save fails and the next is
            // normal. It comes before the version check and leaves the setting untouched.
            if (const std::optional<int> status = std::exchange(refuseNextSave, std::nullopt)) {
                throw ProblemFailure(ProblemDetails::fromJson(*status, Json{{"detail", "refused"}}));
            }
            // The problem carries no newer setting, so a panel that wants to show it has to call
            // read() again.
            if (version != current.rowVersion) {
                throw ProblemFailure(ProblemDetails::fromJson(409, Json{{"detail", "moved"}}));
            }
            // A save moves the version by one, so the first accepted save turns 3 into 4.
            current = {on, current.rowVersion + 1};
            co_return current;
        };
    }
};

bool shows(QWidget& panel, const QString& text) {
    for (TextView* view : panel.findChildren<TextView*>()) {
        if (view->text() == text && view->isVisibleTo(&panel)) return true;
    }
    return false;
}

QCheckBox* switchOf(QWidget& panel) { return panel.findChild<QCheckBox*>(); }

// Clicks only when the position differs; asking for the value already shown sends nothing. A
// disabled switch fails the ASSERT, so the panel must have finished its read or last save.
void turn(QWidget& panel, bool on) {
    QCheckBox* box = switchOf(panel);
    ASSERT_TRUE(box->isEnabled());
    if (box->isChecked() != on) box->click();
    settle();
}

TEST(SettingSwitchPanelsTest, BeforeTheFirstReadEachShowsItsOwnPositionAndIsDisabled) {
    struct Row {
        // Wraps the constructors behind one signature, so the same checks run for panels of
        // different classes.
        std::function<QWidget*(SettingSwitchPanel::Read, SettingSwitchPanel::Save)> make;
        QString key;
        bool before;
        QString description;
    };
    const std::vector<Row> rows = {
        {[](auto r, auto s) { return new FirstExpiryPanel(r, s); }, QStringLiteral("first-expiry-switch"), true,
         QStringLiteral("On: a box whose code names a later batch is not sold while an earlier batch is in stock.")},
        {[](auto r, auto s) { return new ReturnApprovalPanel(r, s); }, QStringLiteral("return-approval-switch"), true,
         QStringLiteral("On: Main sends each paid return for approval. A user account with Returns approves or "
                        "refuses it, and the return is recorded under that account. Nothing changes in stock until then.")},
        {[](auto r, auto s) { return new DeliveryFeeRefundPanel(r, s); }, QStringLiteral("delivery-fee-refund-switch"),
         false,
         QStringLiteral("On: when a return leaves no items on a Delivery order, its delivery fee is refunded with that "
                        "return, once. Off: the delivery fee is never refunded.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key.toStdString());
        Service service;
        std::unique_ptr<QWidget> panel(row.make(service.read(), service.save()));
        // Not shown yet: nothing is read.
        QCheckBox* box = panel->findChild<QCheckBox*>(row.key);
        ASSERT_NE(box, nullptr);
        // The switch needs some position before anything is known: on for the first two panels,
        // off for the refund.
        EXPECT_EQ(box->isChecked(), row.before);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(shows(*panel, row.description));
        showAt(*panel, 420, 300);
        settle();
        // The read brought the stored off, which flips the first two switches. For the refund
        // panel the position stays, and being enabled is what shows that the read ended.
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
    }
}

TEST(SettingSwitchPanelsTest, AChangeSendsTheRowVersionReadAndTheSameValueSendsNothing) {
    Service service;
    FirstExpiryPanel panel(service.read(), service.save());
    showAt(panel, 420, 300);
    settle();
    EXPECT_TRUE(shows(panel, QStringLiteral("Off: a box whose code names a later batch is sold as scanned. A plain box "
                                            "barcode still takes the batch that expires first.")));
    turn(panel, true);
    // The extra parentheses keep the commas of the type and its values from splitting the macro's
    // arguments.
    ASSERT_EQ(service.saves, (std::vector<std::pair<bool, std::int64_t>>{{true, 3}}));
    EXPECT_TRUE(switchOf(panel)->isChecked());
    EXPECT_TRUE(shows(panel, QStringLiteral("Saved. Main and its Secondary terminals follow it within a few minutes once online.")));

    // Back and forth to the value held: one save each, at the version each answer gave.
    turn(panel, false);
    // Version 4 came from the first save's answer; sending 3 again would have been a conflict.
    EXPECT_EQ(service.saves.back(), (std::pair<bool, std::int64_t>{false, 4}));
    EXPECT_EQ(service.saves.size(), 2u);
}

TEST(SettingSwitchPanelsTest, AConflictShowsTheNewerSettingAndTheNextChangeUsesItsVersion) {
    Service service;
    ReturnApprovalPanel panel(service.read(), service.save());
    showAt(panel, 420, 300);
    settle();
    // Someone else turned it on meanwhile.
    service.current = {true, 9};
    // The panel still shows off from its first read, so the click goes out as on with version 3.
    // The service is at 9 by now and answers 409.
    turn(panel, true);
    EXPECT_EQ(service.saves.back(), (std::pair<bool, std::int64_t>{true, 3}));
    EXPECT_TRUE(shows(panel, kChangedFirst));
    // On is here the other person's setting, read after the conflict; this panel's own save was
    // not stored.
    EXPECT_TRUE(switchOf(panel)->isChecked());
    EXPECT_TRUE(shows(panel, QStringLiteral("On: Main sends each paid return for approval. A user account with Returns "
                                            "approves or refuses it, and the return is recorded under that account. "
                                            "Nothing changes in stock until then.")));
    turn(panel, false);
    // The save carries the 9 learned from the conflict and is accepted, which moves the service to
    // 10 and removes the notice.
    EXPECT_EQ(service.saves.back(), (std::pair<bool, std::int64_t>{false, 9}));
    EXPECT_EQ(service.current.rowVersion, 10);
    EXPECT_FALSE(shows(panel, kChangedFirst));
}

TEST(SettingSwitchPanelsTest, AFailedSaveReplacesTheSavedNoticeAndKeepsTheValueShown) {
    Service service;
    DeliveryFeeRefundPanel panel(service.read(), service.save());
    showAt(panel, 420, 300);
    settle();
    turn(panel, true);
    const QString saved = QStringLiteral("Saved. Main follows it within a few minutes once online.");
    EXPECT_TRUE(shows(panel, saved));
    // Set after the first save, so that one succeeds and leaves a saved notice for the failure to
    // replace.
    service.refuseNextSave = 503;
    turn(panel, false);
    EXPECT_FALSE(shows(panel, saved));
    EXPECT_TRUE(shows(panel, QStringLiteral("The delivery fee setting could not be read or saved.")));
    // The click had moved the switch to off; after the refusal it must return to the value the
    // service still holds.
    EXPECT_TRUE(switchOf(panel)->isChecked());
    EXPECT_TRUE(service.current.on);
}

}  // namespace
}  // namespace tovera::test
