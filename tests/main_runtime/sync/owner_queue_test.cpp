/*
 * Checks that turns are given one at a time, in the order they were asked for, and that an item
 * that throws does not block the ones behind it. Three coroutines share one log, and the test
 * decides through two promises when the first and second may end.
 */
#include "main_runtime/sync/owner_queue.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>

#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// An item that takes its turn, notes its start, waits for its release and then ends or fails.
// The queue and the log outlive every item.
QCoro::Task<void> item(OwnerQueue* queue, std::string name, QFuture<void> release, bool fails,
                       std::vector<std::string>* log) {
    // The turn is a local of the coroutine, so it lasts until the body is left, by the throw below
    // as well.
    const OwnerQueue::Turn turn = co_await queue->next();
    log->push_back(name + " starts");
    co_await release;
    log->push_back(name + " ends");
    if (fails) throw StateError(name + " failed");
}

TEST(OwnerQueue, ItemsRunOneAtATimeInCallOrderAndAFailureDoesNotStopTheQueue) {
    OwnerQueue queue;
    std::vector<std::string> log;
    QPromise<void> releaseFirst;
    QPromise<void> releaseSecond;
    releaseFirst.start();
    releaseSecond.start();
    auto first = item(&queue, "first", releaseFirst.future(), true, &log);
    auto second = item(&queue, "second", releaseSecond.future(), false, &log);
    auto third = item(&queue, "third", QtFuture::makeReadyFuture(), false, &log);
    ASSERT_TRUE(waitUntil([&] { return !log.empty(); }));
    // Released ahead of the first, so a queue that let items overlap would show "second starts" in
    // the log here.
    releaseSecond.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"first starts"}) << "the second waits although it could end";

    releaseFirst.finish();
    EXPECT_THROW(runTask(std::move(first)), StateError);
    runTask(std::move(second));
    runTask(std::move(third));
    EXPECT_EQ(log, (std::vector<std::string>{"first starts", "first ends", "second starts", "second ends",
                                             "third starts", "third ends"}));
}

}  // namespace
}  // namespace tovera::test
