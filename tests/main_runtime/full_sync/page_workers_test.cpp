#include "main_runtime/full_sync/page_workers.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Steps that wait until the test settles them one by one.
class GatedSteps {
public:
    QCoro::Task<void> step(int item) {
        started_.push_back(item);
        QFuture<bool> settled = gates_[item].future();
        gates_[item].start();
        const bool succeeded = co_await settled;
        if (!succeeded) {
            failed_.push_back(item);
            throw std::runtime_error("step " + std::to_string(item) + " failed");
        }
        finished_.push_back(item);
    }
    void settle(int item, bool succeeded) {
        gates_[item].addResult(succeeded);
        gates_[item].finish();
    }

    const std::vector<int>& started() const { return started_; }
    const std::vector<int>& finished() const { return finished_; }
    const std::vector<int>& failed() const { return failed_; }

private:
    std::map<int, QPromise<bool>> gates_;
    std::vector<int> started_;
    std::vector<int> finished_;
    std::vector<int> failed_;
};

auto stepsOf(const std::shared_ptr<GatedSteps>& steps) {
    return [steps](int item) { return steps->step(item); };
}

std::vector<int> items(int count) {
    std::vector<int> list;
    for (int n = 0; n < count; ++n) list.push_back(n);
    return list;
}

TEST(PageWorkers, FiveStepsRunAtOnceAndAFreedWorkerTakesTheNextItem) {
    auto steps = std::make_shared<GatedSteps>();
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<void> workers = runPageWorkers(items(7), 5, stepsOf(steps));
        co_await std::move(workers);
        done = true;
    };
    QCoro::Task<void> running = run();
    EXPECT_EQ(steps->started(), (std::vector<int>{0, 1, 2, 3, 4}));
    steps->settle(3, true);
    ASSERT_TRUE(waitUntil([&] { return steps->started().size() == 6; }));
    EXPECT_EQ(steps->started().back(), 5);
    for (int item : {0, 1, 2, 4, 5}) steps->settle(item, true);
    ASSERT_TRUE(waitUntil([&] { return steps->started().size() == 7; }));
    steps->settle(6, true);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(steps->finished().size(), 7u);
}

TEST(PageWorkers, AfterAFailureNoWorkerTakesANewItemAndTheFirstFailureIsRaised) {
    auto steps = std::make_shared<GatedSteps>();
    std::string failure;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<void> workers = runPageWorkers(items(12), 5, stepsOf(steps));
            co_await std::move(workers);
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        done = true;
    };
    QCoro::Task<void> running = run();
    steps->settle(2, false);
    ASSERT_TRUE(waitUntil([&] { return !steps->failed().empty(); }));
    steps->settle(4, false);
    for (int item : {0, 1, 3}) steps->settle(item, true);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(failure, "step 2 failed");
    EXPECT_EQ(steps->started(), (std::vector<int>{0, 1, 2, 3, 4})) << "a worker took an item after the failure";
    EXPECT_EQ(steps->finished(), (std::vector<int>{0, 1, 3})) << "steps in flight finish";
}

TEST(PageWorkers, NoItemsEndAtOnce) {
    auto steps = std::make_shared<GatedSteps>();
    runTask(runPageWorkers(std::vector<int>{}, 5, stepsOf(steps)));
    EXPECT_TRUE(steps->started().empty());
}

}  // namespace
}  // namespace tovera::test
