/*
 * Checks when the two background jobs, newDay and applyExpiry, ask for a Full Sync and when they
 * hold back. The fixture hands the jobs closures over its own fields, so a test sets a flag, a
 * gate or the clock, runs a job to its end and looks at the reasons recorded in started_. No real
 * runtime or cloud takes part. The last test drives the wait after a failed try by itself, without
 * the jobs around it.
 */
#include "main_runtime/runtime/main_automatic_sync.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include "protocol/core/failures.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;
using test::runTask;

using Edit = std::function<void(MainRuntimeSnapshot&, bool& closed)>;

struct HeldCase {
    const char* name;
    Edit edit;
};

// States that stop both jobs. The DAY gate is left out because it stops applyExpiry but not
// newDay.
const HeldCase kHeldByAnother[] = {
    {"bootstrap not ready", [](MainRuntimeSnapshot& s, bool&) { s.bootstrapReady = false; }},
    {"released", [](MainRuntimeSnapshot& s, bool&) { s.released = true; }},
    {"COUNT gate", [](MainRuntimeSnapshot& s, bool&) { s.gates["COUNT"] = "count-1"; }},
    {"FULL_SYNC gate", [](MainRuntimeSnapshot& s, bool&) { s.gates["FULL_SYNC"] = "run-1"; }},
    {"runtime closed", [](MainRuntimeSnapshot&, bool& closed) { closed = true; }},
};

// The runtime and the checks, as the test sets them; every Full Sync asked for is recorded.
class MainAutomaticSyncTest : public ::testing::Test {
protected:
    MainAutomaticSyncTest() { snapshot_.bootstrapReady = true; }

    // The check reads `value` when it runs, not when it is made, so a test can flip the flag after
    // jobs_ has been built.
    static MainAutomaticSync::Check answering(const bool& value) {
        return [&value]() -> QCoro::Task<bool> { co_return value; };
    }

    // Each activity that holds the Main keeps the job from starting a Full Sync.
    void expectNothingStartedWhileHeld(QCoro::Task<void> (MainAutomaticSync::*job)()) {
        // The caller must first make the job due, or an empty started_ would prove nothing.
        // Snapshot and closed flag are put back after each case, so exactly one condition holds
        // the job at a time.
        for (const HeldCase& held : kHeldByAnother) {
            SCOPED_TRACE(held.name);
            const MainRuntimeSnapshot saved = snapshot_;
            held.edit(snapshot_, closed_);
            runTask((jobs_.*job)());
            EXPECT_TRUE(started_.empty());
            snapshot_ = saved;
            closed_ = false;
        }
    }

    MainAutomaticSync::Links links() {
        return {[this] { return closed_; },
                [this]() -> QCoro::Task<MainRuntimeSnapshot> { co_return snapshot_; },
                [this](FullSyncReason reason) -> QCoro::Task<FullSyncOutcome> {
                    started_.push_back(reason);
                    // A null failure_ makes this a successful Full Sync; otherwise the error
                    // travels inside the outcome and is not thrown.
                    co_return FullSyncOutcome{failure_};
                }};
    }

    test::ManualClock clock_;
    MainRuntimeSnapshot snapshot_;
    bool closed_ = false;
    bool newDayDue_ = false;
    bool shiftFirst_ = false;
    bool blocking_ = false;
    std::exception_ptr failure_;
    std::vector<FullSyncReason> started_;
    // Declared after the flags and the clock because its checks keep references to them.
    MainAutomaticSync jobs_{links(), {answering(newDayDue_), answering(shiftFirst_), answering(blocking_)}, clock_};
};

TEST_F(MainAutomaticSyncTest, ADueNewDayStartsItsFullSyncUnlessHeldOrAShiftMustBeClosedFirst) {
    runTask(jobs_.newDay());
    EXPECT_TRUE(started_.empty()) << "no new day due";

    newDayDue_ = true;
    shiftFirst_ = true;
    runTask(jobs_.newDay());
    EXPECT_TRUE(started_.empty()) << "a shift to close first";

    shiftFirst_ = false;
    expectNothingStartedWhileHeld(&MainAutomaticSync::newDay);
    // The gate stays set for the next run, which must still start the new day's Full Sync.
    snapshot_.gates["DAY"] = "day-1";
    runTask(jobs_.newDay());
    EXPECT_EQ(started_, std::vector<FullSyncReason>{FullSyncReason::newDay}) << "the DAY gate holds only the expiry job";
}

// A new day asked for while another try is still checking, as a saved shift
// count does while the periodic pass runs: the two never race to a Full Sync,
// and the later ask is not lost when the running try found a shift to close.
TEST_F(MainAutomaticSyncTest, ANewDayAskedForDuringATryIsLookedAtOnceMoreAfterIt) {
    struct Case {
        const char* name;
        // Read with at(), so a look beyond the listed answers throws and fails the test.
        std::vector<bool> shiftFirst;  // what each look at the shift to close answers
        int looks;
    };
    const Case cases[] = {
        {"both would start it", {false, false}, 1},
        {"the count comes during the first look", {true, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started_.clear();
        newDayDue_ = true;
        QPromise<void> answer;
        answer.start();
        int looks = 0;
        // The look is counted and its answer fixed before the wait, so the first try hangs in the
        // middle of its check until answer.finish(). Later looks find the future finished and go
        // straight on.
        MainAutomaticSync::Check shiftFirst = [&, future = answer.future()]() -> QCoro::Task<bool> {
            const bool required = c.shiftFirst.at(looks++);
            co_await future;
            co_return required;
        };
        MainAutomaticSync::Links opening = links();
        // `record` is a copy of the link taken before it is replaced, so calling it does not come
        // back here. Clearing newDayDue_ stands for the new day being settled; without it a
        // repeated look would find the day still due.
        opening.synchronize = [this, record = opening.synchronize](FullSyncReason reason) {
            newDayDue_ = false;
            return record(reason);
        };
        MainAutomaticSync jobs(opening, {answering(newDayDue_), shiftFirst, answering(blocking_)}, clock_);
        // A QCoro task runs at once up to its first real wait, so the first try is already inside
        // its shift check when the second is asked for.
        QCoro::Task<void> first = jobs.newDay();
        QCoro::Task<void> second = jobs.newDay();
        answer.finish();
        runTask(std::move(first));
        runTask(std::move(second));
        EXPECT_EQ(started_, std::vector<FullSyncReason>{FullSyncReason::newDay});
        // With {true, false} the first look finds a shift to close, the repeat finds none and
        // starts the sync: two looks, one start. With {false, false} the first look starts it and
        // the day is no longer due, so one look is enough.
        EXPECT_EQ(looks, c.looks);
    }
}

TEST_F(MainAutomaticSyncTest, BlockingWorkStartsAUserFullSyncOnceTheDayGateIsGoneAndNoNewDayIsDue) {
    runTask(jobs_.applyExpiry());
    EXPECT_TRUE(started_.empty()) << "nothing blocks";

    blocking_ = true;
    expectNothingStartedWhileHeld(&MainAutomaticSync::applyExpiry);
    // bootstrapReady and the other gates are in order again here, so the DAY gate alone holds the
    // job.
    snapshot_.gates["DAY"] = "day-1";
    runTask(jobs_.applyExpiry());
    EXPECT_TRUE(started_.empty()) << "a held DAY gate";

    snapshot_.gates.erase("DAY");
    newDayDue_ = true;
    runTask(jobs_.applyExpiry());
    EXPECT_TRUE(started_.empty()) << "the new day goes first";

    newDayDue_ = false;
    runTask(jobs_.applyExpiry());
    EXPECT_EQ(started_, std::vector<FullSyncReason>{FullSyncReason::user});
}

TEST_F(MainAutomaticSyncTest, AFullSyncEndingInAnErrorHoldsItsJobBackFor300Seconds) {
    newDayDue_ = true;
    blocking_ = true;
    failure_ = std::make_exception_ptr(StateError("Full Sync failed"));
    runTask(jobs_.newDay());
    ASSERT_EQ(started_.size(), 1u);

    newDayDue_ = false;
    // Also ends in failure_, but newDay's wait did not stop it from starting.
    runTask(jobs_.applyExpiry());
    EXPECT_EQ(started_.size(), 2u) << "each job waits on its own";

    newDayDue_ = true;
    failure_ = nullptr;
    // One microsecond short of the limit, then exactly on it: the wait is over at 300 s, not after
    // it.
    clock_.advance(seconds(300) - microseconds(1));
    runTask(jobs_.newDay());
    EXPECT_EQ(started_.size(), 2u) << "just short of 300 s";
    clock_.advance(microseconds(1));
    runTask(jobs_.newDay());
    EXPECT_EQ(started_.size(), 3u) << "at 300 s";
    runTask(jobs_.newDay());
    EXPECT_EQ(started_.size(), 4u) << "a successful try leaves no wait";
}

TEST_F(MainAutomaticSyncTest, AbsentChecksStartNothing) {
    // The snapshot is ready and has no gates, so the missing checks alone keep the jobs from
    // starting.
    MainAutomaticSync unchecked(links(), {}, clock_);
    runTask(unchecked.newDay());
    runTask(unchecked.applyExpiry());
    EXPECT_TRUE(started_.empty());
}

TEST(RefusedTryWaitTest, AFailingTryWaitsLikeARefusedOne) {
    test::ManualClock clock;
    RefusedTryWait wait(clock);
    EXPECT_FALSE(wait.waiting());
    EXPECT_THROW(runTask(wait.run([]() -> QCoro::Task<bool> {
                     throw StateError("no answer");
                     // Never reached, but it makes the lambda a coroutine; the error is then
                     // carried by the task instead of leaving the call itself.
                     co_return true;
                 })),
                 StateError);
    EXPECT_TRUE(wait.waiting());
    // The caller gets the error and the wait starts as well; it ends exactly at kWait.
    clock.advance(RefusedTryWait::kWait);
    EXPECT_FALSE(wait.waiting());
}

}  // namespace
}  // namespace tovera
