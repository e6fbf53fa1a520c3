/*
 * Runs the AppUpdates engine over a fake feed, installer and patch updater with a manual clock, so
 * that a day's wait takes no real time. A check finds an update and stores when it was first seen.
 * Once that is a day ago a 60 second countdown leads to applying it, unless a hold, a put-off or a
 * Full Sync hook keeps the countdown away. Steps that the engine posts need runPosted() before
 * their effect shows. The first fixture covers versions and the engine's timing, the second turns
 * the patch updater on.
 */
#include <gtest/gtest.h>

#include "protocol/core/failure_log.h"
#include "updates/app_updates_fixture.h"
#include "updates/shared_update_memory.h"

namespace tovera {
namespace {

using namespace std::chrono_literals;
using test::AppUpdatesTest;
using test::FakeInstaller;
using test::manifestFor;

const QString version18 = QStringLiteral("version:1.8.0");

class AppUpdatesEngineTest : public AppUpdatesTest {
protected:
    // A newer version that has waited its full day already.
    void dueVersion() {
        feed_.manifest = manifestFor("1.8.0");
        // Waiting for exactly dueAfter already counts as due: the due time equals the present
        // moment.
        waitingFor(version18, AppUpdates::dueAfter);
    }

    // The countdown values seen while the scheduler runs for `span`.
    std::vector<int> countdownDuring(std::chrono::seconds span) {
        // Changes are signalled for other reasons too, so a value is recorded only when it differs
        // from the last one. The value shown before the call is not recorded unless a later signal
        // still carries it.
        std::vector<int> seen;
        const auto connection = QObject::connect(&updates(), &AppUpdates::changed, [&] {
            if (updates().secondsLeft() && (seen.empty() || seen.back() != *updates().secondsLeft())) {
                seen.push_back(*updates().secondsLeft());
            }
        });
        scheduler_.advance(span);
        // The listener refers to the local list, so it must be gone before this function returns.
        QObject::disconnect(connection);
        return seen;
    }
};

TEST_F(AppUpdatesEngineTest, ANewerVersionWaitsFromItsFirstDiscoveryAcrossRestarts) {
    feed_.manifest = manifestFor("1.8.0");
    const UtcDateTime found = clock_.now();
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::version);
    EXPECT_EQ(updates().release()->version(), "1.8.0");
    EXPECT_EQ(updates().updateKey(), version18);
    EXPECT_EQ(store_->text(QStringLiteral("tovera.updates.waitingSince.version:1.8.0")),
              QStringLiteral("2025-03-05T12:00:00.000Z"));
    EXPECT_EQ(updates().dueAt(), found + 86400s);
    EXPECT_FALSE(updates().checking());

    // One second short of the 86400 that an update has to wait.
    clock_.advance(86399s);
    EXPECT_FALSE(updates().due());
    // The new engine knows the first discovery only from the preferences, so an unchanged due time
    // shows that the check did not overwrite the stored one.
    reopen();
    check();
    EXPECT_EQ(updates().dueAt(), found + 86400s) << "a later start keeps the first discovery";
    EXPECT_FALSE(updates().due());
    EXPECT_FALSE(updates().secondsLeft());
    // The update becomes due as the clock moves, without another check.
    clock_.advance(1s);
    EXPECT_TRUE(updates().due());
}

TEST_F(AppUpdatesEngineTest, NothingWaitingRemovesEveryWaitingEntryOfEarlierRuns) {
    // The value is no valid time, so the entry has to be removed by its key alone. The locale
    // entry shows that other preferences stay.
    ASSERT_TRUE(store_->setText(QStringLiteral("tovera.updates.waitingSince.version:1.5.0"), QStringLiteral("x")));
    ASSERT_TRUE(store_->setText(QStringLiteral("tovera.updates.waitingSince.patch:after:2"), QStringLiteral("x")));
    ASSERT_TRUE(store_->setText(QStringLiteral("locale"), QStringLiteral("ar")));
    // This release is not newer than the running app, so nothing is waiting.
    feed_.manifest = manifestFor("1.7.0");
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::none);
    EXPECT_EQ(store_->keys(), QStringList{QStringLiteral("locale")});
    EXPECT_FALSE(updates().dueAt());
}

TEST_F(AppUpdatesEngineTest, AFoundUpdateReplacesTheEntriesOfOtherUpdates) {
    waitingFor(QStringLiteral("version:1.7.5"), 10s);
    feed_.manifest = manifestFor("1.8.0");
    check();
    EXPECT_EQ(store_->keys(), QStringList{QStringLiteral("tovera.updates.waitingSince.version:1.8.0")});
}

// The check shows 60 at once. After 59 ticks the values 59 down to 1 have been seen and nothing is
// installed; the sixtieth tick clears the countdown and installs instead of showing 0.
TEST_F(AppUpdatesEngineTest, ADueUpdateCountsDownFrom60AndAppliesAtTheSixtiethTick) {
    dueVersion();
    check();
    EXPECT_EQ(updates().secondsLeft(), 60);
    const std::vector<int> seen = countdownDuring(59s);
    std::vector<int> expected;
    for (int s = 59; s >= 1; --s) expected.push_back(s);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(installer_.installed.empty());
    scheduler_.advance(1s);
    EXPECT_FALSE(updates().secondsLeft());
    ASSERT_EQ(installer_.installed.size(), 1u);
    EXPECT_EQ(installer_.installed[0], *updates().release()->windows());
    EXPECT_EQ(updates().stage(), UpdateStage::downloading);
}

TEST_F(AppUpdatesEngineTest, AHoldRemovesTheCountdownAndItsEndStartsAFreshOne) {
    dueVersion();
    check();
    scheduler_.advance(20s);
    EXPECT_EQ(updates().secondsLeft(), 40);
    // The object's address identifies who holds, so the same one must be passed to unhold().
    const QObject order;
    const int before = notifications_;
    updates().hold(&order);
    EXPECT_FALSE(updates().secondsLeft()) << "at once";
    EXPECT_TRUE(updates().held());
    EXPECT_EQ(notifications_, before) << "listeners hear of it after the current step";
    scheduler_.runPosted();
    EXPECT_EQ(notifications_, before + 1);

    // Far longer than the 40 seconds that were left, so a countdown still running unseen would
    // have installed by now.
    scheduler_.advance(600s);
    EXPECT_FALSE(updates().secondsLeft());
    EXPECT_TRUE(installer_.installed.empty()) << "nothing is applied while held";
    updates().unhold(&order);
    EXPECT_FALSE(updates().secondsLeft());
    scheduler_.runPosted();
    // The count starts at 60 again instead of going on from 40.
    EXPECT_EQ(updates().secondsLeft(), 60);
}

TEST_F(AppUpdatesEngineTest, OnlyTheLastHoldToGoStartsTheCountdown) {
    dueVersion();
    const QObject order;
    const QObject payment;
    // Holds taken before the check count too: the update is found due, yet no countdown starts.
    updates().hold(&order);
    updates().hold(&payment);
    updates().hold(&payment);
    check();
    EXPECT_FALSE(updates().secondsLeft());
    updates().unhold(&payment);
    scheduler_.runPosted();
    EXPECT_FALSE(updates().secondsLeft());
    updates().unhold(&payment);
    // Both remaining holds go before the posted step runs, so that step finds none left.
    updates().unhold(&order);
    scheduler_.runPosted();
    EXPECT_EQ(updates().secondsLeft(), 60);
}

TEST_F(AppUpdatesEngineTest, WaitingTenMinutesStartsAFreshCountdownAfter600Seconds) {
    dueVersion();
    check();
    scheduler_.advance(5s);
    updates().putOff();
    EXPECT_FALSE(updates().secondsLeft());
    // One second short of the ten minutes, so the check below falls inside the wait.
    scheduler_.advance(599s);
    check();
    EXPECT_FALSE(updates().secondsLeft()) << "a check during the wait starts nothing";
    scheduler_.advance(1s);
    EXPECT_EQ(updates().secondsLeft(), 60);
    updates().putOff();
    const QObject order;
    // Taken during the second wait. When the 600 seconds end, the hold alone prevents the
    // countdown.
    updates().hold(&order);
    scheduler_.advance(600s);
    EXPECT_FALSE(updates().secondsLeft()) << "a hold keeps the countdown away after the wait";
    EXPECT_TRUE(installer_.installed.empty());
}

TEST_F(AppUpdatesEngineTest, PuttingOffWithoutACountdownDoesNothing) {
    dueVersion();
    const QObject order;
    updates().hold(&order);
    check();
    // With no countdown to put off, no ten minute wait may begin. Otherwise the countdown would
    // still be missing after the hold is released.
    updates().putOff();
    updates().unhold(&order);
    scheduler_.runPosted();
    EXPECT_EQ(updates().secondsLeft(), 60);
}

TEST_F(AppUpdatesEngineTest, APeriodicCheckDuringACountdownLeavesItRunning) {
    feed_.manifest = manifestFor("1.8.0");
    // Due 10 s before the first periodic check, which then starts the countdown.
    waitingFor(version18, AppUpdates::dueAfter - 1790s);
    updates().start();
    EXPECT_EQ(feed_.calls, 1);
    EXPECT_FALSE(updates().secondsLeft());
    // The update becomes due at 1790 s, but the countdown starts only with the check at 1800 s.
    // That is why the full 60 seconds are left here.
    scheduler_.advance(1800s);
    EXPECT_EQ(feed_.calls, 2);
    EXPECT_EQ(updates().secondsLeft(), 60);
    scheduler_.advance(30s);
    // A check that finds the same due update must not restart the count: 30 stays 30, and the next
    // tick gives 29.
    check();
    EXPECT_EQ(feed_.calls, 3);
    EXPECT_EQ(updates().secondsLeft(), 30);
    scheduler_.advance(1s);
    EXPECT_EQ(updates().secondsLeft(), 29);
}

TEST_F(AppUpdatesEngineTest, StartingAgainReplacesThePeriodicCheck) {
    updates().start();
    updates().start();
    // Each start checks at once, which makes two calls. The period then adds one call, not two,
    // since the second start replaced the first timer.
    EXPECT_EQ(feed_.calls, 2);
    scheduler_.advance(1800s);
    EXPECT_EQ(feed_.calls, 3);
    EXPECT_EQ(scheduler_.activeTimers(), 1u);
}

TEST_F(AppUpdatesEngineTest, OnAMainADueUpdateNeverCountsDownAndASuccessfulFullSyncAppliesIt) {
    dueVersion();
    int fullSyncs = 0;
    // Setting this hook is what makes the engine behave as a Main: an hour passes below without a
    // countdown.
    updates().setFullSyncHook([&]() -> QCoro::Task<bool> {
        ++fullSyncs;
        co_return true;
    });
    check();
    scheduler_.advance(3600s);
    EXPECT_FALSE(updates().secondsLeft());
    EXPECT_TRUE(installer_.installed.empty());
    test::runTask(updates().fullSyncFinished());
    EXPECT_EQ(installer_.installed.size(), 1u);
    EXPECT_EQ(updates().stage(), UpdateStage::downloading);
    EXPECT_EQ(fullSyncs, 0) << "the reported Full Sync is not run again";
}

TEST_F(AppUpdatesEngineTest, AFullSyncBeforeTheDueTimeAppliesNothing) {
    feed_.manifest = manifestFor("1.8.0");
    updates().setFullSyncHook([]() -> QCoro::Task<bool> { co_return true; });
    // The update has just been discovered, so its whole day of waiting still lies ahead.
    check();
    test::runTask(updates().fullSyncFinished());
    EXPECT_TRUE(installer_.installed.empty());
    EXPECT_EQ(updates().stage(), UpdateStage::idle);
}

// The update is not due in these cases, so they also show that the button does not wait for the
// day to pass. Yielding false and throwing end in the same stage, but only the exception is
// logged.
TEST_F(AppUpdatesEngineTest, TheApplyButtonOnAMainRunsTheFullSyncFirst) {
    struct Case {
        const char* name;
        bool succeeds;
        bool throws;
        UpdateStage stage;
        std::size_t installs;
        std::size_t logged;
    };
    const Case cases[] = {
        {"succeeds", true, false, UpdateStage::downloading, 1, 0},
        {"yields false", false, false, UpdateStage::syncFailed, 0, 0},
        {"fails", false, true, UpdateStage::syncFailed, 0, 1},
    };
    for (const Case& c : cases) {
        installer_.installed.clear();
        reopen();
        feed_.manifest = manifestFor("1.8.0");
        check();
        test::Gate gate;
        // The gate keeps the Full Sync unfinished, so that the syncing stage can be observed and
        // other calls made during it.
        updates().setFullSyncHook([&]() -> QCoro::Task<bool> {
            co_await qCoro(&gate, &test::Gate::opened);
            if (c.throws) throw StateError("Full Sync failed");
            co_return c.succeeds;
        });
        const FailureLogCapture log;
        auto applying = updates().apply();
        EXPECT_EQ(updates().stage(), UpdateStage::syncing) << c.name;
        // Both calls must end while the gate is still closed, without fetching or starting a
        // second sync.
        test::runTask(updates().check());
        test::runTask(updates().apply());
        gate.open();
        test::runTask(std::move(applying));
        EXPECT_EQ(updates().stage(), c.stage) << c.name;
        EXPECT_EQ(installer_.installed.size(), c.installs) << c.name << ": a second apply while syncing is ignored";
        EXPECT_EQ(log.entries().size(), c.logged) << c.name;
        if (c.logged > 0) {
            EXPECT_EQ(log.entries()[0].channel, "tovera.app_updates");
        }
        EXPECT_EQ(feed_.calls, 1) << c.name << ": no check while syncing";
        // The feed outlives reopen(), so its count is reset by hand for the next case.
        feed_.calls = 0;
    }
}

// A refusal is an expected outcome and leaves the log empty, while a failure adds one entry. Both
// return to idle on dismissal and keep the update waiting.
TEST_F(AppUpdatesEngineTest, ARefusedOrFailedInstallShowsItsStageUntilDismissedThenTriesAgain) {
    struct Case {
        FakeInstaller::Outcome outcome;
        UpdateStage stage;
        std::size_t logged;
    };
    for (const Case c : {Case{FakeInstaller::Outcome::refused, UpdateStage::refused, 0},
                         Case{FakeInstaller::Outcome::failed, UpdateStage::failed, 1}}) {
        installer_.installed.clear();
        installer_.outcome = c.outcome;
        reopen();
        dueVersion();
        const FailureLogCapture log;
        check();
        scheduler_.advance(60s);
        EXPECT_EQ(updates().stage(), c.stage);
        EXPECT_EQ(log.entries().size(), c.logged);
        updates().dismissFailure();
        EXPECT_EQ(updates().stage(), UpdateStage::idle);
        check();
        EXPECT_EQ(updates().secondsLeft(), 60) << "the next due countdown tries again";
        installer_.outcome = FakeInstaller::Outcome::installed;
        test::runTask(updates().apply());
        // The fake also records attempts that do not succeed: one from the countdown and one from
        // the button.
        EXPECT_EQ(installer_.installed.size(), 2u);
        EXPECT_EQ(updates().stage(), UpdateStage::downloading);
        EXPECT_FALSE(updates().secondsLeft()) << "the button stops the countdown";
    }
}

TEST_F(AppUpdatesEngineTest, DownloadProgressReachesTheScreens) {
    feed_.manifest = manifestFor("1.8.0");
    check();
    test::Gate gate;
    installer_.gate = &gate;
    installer_.progress = {0.25, 1.0};
    std::vector<double> seen;
    // Connected after the check, so the list holds only what applying signals: 0.0 as the download
    // begins, then the two reported steps.
    QObject::connect(&updates(), &AppUpdates::changed, [&] { seen.push_back(updates().progress()); });
    auto applying = updates().apply();
    EXPECT_EQ(updates().stage(), UpdateStage::downloading);
    EXPECT_EQ(updates().progress(), 0.0);
    gate.open();
    test::runTask(std::move(applying));
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.25, 1.0}));
}

TEST_F(AppUpdatesEngineTest, ApplyWithNothingWaitingDoesNothing) {
    check();
    test::runTask(updates().apply());
    EXPECT_EQ(updates().stage(), UpdateStage::idle);
    EXPECT_TRUE(installer_.installed.empty());
    updates().dismissFailure();
    EXPECT_EQ(updates().stage(), UpdateStage::idle);
}

TEST_F(AppUpdatesEngineTest, AFailedFeedCountsAsNoReleaseAndAWaitingVersionStays) {
    feed_.manifest = manifestFor("1.8.0");
    check();
    // An empty manifest makes the feed fail. The version found earlier and its stored waiting time
    // both survive, so a broken connection does not restart the day.
    feed_.manifest.reset();
    const FailureLogCapture log;
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::version);
    EXPECT_EQ(updates().release()->version(), "1.8.0");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.app_updates");
    EXPECT_EQ(log.entries()[0].summary, "UpdateHttpFailure");
    EXPECT_TRUE(store_->text(SharedUpdateMemory::preferenceKey(version18)));
}

TEST_F(AppUpdatesEngineTest, AVersionWithoutAWindowsInstallerIsNotOffered) {
    // The version is newer, but the manifest names no installer.
    feed_.manifest = Json{{"version", "1.8.0"}};
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::none);
}

TEST_F(AppUpdatesEngineTest, AStoreThatRefusesTheWaitingTimeFailsTheCheck) {
    // A plain file takes the place of the folder that the preferences path needs, so the store
    // cannot write there.
    QFile blocker(path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    reopen(path(QStringLiteral("blocked/preferences.json")));
    feed_.manifest = manifestFor("1.8.0");
    const int before = notifications_;
    EXPECT_THROW(check(), StateError);
    EXPECT_FALSE(updates().checking());
    // One notification as checking begins and one as it ends, even though the check throws in
    // between.
    EXPECT_EQ(notifications_, before + 2);
}

TEST_F(AppUpdatesEngineTest, ASecondCheckWhileOneRunsIsIgnored) {
    test::Gate gate;
    feed_.gate = &gate;
    auto first = updates().check();
    EXPECT_TRUE(updates().checking());
    // Returns while the first check is still held at the gate, and the feed is not called again.
    check();
    EXPECT_EQ(feed_.calls, 1);
    gate.open();
    test::runTask(std::move(first));
    EXPECT_FALSE(updates().checking());
}

TEST_F(AppUpdatesEngineTest, DisposingStopsTimersAndNotifications) {
    dueVersion();
    updates().start();
    EXPECT_EQ(updates().secondsLeft(), 60);
    // Swaps the countdown for the ten minute wait, so disposal has that timer and the periodic
    // check to stop.
    updates().putOff();
    updates().dispose();
    EXPECT_EQ(scheduler_.activeTimers(), 0u);
    const int before = notifications_;
    check();
    test::runTask(updates().apply());
    EXPECT_EQ(notifications_, before);
    EXPECT_TRUE(installer_.installed.empty());
}

TEST_F(AppUpdatesEngineTest, AMicrotaskAfterTheEngineIsGoneDoesNothing) {
    dueVersion();
    check();
    const QObject order;
    updates().hold(&order);
    // Leaves a posted step behind that runs only after the engine has been destroyed. Reaching the
    // end of the test without a crash is the check.
    updates().unhold(&order);
    updates_.reset();
    scheduler_.runPosted();
    SUCCEED();
}

class AppUpdatesPatchTest : public AppUpdatesTest {
protected:
    void SetUp() override {
        AppUpdatesTest::SetUp();
        // Set after the base fixture has built the engine; the tests below see patches without
        // reopening it.
        patchUpdater_.works = true;
    }
};

// No running patch and patch 0 give the same key, patch:after:0, while patch 3 gives
// patch:after:3.
TEST_F(AppUpdatesPatchTest, TheKeyOfAPatchNamesTheRunningPatch) {
    struct Case {
        std::optional<int> running;
        const char* key;
    };
    for (const Case& c : {Case{std::nullopt, "patch:after:0"}, Case{0, "patch:after:0"}, Case{3, "patch:after:3"}}) {
        patchUpdater_.patch = c.running;
        // The first status leads to a download, and the one read after it says that the patch
        // waits for a restart.
        patchUpdater_.statuses = {PatchStatus::outdated, PatchStatus::restartRequired};
        patchUpdater_.statusReads = 0;
        reopen();
        check();
        EXPECT_EQ(updates().kind(), UpdateKind::patch);
        EXPECT_EQ(updates().runningPatch(), c.running);
        EXPECT_EQ(updates().updateKey(), QString::fromLatin1(c.key));
        EXPECT_TRUE(store_->text(SharedUpdateMemory::preferenceKey(QString::fromLatin1(c.key))));
    }
}

// The first check finds no number, the second reads 4, and the third does not ask again. That
// makes two reads, and the later 5 goes unseen.
TEST_F(AppUpdatesPatchTest, TheRunningPatchIsReadUntilKnownThenKept) {
    check();
    patchUpdater_.patch = 4;
    check();
    patchUpdater_.patch = 5;
    check();
    EXPECT_EQ(patchUpdater_.currentPatchReads, 2);
    EXPECT_EQ(updates().runningPatch(), 4);
}

TEST_F(AppUpdatesPatchTest, ANewerVersionReplacesAWaitingPatchAndAPatchAVersionNoLongerOffered) {
    patchUpdater_.statuses = {PatchStatus::restartRequired};
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::patch);
    check();
    EXPECT_EQ(patchUpdater_.statusReads, 1u) << "a waiting patch is not downloaded again";
    feed_.manifest = manifestFor("1.8.0");
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::version);
    // With the newer version withdrawn, the patch that was already waiting is offered again.
    feed_.manifest = manifestFor("1.7.0");
    check();
    EXPECT_EQ(updates().kind(), UpdateKind::patch);
}

TEST_F(AppUpdatesPatchTest, ApplyingAPatchRestartsTheApp) {
    patchUpdater_.statuses = {PatchStatus::restartRequired};
    check();
    test::runTask(updates().apply());
    EXPECT_EQ(installer_.restarts, 1);
    EXPECT_EQ(updates().stage(), UpdateStage::restarting);
    EXPECT_TRUE(installer_.installed.empty());
}

TEST_F(AppUpdatesPatchTest, ARestartThatCannotStartShowsTheFailedStage) {
    patchUpdater_.statuses = {PatchStatus::restartRequired};
    installer_.restartFails = true;
    check();
    const FailureLogCapture log;
    test::runTask(updates().apply());
    EXPECT_EQ(updates().stage(), UpdateStage::failed);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(AppUpdatesPatchTest, PatchFailuresAreLoggedOrPassedOn) {
    patchUpdater_.statuses = {PatchStatus::outdated};
    patchUpdater_.updateFails = true;
    {
        const FailureLogCapture log;
        check();
        EXPECT_EQ(updates().kind(), UpdateKind::none);
        EXPECT_EQ(log.entries().size(), 1u);
    }
    // The first check left the running patch unknown, so the next one reads it again and meets
    // this failure.
    patchUpdater_.currentPatchFails = true;
    EXPECT_THROW(check(), StateError) << "the running patch number cannot be read";
    EXPECT_FALSE(updates().checking());
}

}  // namespace
}  // namespace tovera
