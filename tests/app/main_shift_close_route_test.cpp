/*
 * Drives the real app window through a shift that must be closed. The requirement is written
 * straight into the Main's storage, a refresh publishes it in the snapshot, and the window answers
 * by going to the reports and by putting the shift-close page where a selling page would stand.
 * The fixture's helpers wait on the event loop, so the checks after them read a settled window.
 * Their fatal assertions end only the helper, which is why the test wraps each call in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include <gtest/gtest.h>

#include "app/main_sale_window_fixture.h"
#include "app/shift_close_swap.h"
#include "features/counter/main_counter_screen.h"
#include "features/reports/shift_close_required_page.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/shift_close_gate.h"
#include "router/router.h"
#include "router/router_view.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The Main's selling pages while the last shift must be closed: the app moves
// the user to the reports, and each selling section shows the shift-close
// page in place of its own until the requirement is cleared.
class MainShiftCloseRouteTest : public MainFirstSaleEndToEndTest {
protected:
    // Goes there and waits until the frame shows the route's page: the frame
    // lays out its new arrangement on a later turn of the event loop.
    void go(const QString& location) {
        app_->router().go(location);
        auto* view = app_->window()->findChild<RouterView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([view] { return view->page() != nullptr && view->page()->isVisible(); }))
            << location.toStdString();
        // The page just left may be waiting for its deferred deletion. Running those deletions
        // here keeps a later findChild from returning a widget of the old page, such as a
        // ShiftCloseSwap after the move to the write-offs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Writes or clears the requirement and lets the Main publish its state.
    void requireClose(bool required) {
        MainRuntime& runtime = *main().runtime();
        // The transaction finishes before the refresh starts, so the refresh reads the row as
        // changed here.
        runTask(runtime.services().storage().serialized([required](StorageTransaction& transaction) {
            if (required) {
                ScreenStates::saveInTransaction(transaction.connection(), kCloseShiftRequiredKey,
                                                Json{{"business_date", "2025-03-05"}, {"from", "14:00"}, {"to", "06:00"}});
            } else {
                ScreenStates::removeInTransaction(transaction.connection(), kCloseShiftRequiredKey);
            }
        }));
        runTask(main().refresh());
        // Comparing has_value with the wanted state lets one wait serve both directions: true
        // waits for a shift to appear, false for it to go.
        ASSERT_TRUE(waitUntil([&] { return !main().busy() && main().snapshot() &&
                                           main().snapshot()->shiftToClose.has_value() == required; }));
    }
    bool closePageShown() const { return shown(QStringLiteral("shift-close-required")); }
};

TEST_F(MainShiftCloseRouteTest, SellingSectionsShowTheShiftClosePageWhileAShiftMustBeClosed) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(go(QStringLiteral("/main/sale")));
    ASSERT_TRUE(waitUntil([this] { return app_->window()->findChild<MainCounterScreen*>() != nullptr; }));
    EXPECT_FALSE(closePageShown());

    ASSERT_NO_FATAL_FAILURE(requireClose(true));
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main/reports"); }))
        << "a new shift to close moves the user to the reports";

    // The move to the reports happens once, when the requirement appears. Going to a selling route
    // afterwards keeps that location, and only the page shown there differs.
    for (const char* location : {"/main/sale", "/main/orders", "/main/call-center", "/main/receive",
                                 "/main/supplier-returns", "/main/transfers/receive", "/main/returns", "/main/waste",
                                 "/main/count"}) {
        SCOPED_TRACE(location);
        ASSERT_NO_FATAL_FAILURE(go(QString::fromLatin1(location)));
        EXPECT_EQ(app_->router().location(), QString::fromLatin1(location));
        EXPECT_TRUE(closePageShown());
        auto* swap = app_->window()->findChild<ShiftCloseSwap*>();
        ASSERT_NE(swap, nullptr);
        EXPECT_EQ(swap->page(), nullptr) << "the selling page is not made while it cannot show";
    }
    ASSERT_NO_FATAL_FAILURE(go(QStringLiteral("/main/write-offs")));
    EXPECT_FALSE(closePageShown()) << "only the selling sections give way";
    EXPECT_EQ(app_->window()->findChild<ShiftCloseSwap*>(), nullptr);

    ASSERT_NO_FATAL_FAILURE(go(QStringLiteral("/main/sale")));
    EXPECT_NO_FATAL_FAILURE(saveLooks(QStringLiteral("main-shift-close")));
    click(QStringLiteral("shift-close-open"));
    EXPECT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main/reports"); }));

    ASSERT_NO_FATAL_FAILURE(go(QStringLiteral("/main/sale")));
    // The requirement is cleared while the sale route is open, so the counter must return without
    // another navigation.
    ASSERT_NO_FATAL_FAILURE(requireClose(false));
    EXPECT_FALSE(closePageShown());
    EXPECT_NE(app_->window()->findChild<MainCounterScreen*>(), nullptr) << "the counter comes back in its place";
}

}  // namespace
}  // namespace tovera::test
