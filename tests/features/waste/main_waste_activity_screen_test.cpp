// The Main's Waste activity page over a real runtime, driven like a user.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "features/waste/main_waste_activity_fixture.h"
#include "features/waste/main_waste_activity_screen.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "support/event_loop_wait.h"
#include "support/pharmacy_clock_sample.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// Puts the page over a controller and a live runtime and drives it by key: buttons are clicked,
// rows tapped and the visible words compared. A test changes what the service holds or refuses,
// lets a refresh or a synchronization carry that to the Main, and reads the outcome from the
// details panel. Two flags make the synchronization handed to the controller fail in different
// ways. Drawing a state changes the process-wide language and theme, so both are put back
// afterwards.
class MainWasteActivityScreenTest : public MainWasteActivityTest {
protected:
    void SetUp() override {
        MainWasteActivityTest::SetUp();
        // The second callable stands for the synchronization. It is a coroutine, so a throw is
        // kept in its task and reaches the controller when that is awaited, not at the call.
        // Either flag stops the pass before the runtime is touched, and syncFails_ wins if both
        // are set.
        activity_ = controller([] { return true; }, [this]() -> QCoro::Task<void> {
            if (syncFails_) throw StateError("Runtime closed");
            if (paidReturnOpen_) throw UnresolvedPaidReturn();
            QCoro::Task<MainRuntimeSnapshot> pass = runtime_->refresh();
            co_await std::move(pass);
        });
        // A fixed clock three hours ahead of UTC keeps the expected times independent of the zone
        // of the computer running the test.
        screen_ = std::make_unique<MainWasteActivityScreen>(*activity_, [] { return threeHoursAheadClock(); });
        showAt(*screen_, 1280, 1400);
        load();
    }
    void TearDown() override {
        // Reverse order of SetUp: the screen was built on the controller, and the controller's
        // synchronization uses the runtime, so each goes before what it uses.
        screen_.reset();
        activity_.reset();
        // The look is a single shared object. Without this, a test that ends in Arabic would hand
        // that language to the next one.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        MainWasteActivityTest::TearDown();
    }
    void load() {
        runTask(activity_->load());
        settle();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        // Several widgets may carry the same key, so the first one visible within the screen is
        // taken. A hidden widget counts as absent.
        for (T* widget : screen_->findChildren<T*>(key)) {
            if (widget->isVisibleTo(screen_.get())) return widget;
        }
        return nullptr;
    }
    bool shown(const QString& key) const { return find(key) != nullptr; }
    // A missing view gives an empty string, so comparing with real words also proves that the view
    // is shown.
    QString text(const QString& key) const {
        auto* view = find<TextView>(key);
        return view ? view->text() : QString();
    }
    QString chip(const QString& key) const {
        auto* status = find<StatusChip>(key);
        return status ? status->label()->text() : QString();
    }
    // A failed ASSERT in here leaves this helper but not the test that called it; a caller that
    // must stop wraps the call in ASSERT_NO_FATAL_FAILURE.
    void click(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        ASSERT_TRUE(waitUntil([&] { return !activity_->loading(); }));
        settle();
    }
    void tapRow(const std::string& commandId) {
        // The row must be listed under the current filter, otherwise the lookup finds nothing and
        // the tap fails.
        auto* row = find<TvTableRowView>(QStringLiteral("main-waste-row-") + QString::fromStdString(commandId));
        ASSERT_NE(row, nullptr) << commandId;
        row->tap();
        settle();
    }
    void shoot(const char* state) {
        // Two languages, two themes and two widths give eight drawings per state, and at each one
        // the button labels and texts are checked for fitting as well.
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                    ASSERT_TRUE(resizeForImage(*screen_, {width, 1400}));
                    settle();
                    expectButtonLabelsFit(*screen_);
                    expectTextsWhole(*screen_);
                    EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("main-waste-") + state, form));
                }
            }
        }
        // Later expectations compare English words on the wide page. If an ASSERT in the loop
        // returns early this is skipped, and TearDown still restores the look.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ASSERT_TRUE(resizeForImage(*screen_, {1280, 1400}));
        settle();
    }

    // Both flags are read when a pass starts, so a test may change them between two clicks.
    bool syncFails_ = false;
    bool paidReturnOpen_ = false;
    std::unique_ptr<MainWasteActivityController> activity_;
    std::unique_ptr<MainWasteActivityScreen> screen_;
};

TEST_F(MainWasteActivityScreenTest, AMainWithoutWasteSaysSoInBothPanels) {
    EXPECT_EQ(text("main-waste-empty"), "No Waste on this Main yet.");
    EXPECT_EQ(text("main-waste-detail-empty"), "Choose a Waste in the list to see its details.");
    EXPECT_TRUE(shown("main-waste-read"));
    shoot("empty");
    // Switches language on the open page without another load, so words already on show have to
    // follow.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_EQ(text("main-waste-empty"), QString::fromUtf8("لا يوجد هالك على هذه المحطة الرئيسية بعد."));
}

TEST_F(MainWasteActivityScreenTest, EachStateOfTheListAndTheDetailsShowsAsTheMainHoldsIt) {
    // While Waste reads are refused, a refresh makes the command known to the Main but cannot get
    // it applied, which holds the row in its waiting state.
    refuseWasteReads(true);
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    runTask(runtime_->refresh());
    load();
    EXPECT_EQ(chip("main-waste-detail-state"), "Waiting to apply");
    EXPECT_EQ(text("main-waste-detail-main"), "Not applied yet");
    EXPECT_EQ(chip("main-waste-detail-sync"), "Not applied yet");
    EXPECT_EQ(text("main-waste-detail-reason"), "Damaged");
    EXPECT_EQ(text("main-waste-detail-notes"), "Dropped box");
    EXPECT_EQ(text("main-waste-detail-quantity"), "6 base units");
    // Made by the service at 08:00 UTC: 11:00 on the clock of a pharmacy three hours ahead.
    EXPECT_EQ(text("main-waste-detail-when"), "1 Jan 2025 11:00");
    shoot("waiting");
    click("main-waste-filter-executed");
    EXPECT_EQ(text("main-waste-no-match"), "Nothing matches this filter.") << "a waiting row shows under All only";
    shoot("no-match");
    click("main-waste-filter-all");

    // Reads work again, so the first Waste is applied and takes 6 from the lot's 40, leaving 34.
    refuseWasteReads(false);
    syncUntilSettled(*runtime_);
    // Holding back failure reports keeps the next refusal in the stage where the Main has yet to
    // tell the server.
    refuseFailureReports(true);
    // 35 is one more than the 34 left, so the Main has to refuse this Waste.
    waste_->waste(kLaterWaste, kLaterCommand, lateLot(), "35.000000");
    runTask(runtime_->refresh());
    click("main-waste-read");
    EXPECT_EQ(chip("main-waste-detail-state"), "Needs attention") << "a row needing attention is shown first";
    EXPECT_EQ(text("main-waste-detail-main"), "Refused");
    EXPECT_EQ(chip("main-waste-detail-sync"), "Not applied yet");
    ASSERT_TRUE(shown("main-waste-failure"));
    EXPECT_EQ(find<NoticeBanner>("main-waste-failure")->reason()->text(),
              "Main is still telling the server about this; it tries again by itself.");
    EXPECT_EQ(text("main-waste-failure-note"), "Review the failed attempt on the user account before retrying.");
    shoot("attention");

    // No row was tapped until now, so the page chose which one to detail. From here the choice is
    // the user's and has to outlast a reload.
    tapRow(kActivityCommand);
    EXPECT_EQ(chip("main-waste-detail-state"), "Executed · confirmed");
    EXPECT_EQ(text("main-waste-detail-main"), "Taken out of stock");
    EXPECT_EQ(chip("main-waste-detail-sync"), "Synced");
    EXPECT_FALSE(shown("main-waste-failure"));
    shoot("executed");

    refuseFailureReports(false);
    // With reports accepted again, this pass delivers the one that was held back. The refusal
    // itself stands, so the row keeps needing attention.
    click("main-waste-sync");
    EXPECT_EQ(chip("main-waste-detail-state"), "Executed · confirmed") << "the chosen row survives a reload";
    // The chosen executed row is not listed under this filter, so the details move to the refused
    // one.
    click("main-waste-filter-attention");
    EXPECT_EQ(find<NoticeBanner>("main-waste-failure")->reason()->text(), "Failure report confirmed by the server.");
    EXPECT_FALSE(shown(QStringLiteral("main-waste-row-") + QString::fromStdString(kActivityCommand)));
}

TEST_F(MainWasteActivityScreenTest, AFailingSynchronizationShowsTheNoticeUntilALoadSucceeds) {
    // A row is listed before the failure, so that seeing it again at the end proves the list was
    // filled anew.
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    syncUntilSettled(*runtime_);
    load();
    syncFails_ = true;
    click("main-waste-sync");
    ASSERT_TRUE(shown("main-waste-unavailable"));
    EXPECT_EQ(find<NoticeBanner>("main-waste-unavailable")->detail()->text(),
              "Waste activity or sync is unavailable right now. Nothing on Main was changed.");
    // The failed pass empties the list although the Main still holds the Waste.
    EXPECT_EQ(text("main-waste-empty"), "No Waste on this Main yet.");
    shoot("unavailable");
    syncFails_ = false;
    click("main-waste-read");
    EXPECT_FALSE(shown("main-waste-unavailable"));
    EXPECT_TRUE(shown(QStringLiteral("main-waste-row-") + QString::fromStdString(kActivityCommand)));
}

TEST_F(MainWasteActivityScreenTest, ASyncHeldByAnOpenPaidReturnSaysWhatHoldsIt) {
    paidReturnOpen_ = true;
    click("main-waste-sync");
    ASSERT_TRUE(shown("main-waste-unavailable"));
    // The general sentence comes first and the cause follows on a new line. The StateError of the
    // previous test gives the general sentence alone.
    EXPECT_EQ(find<NoticeBanner>("main-waste-unavailable")->detail()->text(),
              "Waste activity or sync is unavailable right now. Nothing on Main was changed.\nA paid return is not "
              "recorded or cancelled yet. Finish it on Paid returns, then try again: Count, a new day and Log out wait "
              "for it.");
    shoot("held-by-paid-return");
}

TEST_F(MainWasteActivityScreenTest, VoidsTheMainSettledAndAnUploadTheServiceRefusedShowAsTheyStand) {
    const std::string voidCommand = countedId(0x82, 3);
    const std::string lateVoidCommand = countedId(0x82, 4);
    const std::string refusedWaste = countedId(0x81, 3);
    const std::string refusedCommand = countedId(0x82, 5);
    // Presses "Refresh synchronization", chooses the command's row, and presses on, as often as the passes
    // take, until its sync words read `sync`.
    const auto follow = [this](const std::string& command, const QString& sync) {
        // The command has no row until a pass has brought it to the Main, so the first press comes
        // before the tap.
        click("main-waste-sync");
        ASSERT_NO_FATAL_FAILURE(tapRow(command));
        // At most four further presses, five in all. The chosen row survives each reload, so the
        // chip keeps speaking of the same command.
        for (int press = 0; press < 4 && chip("main-waste-detail-sync") != sync; ++press) click("main-waste-sync");
        ASSERT_EQ(chip("main-waste-detail-sync"), sync);
    };

    // Cancelled in the back office before the Main applied it.
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    // No pass runs between the Waste and its cancellation, so the Main has not written anything
    // off when it meets the void.
    waste_->cancel(kActivityWaste, kActivityCommand, voidCommand, countedId(0x83, 1));
    ASSERT_NO_FATAL_FAILURE(follow(voidCommand, "Synced"));
    EXPECT_EQ(chip("main-waste-detail-state"), "Voided by user");
    EXPECT_EQ(text("main-waste-detail-void"), "Voided");
    EXPECT_EQ(text("main-waste-detail-main"), "Taken out of stock") << "any applied command reads so, a void too";
    EXPECT_EQ(working(), "40.000000") << "nothing was written off";
    // The void is a command with a row of its own. The original was never applied, and the void's
    // outcome is not repeated in its details.
    tapRow(kActivityCommand);
    EXPECT_EQ(chip("main-waste-detail-state"), "Voided by user") << "the original is cancelled on the server";
    EXPECT_EQ(text("main-waste-detail-main"), "Not applied yet");
    EXPECT_FALSE(shown("main-waste-detail-void"));
    click("main-waste-filter-voided");
    tapRow(voidCommand);
    EXPECT_EQ(text("main-waste-detail-void"), "Voided") << "the void's row is still there under its filter";
    shoot("voided");
    click("main-waste-filter-all");

    // Cancelled only after the Main had written it off: the void comes too late.
    waste_->waste(kLaterWaste, kLaterCommand, lateLot(), "6.000000");
    // Waiting for "Synced" makes sure the write-off is done before the cancellation below;
    // otherwise the void could still win.
    ASSERT_NO_FATAL_FAILURE(follow(kLaterCommand, "Synced"));
    waste_->cancel(kLaterWaste, kLaterCommand, lateVoidCommand, countedId(0x83, 2));
    ASSERT_NO_FATAL_FAILURE(follow(lateVoidCommand, "Synced"));
    EXPECT_EQ(chip("main-waste-detail-state"), "Void came too late · executed");
    EXPECT_EQ(text("main-waste-detail-void"), "Too late: the Waste was already executed");
    // 40 less the 6 of this second Waste. The first one was voided in time and took nothing.
    EXPECT_EQ(working(), "34.000000") << "the write-off stands";
    click("main-waste-filter-executed");
    EXPECT_EQ(chip("main-waste-detail-state"), "Void came too late · executed") << "listed as executed";
    EXPECT_FALSE(shown(QStringLiteral("main-waste-row-") + QString::fromStdString(voidCommand)));
    shoot("too-late");
    click("main-waste-filter-all");

    // Applied here, but the service refuses its upload.
    branch_->judgeWith([refusedCommand](const OperationEnvelope& envelope) -> std::optional<std::string> {
        // Refuses this one command by its id; for other envelopes the judge returns no code.
        if (textOrNone(envelope.payload(), "command_id") == refusedCommand) return "WASTE_LOT_MISMATCH";
        return std::nullopt;
    });
    waste_->waste(refusedWaste, refusedCommand, lateLot(), "4.000000");
    ASSERT_NO_FATAL_FAILURE(follow(refusedCommand, "Sync refused"));
    // A refused upload does not count as uploaded, so the state stays at waiting and the sync chip
    // alone tells of the refusal.
    EXPECT_EQ(chip("main-waste-detail-state"), "Executed · waiting to upload");
    EXPECT_EQ(text("main-waste-detail-main"), "Taken out of stock");
    EXPECT_FALSE(shown("main-waste-failure")) << "a refused upload is not a failed attempt";
    shoot("sync-refused");
}

}  // namespace
}  // namespace tovera::test
