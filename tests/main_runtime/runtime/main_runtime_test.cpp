/*
 * Runs actions through a runtime over a real storage file and checks how they queue, how failures
 * reach snapshots, what close does to work at each stage, and which logins may attach. The actions
 * write into a log vector owned by the test, so the order of its entries shows the order in which
 * work really ran. Results come back by two paths: the snapshot that execute returns and the
 * published_ list filled by the runtime's publications. Tasks are started first and joined later
 * with runTask, which lets a test act while earlier work is still in flight.
 */
#include "main_runtime/runtime/main_runtime.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "protocol/core/failure_log.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The log is held by reference and the coroutine reads its captures from the lambda object, so
// both must stay alive until the task ends. The co_return after the throw is not reached, but it
// makes the lambda a coroutine: without it the exception would leave the call itself instead of
// being stored in the task.
MainRuntime::Action failing(std::vector<std::string>& log, std::string message) {
    return [&log, message]() -> QCoro::Task<void> {
        log.push_back(message);
        throw StateError(message);
        co_return;
    };
}

MainRuntime::Action noting(std::vector<std::string>& log, std::string name) {
    return [&log, name]() -> QCoro::Task<void> {
        log.push_back(name);
        co_return;
    };
}

// Turns a refusal into a value, so one comparison checks both that the step failed and with which
// words. A step that returns normally gives "accepted", and an exception that is no ToveraFailure
// passes through and fails the test.
std::string refusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const ToveraFailure& failure) {
        return failure.message();
    }
    return "accepted";
}

TEST_F(MainRuntimeTest, QueuedOperationsRunInTurnAndAFailureOnlyMarksItsOwnSnapshot) {
    MainRuntime& runtime = attachRuntime();
    std::vector<std::string> log;
    HeldAction held;
    QCoro::Task<MainRuntimeSnapshot> first = runtime.execute(held.action(log, "first"));
    QCoro::Task<MainRuntimeSnapshot> second = runtime.execute(failing(log, "second refused"));
    QCoro::Task<MainRuntimeSnapshot> third = runtime.execute(noting(log, "third"));
    // The first action logs before it waits to be released, so a filled log means the queue has
    // begun to run while the other two operations stand behind it.
    waitUntil([&] { return !log.empty(); });
    EXPECT_EQ(log, (std::vector<std::string>{"first started"})) << "nothing overtakes a running operation";

    // The release has to come before the first runTask, which would otherwise wait on an action
    // that is still held.
    held.release();
    const MainRuntimeSnapshot one = runTask(std::move(first));
    const MainRuntimeSnapshot two = runTask(std::move(second));
    const MainRuntimeSnapshot three = runTask(std::move(third));
    EXPECT_EQ(log, (std::vector<std::string>{"first started", "first ended", "second refused", "third"}));
    EXPECT_EQ(errorOf(one), "none");
    EXPECT_EQ(errorOf(two), "second refused");
    EXPECT_EQ(errorOf(three), "none") << "a failure does not outlive its operation";
    // The failed operation is published like the others, which is why index 1 holds the snapshot
    // of the second one.
    ASSERT_EQ(published_.size(), 3u);
    EXPECT_EQ(errorOf(published_[1]), "second refused");
    EXPECT_EQ(errorOf(runTask(runtime.snapshot())), "none");
}

TEST_F(MainRuntimeTest, ASurfacedProblemIsTheErrorOfTheNextPublishedSnapshotOnly) {
    MainRuntime& runtime = attachRuntime();
    // No operation is running here: surfacing alone has to cause the publication. The empty JSON
    // body gives no details, so the error text is made from the status, 401.
    runtime.services().links().surface(ProblemDetails::fromJson(401, Json::object()));
    waitUntil([&] { return !published_.empty(); });
    EXPECT_EQ(errorOf(published_.back()), "ProblemDetails 401");
    std::vector<std::string> log;
    EXPECT_EQ(errorOf(runTask(runtime.execute(noting(log, "next")))), "none");
}

TEST_F(MainRuntimeTest, CloseLetsTheRunningOperationFinishUnpublishedRefusesTheQueuedOneAndReleasesTheFile) {
    MainRuntime& runtime = attachRuntime();
    std::vector<std::string> log;
    HeldAction held;
    QCoro::Task<MainRuntimeSnapshot> running = runtime.execute(held.action(log, "running"));
    QCoro::Task<MainRuntimeSnapshot> queued = runtime.execute(noting(log, "queued"));
    waitUntil([&] { return !log.empty(); });
    // Close is started but not awaited, so isClosed can be seen to turn true while the first
    // action is still held.
    QCoro::Task<void> closing = runtime.close();
    EXPECT_TRUE(runtime.isClosed());
    held.release();

    EXPECT_EQ(errorOf(runTask(std::move(running))), "none") << "the running operation is still answered";
    // The queued action is refused through its own task, and the log below has no "queued" entry
    // because its body did not run.
    EXPECT_EQ(refusal([&] { runTask(std::move(queued)); }), "Runtime closed");
    runTask(std::move(closing));
    EXPECT_EQ(log, (std::vector<std::string>{"running started", "running ended"}));
    EXPECT_TRUE(published_.empty()) << "nothing is published once close began";

    EXPECT_EQ(refusal([&] { runTask(runtime.execute(noting(log, "late"))); }), "Runtime closed");
    EXPECT_EQ(refusal([&] { runtime.start(); }), "Runtime already started or closed");
    // A repeated close completes without an error, unlike execute and start, which are refused
    // after the first one.
    runTask(runtime.close());
    // The lock and the process-wide owner entry are gone: the file opens again.
    std::unique_ptr<MainStorage> reopened = openStorage();
    runTask(reopened->close());
}

TEST_F(MainRuntimeTest, APublicationInFlightAtCloseNeverReachesTheClosedRuntime) {
    MainRuntime& runtime = attachRuntime();
    // The publication stays unawaited while the runtime is closed and then destroyed. Joining it
    // last shows that it still ends without an exception and without adding to published_.
    QCoro::Task<void> publishing = runtime.services().links().publish();
    runTask(runtime.close());
    runtime_.reset();
    runTask(std::move(publishing));
    EXPECT_TRUE(published_.empty());
}

TEST_F(MainRuntimeTest, StartedBackgroundWorkReachesTheRuntimeThroughItsLinks) {
    MainRuntime& runtime = attachRuntime();
    EXPECT_FALSE(runtime.services().links().isStarted());
    runtime.start();
    EXPECT_TRUE(runtime.services().links().isStarted());
    EXPECT_EQ(refusal([&] { runtime.start(); }), "Runtime already started or closed");
    // Each 30 s wake-up runs the recovery pass, whose routine pass is a queued operation.
    scheduler_.advance(MainRuntime::kWakePeriod);
    // Advancing the clock only fires the timer; the pass it starts ends later, so the test waits
    // for the publication instead of expecting it at once.
    EXPECT_TRUE(waitUntil([&] { return !published_.empty(); }));
    runTask(runtime.close());
    EXPECT_EQ(scheduler_.activeTimers(), 0u) << "close stops every timer";
}

// Before the first install there is neither a pharmacy clock nor a lot: the
// watch finds nothing near expiry and has no failure to log.
TEST_F(MainRuntimeTest, TheNearExpiryWatchIsQuietBeforeTheFirstInstall) {
    exec("UPDATE main_metadata SET checkpoint_id=NULL WHERE id=1");
    MainRuntime& runtime = attachRuntime();
    const FailureLogCapture log;
    NearExpiryWatch& watch = NearExpiryWatch::of(runtime);
    runTask(watch.refresh(true));
    // The second refresh shows that a repeated check stays as quiet as the first.
    runTask(watch.refresh(true));
    const std::vector<FailureLogEntry> logged = log.entries();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(logged.empty()) << logged.front().channel << ": " << logged.front().summary;
    EXPECT_TRUE(watch.lots().empty());
    EXPECT_TRUE(watch.checkedAt().has_value()) << "the watch read and found nothing";
}

TEST_F(MainRuntimeTest, OneRuntimePerStorageAndOnlyForItsOwnActiveSession) {
    shared_ = std::move(storage_);
    Json answer = activeLogin().toJson();
    // Only the state differs from the login that is accepted below, so the refusal must come from
    // the state.
    answer["session"]["state"] = "RELEASED";
    const FailureLogCapture log;
    EXPECT_EQ(refusal([&] {
                  runTask(MainRuntime::attach(shared_, MainLoginResponse::fromJson(answer), client_,
                                              stagingSchemas(), environment()));
              }),
              "Runtime requires the owned Main session");
    // This succeeds on the same storage, so the refused attempt left no owner entry behind. While
    // runtime_ lives, a second attach is refused even for the same session.
    runtime_ = runTask(MainRuntime::attach(shared_, activeLogin(), client_, stagingSchemas(), environment()));
    EXPECT_EQ(refusal([&] {
                  runTask(MainRuntime::attach(shared_, activeLogin(), client_, stagingSchemas(), environment()));
              }),
              "Database already has a Main runtime owner");
    EXPECT_EQ(runTask(runtime_->snapshot()).gates.at("LEASE"), kSession);
}

TEST_F(MainRuntimeTest, AFailedLeaseClaimIsLoggedAndLeavesTheStorageOpenAndUnowned) {
    shared_ = std::move(storage_);
    // The default session claims the lease first, so the login for session 799 meets a database
    // that belongs to an earlier session.
    runTask(MainSessionLease(*shared_, activeLogin(), [] { return testUuid(1); }).claim());
    const FailureLogCapture log;
    EXPECT_THROW(runTask(MainRuntime::attach(shared_, activeLogin(testUuid(799)), client_, stagingSchemas(),
                                             environment())),
                 EarlierMainSessionOwnsDatabase);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.main_runtime");
    // Attaching the rightful session to the same storage object would fail if the failed attempt
    // had closed it or kept its owner entry.
    runtime_ = runTask(MainRuntime::attach(shared_, activeLogin(), client_, stagingSchemas(), environment()));
}

}  // namespace
}  // namespace tovera::test
