/*
 * Checks that JoinedRun lets callers who arrive during a run share its outcome, and that a
 * finished or failed run frees the slot for new work. `started` shows how many pieces of work
 * really began.
 */
#include "main_runtime/sync/joined_run.h"

#include <gtest/gtest.h>

#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

QCoro::Task<int> atOnce(int* started, int value) {
    ++*started;
    co_return value;
}

QCoro::Task<int> held(int* started, QFuture<int> gate) {
    ++*started;
    co_return co_await std::move(gate);
}

QCoro::Task<int> failing(int* started) {
    ++*started;
    throw StateError("refused");
    // Not reached, but it makes this function a coroutine, so the throw is stored in the task and
    // not raised at the call.
    co_return 0;
}

TEST(JoinedRunTest, CallsDuringARunShareItsResultAndTheNextCallStartsAfresh) {
    JoinedRun<int> run;
    int started = 0;
    QPromise<int> gate;
    gate.start();
    QCoro::Task<int> first = run.join([&] { return held(&started, gate.future()); });
    // This work is not called at all: the caller gets the first run's 7, and `started` stays at 1.
    QCoro::Task<int> second = run.join([&] { return atOnce(&started, 2); });
    gate.addResult(7);
    gate.finish();
    EXPECT_EQ(runTask(std::move(first)), 7);
    EXPECT_EQ(runTask(std::move(second)), 7);
    EXPECT_EQ(started, 1);

    // Work that ends before its first wait clears the slot at once.
    EXPECT_EQ(runTask(run.join([&] { return atOnce(&started, 3); })), 3);
    EXPECT_EQ(runTask(run.join([&] { return atOnce(&started, 4); })), 4);
    EXPECT_EQ(started, 3);
}

TEST(JoinedRunTest, AFailureReachesEveryCallerAndFreesTheSlot) {
    JoinedRun<int> run;
    int started = 0;
    EXPECT_THROW(runTask(run.join([&] { return failing(&started); })), StateError);
    // Settling after a failed run must not throw that failure again.
    runTask(run.settle());
    EXPECT_EQ(runTask(run.join([&] { return atOnce(&started, 5); })), 5);
    EXPECT_EQ(started, 2);
}

}  // namespace
}  // namespace tovera::test
