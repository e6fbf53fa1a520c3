// The watch's pause, shared loads, failures and marks, over operations the test answers.
#include "main_runtime/waste/near_expiry_watch.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace std::chrono_literals;

// Lots from here differ only in id and expiry date, the two things the tests vary; name, quantity
// and days left are constant.
NearExpiryLot nearLot(const std::string& id, const std::string& date = "2025-04-01") {
    return NearExpiryLot({.lotId = id, .name = "Calmol", .expiresOn = date, .available = "1.000000", .daysLeft = 3});
}

std::vector<std::string> idsOf(const std::vector<NearExpiryLot>& lots) {
    std::vector<std::string> ids;
    for (const NearExpiryLot& lot : lots) ids.push_back(lot.lotId());
    return ids;
}

// The operations of a watch: lots to read, marks kept in memory, a clock set by hand.
struct FakeNearExpiry {
    std::vector<NearExpiryLot> lots;
    std::set<std::string> marked;
    // Counts reads that began, including those held at the gate and those that then fail.
    int reads = 0;
    int marks = 0;
    bool readFails = false;
    bool filterFails = false;
    bool markFails = false;
    // While set, a read waits for it.
    std::shared_ptr<QPromise<void>> gate;
    // Starts at midnight UTC and moves only when a test adds to it, so an elapsed time in a test
    // is exactly the sum of its additions.
    UtcDateTime now{std::chrono::sys_days{std::chrono::year{2025} / 3 / 10}};

    // The lambdas capture this, so the struct must keep its address and outlive the watch made
    // from them.
    NearExpiryWatch::Operations operations() {
        return {
            .read = [this]() -> QCoro::Task<std::vector<NearExpiryLot>> {
                // Counting before the gate lets a test see a read that has begun but not ended.
                ++reads;
                if (gate) {
                    // The future is a local of the coroutine, so the wait goes on even after the
                    // test resets the gate pointer.
                    QFuture<void> open = gate->future();
                    co_await open;
                }
                if (readFails) throw StateError("Storage is closed");
                co_return lots;
            },
            .notShown = [this](std::vector<NearExpiryLot> given) -> QCoro::Task<std::vector<NearExpiryLot>> {
                if (filterFails) throw StateError("Storage is closed");
                std::vector<NearExpiryLot> fresh;
                for (NearExpiryLot& lot : given) {
                    // Marks are looked up by shownKey rather than by lot id, so a lot whose key
                    // changes counts as not shown again.
                    if (!marked.contains(lot.shownKey())) fresh.push_back(std::move(lot));
                }
                co_return fresh;
            },
            .markShown = [this](std::vector<NearExpiryLot> given) -> QCoro::Task<void> {
                // Counted before the failure check, so zero means the watch did not even try to
                // write.
                ++marks;
                if (markFails) throw StateError("Storage is closed");
                for (const NearExpiryLot& lot : given) marked.insert(lot.shownKey());
                co_return;
            },
            .now = [this] { return now; },
        };
    }
};

class NearExpiryWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.lots = {nearLot("a"), nearLot("b")};
        watch_ = std::make_unique<NearExpiryWatch>(fake_.operations());
        QObject::connect(watch_.get(), &NearExpiryWatch::changed, [this] { ++notified_; });
    }

    FakeNearExpiry fake_;
    // Declared after fake_, so it is destroyed first, while the operations it holds still point at
    // a live fake.
    std::unique_ptr<NearExpiryWatch> watch_;
    int notified_ = 0;
};

TEST_F(NearExpiryWatchTest, ReadsAtMostEvery300SecondsUnlessForced) {
    runTask(watch_->refresh());
    EXPECT_EQ(fake_.reads, 1);
    EXPECT_EQ(idsOf(watch_->lots()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(idsOf(watch_->fresh()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(notified_, 1);
    // One second short of the pause: the plain call must not read, while the forced one at the
    // same moment must.
    fake_.now += 299s;
    runTask(watch_->refresh());
    EXPECT_EQ(fake_.reads, 1);
    runTask(watch_->refresh(true));
    EXPECT_EQ(fake_.reads, 2);
    // This falls 599 s after the first load and exactly 300 s after the forced one.
    fake_.now += 300s;
    runTask(watch_->refresh());
    EXPECT_EQ(fake_.reads, 3);
}

TEST_F(NearExpiryWatchTest, CallsDuringALoadJoinIt) {
    // With the gate set, the first read stays suspended until the test finishes the promise, which
    // leaves time for a second call.
    fake_.gate = std::make_shared<QPromise<void>>();
    fake_.gate->start();
    int ended = 0;
    // The coroutine reaches its captures through the lambda object, so the lambda needs a name
    // that lives until the task has ended.
    auto first = [&]() -> QCoro::Task<void> {
        QCoro::Task<void> refreshing = watch_->refresh();
        co_await std::move(refreshing);
        ++ended;
    };
    auto joined = [&]() -> QCoro::Task<void> {
        // Even a forced call joins the running load instead of starting a second read.
        QCoro::Task<void> refreshing = watch_->refresh(true);
        co_await std::move(refreshing);
        ++ended;
    };
    QCoro::Task<void> a = first();
    QCoro::Task<void> b = joined();
    // Runs whatever is ready to continue, so that ended staying at 0 shows both callers are really
    // waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(fake_.reads, 1);
    // Finishing comes before the reset: it completes the future the read waits for, and the reset
    // keeps later reads from waiting.
    fake_.gate->finish();
    fake_.gate.reset();
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(fake_.reads, 1);
    EXPECT_EQ(watch_->lots().size(), 2u);
}

TEST_F(NearExpiryWatchTest, AFailedLoadKeepsTheListsAndWaitsThePause) {
    runTask(watch_->refresh());
    // The lot the failing read would have returned differs from the held ones, so a list replaced
    // by mistake would show.
    fake_.lots = {nearLot("c")};
    fake_.readFails = true;
    // Exactly 300 s after the first load is already enough for a plain call to read.
    fake_.now += 300s;
    runTask(watch_->refresh());
    EXPECT_EQ(fake_.reads, 2);
    EXPECT_EQ(idsOf(watch_->lots()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(notified_, 1);
    fake_.readFails = false;
    // Now 599 s after the last good load but only 299 s after the failed one, so a pause counted
    // from the good load would read here.
    fake_.now += 299s;
    runTask(watch_->refresh());
    EXPECT_EQ(fake_.reads, 2) << "the pause runs from the failed load";
    // A failing filter leaves the new lots with the old fresh ones.
    fake_.filterFails = true;
    // Forced, because the pause is still running.
    runTask(watch_->refresh(true));
    EXPECT_EQ(idsOf(watch_->lots()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(idsOf(watch_->fresh()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(notified_, 1);
}

TEST_F(NearExpiryWatchTest, MarkingEmptiesFreshUntilASellUntilDateChanges) {
    runTask(watch_->markShown());
    EXPECT_EQ(fake_.marks, 0) << "nothing fresh: nothing written";
    runTask(watch_->refresh());
    fake_.markFails = true;
    runTask(watch_->markShown());
    EXPECT_EQ(watch_->fresh().size(), 2u) << "a failed mark keeps fresh";
    fake_.markFails = false;
    runTask(watch_->markShown());
    EXPECT_TRUE(watch_->fresh().empty());
    EXPECT_EQ(watch_->lots().size(), 2u);
    // One notice from the refresh and one from the mark that succeeded; the failed mark gave none.
    EXPECT_EQ(notified_, 2);
    runTask(watch_->markShown());
    EXPECT_EQ(notified_, 2);
    // Lot a returns with the date it was marked under and is filtered out, while b moves from
    // 2025-04-01 to 2025-04-05, gets a new key and is fresh again.
    fake_.lots = {nearLot("a"), nearLot("b", "2025-04-05")};
    runTask(watch_->refresh(true));
    EXPECT_EQ(idsOf(watch_->fresh()), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace tovera::test
