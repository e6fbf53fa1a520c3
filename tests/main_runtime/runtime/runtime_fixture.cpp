/*
 * Gives tests a runtime whose clocks, timers and new ids are under their control, either attached
 * over the open storage or opened from its file, and collects the snapshots it publishes from then
 * on. It also turns a snapshot's error into text that can be compared, and makes queue actions
 * that wait for release.
 */
#include "main_runtime/runtime/runtime_fixture.h"

#include <QCoro/QCoroFuture>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/run_task.h"

namespace tovera::test {

void MainRuntimeTest::TearDown() {
    if (runtime_) runTask(runtime_->close());
    runtime_.reset();
    shared_.reset();
    AuthorityTest::TearDown();
}

MainRuntimeEnvironment MainRuntimeTest::environment() {
    // The UTC clock and the scheduler are shared pointers without an owner: they point at fixture
    // members and delete nothing, so the runtime must not outlive the fixture. Ids start at
    // testUuid(901) and count on across runtimes of one test.
    return {.clock = clock_,
            .utcClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc_),
            .scheduler = std::shared_ptr<Scheduler>(std::shared_ptr<Scheduler>{}, &scheduler_),
            .newId = [this] { return testUuid(900 + ++madeIds_); }};
}

MainRuntime& MainRuntimeTest::attachRuntime() {
    shared_ = std::move(storage_);
    runtime_ = runTask(MainRuntime::attach(shared_, activeLogin(), client_, stagingSchemas(), environment()));
    keepPublished();
    return *runtime_;
}

MainRuntime& MainRuntimeTest::openRuntime(const std::string& sessionId) {
    if (storage_) runTask(storage_->close());
    storage_.reset();
    runtime_ = runTask(
        openMainRuntime(file(), activeLogin(sessionId), client_, stagingSchemas(), keys(), environment()));
    keepPublished();
    return *runtime_;
}

void MainRuntimeTest::keepPublished() {
    // Connected after the runtime is made, so snapshots published while it was attached or opened
    // are not collected.
    QObject::connect(runtime_.get(), &MainRuntime::updated,
                     [this](const MainRuntimeSnapshot& snapshot) { published_.push_back(snapshot); });
}

std::string MainRuntimeTest::errorOf(const MainRuntimeSnapshot& snapshot) const {
    if (!snapshot.error) return "none";
    try {
        std::rethrow_exception(snapshot.error);
    } catch (const ProblemFailure&) {
        return failureSummary(snapshot.error);
    } catch (const ToveraFailure& failure) {
        return failure.message();
    }
}

MainRuntime::Action HeldAction::action(std::vector<std::string>& log, std::string name) {
    // This lambda is itself the coroutine, so the action, this object and the log must all live
    // until it ends. If release() came first, it does not wait.
    return [this, &log, name]() -> QCoro::Task<void> {
        log.push_back(name + " started");
        QFuture<void> released = promise_.future();
        co_await released;
        log.push_back(name + " ended");
    };
}

}  // namespace tovera::test
