// The Main's call-centre activity page over scripted reads: its rows, notices,
// notes and buttons in each state, in both languages and themes.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "features/call_center/main_call_center_activity_fixture.h"
#include "features/call_center/main_call_center_activity_screen.h"
#include "support/each_look_images.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/visible_children.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Runs the real screen over the scripted controller and looks up what is visible by widget key, so
// a hidden notice or list counts as absent.
class MainCallCenterActivityScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One order for each state a row can show: accepted but not yet synced, refused and
        // synced, undecided in this session, and undecided from an earlier sign-in.
        script_.orders = {
            callCenterOrder("B-0012", true, "ORDER_APPROVAL", "RECEIVED"),
            callCenterOrder("B-0011", true, "CALL_CENTER_ORDER_REJECTION", "APPLIED"),
            callCenterOrder("B-0010", true),
            callCenterOrder("B-0009", false),
        };
        // The gaps differ on purpose. A blank name leaves the phone alone on row 1, a missing name
        // and phone leave row 2 without a customer line, and the second item on row 3 has no
        // English name.
        script_.orders[1].customerName = "  ";
        script_.orders[2].customerName.reset();
        script_.orders[2].customerPhone.reset();
        script_.orders[3].items.push_back({"", "شراب", "1.500000", "30.0000", "Bottle"});
    }
    void TearDown() override {
        // The screen is built on a reference to the controller, so it goes first.
        screen_.reset();
        controller_.reset();
        // The look is one shared instance, so a language set by one test would otherwise carry
        // over into the next.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    void open() {
        controller_ = script_.controller();
        screen_ = std::make_unique<MainCallCenterActivityScreen>(*controller_);
        // Shown before anything is loaded, so the rows a test sees got there through the screen
        // following its controller.
        showAt(*screen_, 1280, 1400);
        load();
    }
    void load(bool synchronize = false) {
        runTask(controller_->load(synchronize));
        settle();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return visibleChild<T>(*screen_, key);
    }
    QString text(const QString& key) const { return visibleText(*screen_, key); }
    QString notice(const QString& key) const { return visibleNotice(*screen_, key); }
    // The row's texts under a part or cell key, as the table draws them.
    QString rowText(int row, const QString& suffix = {}) const {
        // Row 0 with the suffix "-state" looks up "main-call-center-request-0-state"; without a
        // suffix the key is that of the row itself.
        return screen_->table()->model().textOf(row, QStringLiteral("main-call-center-request-") + QString::number(row) +
                                                         suffix);
    }
    bool enabled(const QString& key) const {
        // False for a button that is disabled and also for one that is not visible.
        auto* button = find<QAbstractButton>(key);
        return button != nullptr && button->isEnabled();
    }

    // Members are destroyed in reverse order, so the script, which the controller's callbacks
    // point into, has to be declared first.
    ScriptedCallCenter script_;
    std::unique_ptr<MainCallCenterActivityController> controller_;
    std::unique_ptr<MainCallCenterActivityScreen> screen_;
};

TEST_F(MainCallCenterActivityScreenTest, EachOrderShowsItsDecisionSyncCustomerLinesAndTotal) {
    open();
    // Asserted because the lookups below address rows 0 to 3.
    ASSERT_EQ(screen_->table()->model().rowCount(), 4);
    EXPECT_NE(find(QStringLiteral("main-call-center-requests")), nullptr);
    EXPECT_EQ(find(QStringLiteral("main-call-center-empty")), nullptr);
    EXPECT_EQ(rowText(0, QStringLiteral("-state")), "Accepted · collect the delivery payment on Main");
    // A receipt of RECEIVED still reads as waiting; on the next row APPLIED reads as synced.
    EXPECT_EQ(rowText(0, QStringLiteral("-sync")), "Waiting to sync");
    EXPECT_EQ(rowText(0, QStringLiteral("-customer")), "Mona Adel · 01001234567");
    // The stored "125.5000" is shown with two decimals after the currency code.
    EXPECT_EQ(rowText(0, QStringLiteral("-total")), "EGP 125.50");
    // The quantity "2.000000" loses its zeros and the code Box becomes a counted word. The
    // characters around that word are Unicode directional isolates, which keep its direction from
    // disturbing the text beside it.
    EXPECT_TRUE(rowText(0).contains(QString::fromUtf8("Panadol Extra · 2 \u2068boxes\u2069"))) << rowText(0).toStdString();
    EXPECT_EQ(rowText(1, QStringLiteral("-state")), "Refused · not enough stock");
    EXPECT_EQ(rowText(1, QStringLiteral("-sync")), "Synced");
    EXPECT_EQ(rowText(1, QStringLiteral("-customer")), "01001234567");
    EXPECT_EQ(rowText(2, QStringLiteral("-state")), "Waiting for Main to accept it");
    EXPECT_EQ(rowText(2, QStringLiteral("-customer")), QString()) << "no customer line";
    EXPECT_EQ(rowText(3, QStringLiteral("-state")),
              "Left from Main's previous sign-in; it can no longer be accepted here");
    EXPECT_EQ(rowText(3, QStringLiteral("-sync")), "Not decided yet");
    // The line breaks on both sides prove that nothing stands before the quantity, not even a
    // separator.
    EXPECT_TRUE(rowText(3).contains(QString::fromUtf8("\n1.5 \u2068bottles\u2069\n"))) << "no English name: the quantity alone";
    EXPECT_TRUE(enabled(QStringLiteral("main-call-center-read")));
    EXPECT_TRUE(enabled(QStringLiteral("main-call-center-sync")));
    saveInEachLook(*screen_, QStringLiteral("main-call-center-orders"));

    // The language changes with the page already open and no new load, so the rows must be worded
    // again from the records they have.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(rowText(0, QStringLiteral("-state")), QString::fromUtf8("مقبول · حصّل دفعة التوصيل على المحطة الرئيسية"));
    // The count, then the unit's Arabic word, never its code.
    EXPECT_TRUE(rowText(0).contains(QString::fromUtf8("بانادول إكسترا · 2 \u2068"))) << rowText(0).toStdString();
    EXPECT_FALSE(rowText(0).contains(QStringLiteral("Box"))) << rowText(0).toStdString();
}

TEST_F(MainCallCenterActivityScreenTest, TheStateOfTheLastPassShowsAboveTheList) {
    // One deferred order gives the singular sync note. The failure note counts the entries under
    // errors, here three with the refresh among them.
    script_.status = CallCenterActivity{.unresolved = true,
                                        .orderDeferred = {"order-1"},
                                        .errors = {{"order-2", nullptr}, {"order-3", nullptr}, {"refresh", nullptr}}};
    open();
    EXPECT_EQ(notice(QStringLiteral("main-call-center-waiting")),
              "A Call Center order is waiting for Main to accept it. Count, the new day and Main logout wait for it.");
    EXPECT_EQ(text(QStringLiteral("main-call-center-sync-note")), "1 order waits for a sync before Main can accept it.");
    EXPECT_EQ(text(QStringLiteral("main-call-center-failure-note")),
              "Main could not accept 3 orders on its last try; it tries again by itself.");
    saveInEachLook(*screen_, QStringLiteral("main-call-center-waiting"));

    // The pass itself succeeds and the order read after it throws. The first load asked for no
    // sync, so the single pass counted below belongs to this one.
    script_.failing = true;
    load(true);
    EXPECT_EQ(script_.passes, 1) << "Sync now runs one pass first";
    EXPECT_EQ(notice(QStringLiteral("main-call-center-problem")),
              "The orders could not be read or synced right now. Nothing is lost; try again.");
    EXPECT_FALSE(notice(QStringLiteral("main-call-center-waiting")).isEmpty()) << "the waiting notice keeps its state";
    EXPECT_EQ(find(QStringLiteral("main-call-center-requests")), nullptr);
    EXPECT_EQ(find(QStringLiteral("main-call-center-empty")), nullptr) << "the error stands in for the list";
    // The note goes because a failed load empties the list it counts, unlike the waiting flag,
    // which is kept.
    EXPECT_EQ(find(QStringLiteral("main-call-center-sync-note")), nullptr);
    saveInEachLook(*screen_, QStringLiteral("main-call-center-problem"));
}

TEST_F(MainCallCenterActivityScreenTest, TheButtonsWaitForALoadAndAnEmptyBranchSaysSo) {
    // Set up by hand because open() runs its load to the end, which a held read would never reach.
    script_.orders.clear();
    script_.hold = true;
    controller_ = script_.controller();
    screen_ = std::make_unique<MainCallCenterActivityScreen>(*controller_);
    showAt(*screen_, 1280, 1400);
    QCoro::Task<void> loading = controller_->load();
    ASSERT_TRUE(waitUntil([&] { return script_.held.size() == 1; }));
    settle();
    EXPECT_FALSE(enabled(QStringLiteral("main-call-center-read")));
    EXPECT_FALSE(enabled(QStringLiteral("main-call-center-sync")));
    EXPECT_EQ(find(QStringLiteral("main-call-center-empty")), nullptr) << "nothing is said while reading";
    // Lowered before the release so that the load started by the click further down is not held
    // either.
    script_.hold = false;
    script_.release();
    runTask(std::move(loading));
    settle();
    EXPECT_EQ(text(QStringLiteral("main-call-center-empty")), "No Call Center orders for this branch yet.");
    EXPECT_EQ(find(QStringLiteral("main-call-center-requests")), nullptr);
    find<QAbstractButton>(QStringLiteral("main-call-center-sync"))->click();
    // The click hands back no task to run, so the test waits on both signs: the read count shows
    // that the second load began, and the loading flag that it has ended.
    ASSERT_TRUE(waitUntil([&] { return script_.reads == 2 && !controller_->loading(); }));
    // The pass comes from the button, as the load started by hand asked for none.
    EXPECT_EQ(script_.passes, 1);
    saveInEachLook(*screen_, QStringLiteral("main-call-center-empty"));
}

}  // namespace
}  // namespace tovera::test
