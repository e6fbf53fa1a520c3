#include <functional>

#include "app/main_sale_window_fixture.h"

namespace tovera::test {
namespace {

// The installed pharmacy in its real window meets a step the branch stays held
// by; the pharmacist follows what the window says, as written, until the
// counter sells again.
class MainHeldStatesEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    bool gateHeld(const char* gate) const { return main().snapshot() && main().snapshot()->gates.contains(gate); }
    // One more box sold at the counter, its last paid sale given way to a new one.
    void sellAgain() {
        app_->router().go(QStringLiteral("/main/sale"));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")) || shown(QStringLiteral("counter-next-sale")); }))
            << "the counter does not sell";
        if (shown(QStringLiteral("counter-next-sale"))) ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-next-sale")));
        ASSERT_NO_FATAL_FAILURE(sellOneBoxPaidInCash());
    }
    // The counter refuses to sell and its status button leads to the Main's page.
    void counterSendsToTheMain() {
        app_->router().go(QStringLiteral("/main/sale"));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-blocked")); }))
            << "the counter does not say it cannot sell";
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("counter-main-status")));
        ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/main"); }));
    }
};

// What stops a Full Sync on its way, what the Main then says and the press those words name.
struct StoppedRun {
    const char* name;
    std::function<void(FakeFullSyncService&)> stop;
    const char* said;
    const char* press;
};

TEST_F(MainHeldStatesEndToEndTest, AFullSyncHeldOnItsWayIsFinishedByThePressItsWordsNameAndTheCounterSells) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    const auto lose = [](const char* call) {
        return [call](FakeFullSyncService& service) { service.deliverNext(call, FakeAnswer::Delivery::closeAfterRequest); };
    };
    const auto stale = [](FakeFullSyncService& service) {
        for (int time = 0; time < 4; ++time) service.refuseNextCompletionAsStale();
    };
    for (const StoppedRun& stopped : {
             StoppedRun{"stale completions", stale, "press Resume / refresh status to try now", "main-blocked-refresh"},
             StoppedRun{"request answer lost", lose("request"), "Check the internet and try again.", "main-full-sync"},
             StoppedRun{"pause answer lost", lose("pause"), "Check the internet and try again.", "main-blocked-refresh"},
             StoppedRun{"completion answer lost", lose("complete"), "Check the internet and try again.", "main-sync-refresh"},
         }) {
        SCOPED_TRACE(stopped.name);
        app_->router().go(QStringLiteral("/main"));
        stopped.stop(fullSync_);
        ASSERT_TRUE(waitUntil([&] { return enabled("main-full-sync"); }));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-full-sync")));
        ASSERT_TRUE(waitUntil([this] { return !main().busy(); }));
        ASSERT_TRUE(main().failure()) << "the Full Sync did not run";
        const std::string said = failureWords();
        EXPECT_NE(said.find(stopped.said), std::string::npos) << said;
        ASSERT_TRUE(gateHeld("FULL_SYNC"));

        // The counter sends the pharmacist to the Main's page, which says what holds the branch and what to press.
        ASSERT_NO_FATAL_FAILURE(counterSendsToTheMain());
        ASSERT_TRUE(waitUntil([this] {
            return textOf(QStringLiteral("main-blocked-notice")).contains(QStringLiteral("Press Resume / refresh status."));
        })) << textOf(QStringLiteral("main-blocked-notice")).toStdString();
        ASSERT_TRUE(waitUntil([&] { return enabled(stopped.press); }));
        ASSERT_NO_FATAL_FAILURE(click(QString::fromUtf8(stopped.press)));
        ASSERT_TRUE(waitUntil([this] { return !main().busy() && !gateHeld("FULL_SYNC"); })) << failureWords();
        EXPECT_EQ(main().failure(), nullptr) << failureWords();
        ASSERT_NO_FATAL_FAILURE(sellAgain());
    }
}

}  // namespace
}  // namespace tovera::test
