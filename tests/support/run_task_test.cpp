#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace tovera {
namespace {

using namespace std::chrono_literals;

QCoro::Task<int> answerAfterATimer(int value) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
    co_return value;
}

QCoro::Task<void> failAfterATimer() {
    co_await answerAfterATimer(0);
    throw std::logic_error("refused");
}

// Waits for a future nobody finishes, writing through `seen` if it ever ends.
QCoro::Task<void> neverFinish(QFuture<void> never, int* seen) {
    co_await never;
    *seen = 1;
}

TEST(RunTaskTest, GivesTheTaskResultOrItsFailure) {
    EXPECT_EQ(test::runTask(answerAfterATimer(7)), 7);
    EXPECT_THROW(test::runTask(failAfterATimer()), std::logic_error);
}

TEST(RunTaskDeathTest, TaskStillRunningAtTheBoundEndsTheTestProgramWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // The task refers to this frame: the test must not go on past the bound without it.
            int seen = 0;
            QPromise<void> unfinished;
            unfinished.start();
            test::runTask(neverFinish(unfinished.future(), &seen), 10ms);
        },
        "did not finish within 10 ms");
}

}  // namespace
}  // namespace tovera
