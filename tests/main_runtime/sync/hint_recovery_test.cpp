/*
 * Checks the listener that keeps a hint stream open and turns hints into work. A SYNC_CHANGES hint
 * wakes routine sync, and other hints run a recovery pass. The fixture replaces that pass with one
 * a test can count, hold open or make fail, and records published states, surfaced problems and
 * routine wakes. Reconnects run on a hand-advanced scheduler, while the stream itself is followed
 * by waiting on the event loop. A listener is started once, may be resumed after a refusal, and
 * stays stopped once closed.
 */
#include "main_runtime/sync/hint_recovery.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include "main_runtime/sync/branch_service_fixture.h"
#include "support/event_loop_wait.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/sample_ids.h"
#include "transport/main_hint_stream.h"

namespace tovera::test {
namespace {

using State = HintRecoveryState;

// The runtime's recovery pass as the listener sees it: it counts, can be held
// open until released, and can fail with a problem.
struct RecoveryAction {
    int passes = 0;
    std::optional<QFuture<void>> hold;
    std::optional<int> failWith;
};

QCoro::Task<void> recover(RecoveryAction* action) {
    // Counted before any wait or failure, so a pass that is held or about to fail is already
    // visible in `passes`.
    ++action->passes;
    if (action->hold) {
        // The future is copied out first, so a test may reset `hold` while this pass is waiting
        // without disturbing the wait.
        QFuture<void> held = *action->hold;
        co_await std::move(held);
    }
    // The exchange clears `failWith`, so one setting fails one pass and the next pass succeeds.
    if (const std::optional<int> status = std::exchange(action->failWith, std::nullopt)) {
        throw ProblemFailure(ProblemDetails::fromJson(*status, Json{{"status", *status}}));
    }
}

class HintRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener_ = std::make_unique<MainHintRecovery>(
            MainHintRecovery::openWith(branch_.client, branch_.login), [this] { return recover(&action_); },
            [this](ProblemDetails problem) { surfaced_.push_back(problem); }, [this] { ++routineWakes_; },
            scheduler_);
        // Connected after construction, so `states_` starts with the first change that `start`
        // brings.
        QObject::connect(listener_.get(), &MainHintRecovery::stateChanged,
                         [this](HintRecoveryState state) { states_.push_back(state); });
    }

    // Runs after the tests that close the listener themselves too, so closing twice has to be
    // harmless.
    void TearDown() override { runTask(listener_->close()); }

    void awaitState(State state) {
        ASSERT_TRUE(waitUntil([&] { return listener_->state() == state; })) << static_cast<int>(state);
    }
    void awaitPasses(int passes) {
        ASSERT_TRUE(waitUntil([&] { return action_.passes >= passes; }));
    }
    // Streams opened so far.
    std::size_t streamRequests() const {
        std::size_t opened = 0;
        for (const RecordedRequest& request : branch_.cloud.requests()) {
            // The comparison adds 1 for a request to the events target and 0 for other requests,
            // such as those of the sign-in.
            opened += request.target == FakeBranchService::kEvents;
        }
        return opened;
    }
    void startConnected() {
        listener_->start();
        awaitState(State::connected);
    }

    SignedInBranchService branch_{MainStoreScope(sample::kPharmacy, sample::kBranch, sample::kTerminal)};
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    RecoveryAction action_;
    std::vector<ProblemDetails> surfaced_;
    std::vector<State> states_;
    int routineWakes_ = 0;
    // Declared last so that it is destroyed first, before the service, the scheduler and the
    // recording members its callbacks refer to.
    std::unique_ptr<MainHintRecovery> listener_;
};

TEST_F(HintRecoveryTest, StartConnectsAndRunsARecoveryPassOnStartAndOnConnect) {
    startConnected();
    EXPECT_EQ(states_, (std::vector<State>{State::connecting, State::connected}));
    // One pass comes from the start and one from the connect, which catches up on what was missed
    // while no stream was open. Tests that call `startConnected` count on from these two.
    EXPECT_EQ(action_.passes, 2);
    EXPECT_EQ(routineWakes_, 0);
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        listener_->start();
        ADD_FAILURE();
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Main hint listener already started or closed");
    }
}

TEST_F(HintRecoveryTest, SyncChangesWakeRoutineSyncAndEveryOtherHintRunsARecoveryPass) {
    startConnected();
    branch_.service.hint("SYNC_CHANGES");
    branch_.service.hint("DIRECTIVE_CHANGED");
    // Two passes from connecting plus one for DIRECTIVE_CHANGED make three; SYNC_CHANGES adds none
    // and shows up as a routine wake.
    awaitPasses(3);
    EXPECT_EQ(routineWakes_, 1);
    // A hint without a type falls on the recovery side, so an unnamed change is not lost.
    branch_.service.hint(std::nullopt);
    awaitPasses(4);
    EXPECT_EQ(routineWakes_, 1);
}

TEST_F(HintRecoveryTest, ADroppedStreamReconnectsAfterFiveSeconds) {
    startConnected();
    branch_.cloud.dropStream();
    awaitState(State::disconnected);
    // One millisecond short of the delay must leave the listener disconnected with a single stream
    // request. The last millisecond then opens the second.
    scheduler_.advance(MainHintRecovery::kReconnectDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(listener_->state(), State::disconnected);
    EXPECT_EQ(streamRequests(), 1u);

    scheduler_.advance(std::chrono::milliseconds(1));
    awaitState(State::connected);
    EXPECT_EQ(streamRequests(), 2u);
    EXPECT_TRUE(surfaced_.empty());
}

TEST_F(HintRecoveryTest, AForbiddenStreamStopsUntilResumedAndIgnoresWakes) {
    // A bare 403, as a proxy in front of the service may answer, stops it as the service's own would.
    branch_.service.refuseNext(FakeBranchService::kEvents, FakeAnswer::empty(403));
    listener_->start();
    awaitState(State::forbidden);
    ASSERT_EQ(surfaced_.size(), 1u);
    EXPECT_EQ(surfaced_[0].status(), 403);
    // Unlike a dropped stream, a forbidden one leaves no reconnect timer behind; `resume` is what
    // opens it again.
    EXPECT_EQ(scheduler_.activeTimers(), 0u);
    const int passes = action_.passes;
    listener_->wake();
    EXPECT_EQ(action_.passes, passes);

    listener_->resume();
    awaitState(State::connected);
    EXPECT_EQ(streamRequests(), 2u);
    awaitPasses(passes + 1);
    // Resuming a connected listener does nothing.
    listener_->resume();
    EXPECT_EQ(listener_->state(), State::connected);
    EXPECT_EQ(streamRequests(), 2u);
}

TEST_F(HintRecoveryTest, ARefusedRecoveryPassStopsTheListenerAndTheCancelledStreamsEndChangesNothing) {
    startConnected();
    // The stream itself is healthy here. The refusal comes from the recovery pass that the hint
    // starts, and it stops the listener just as a refused stream would.
    action_.failWith = 401;
    branch_.service.hint("DIRECTIVE_CHANGED");
    awaitState(State::authenticationRequired);
    ASSERT_EQ(surfaced_.size(), 1u);
    EXPECT_EQ(surfaced_[0].status(), 401);
    // The cancelled stream ends after the drop; its stale generation schedules no reconnect.
    ASSERT_TRUE(waitUntil([&] { return !branch_.cloud.streamOpen(); }));
    scheduler_.advance(MainHintRecovery::kReconnectDelay);
    EXPECT_EQ(listener_->state(), State::authenticationRequired);
    EXPECT_EQ(streamRequests(), 1u);
    EXPECT_EQ(states_.back(), State::authenticationRequired);
}

TEST_F(HintRecoveryTest, WakesDuringAPassCollapseIntoOneMorePass) {
    QPromise<void> gate;
    gate.start();
    action_.hold = gate.future();
    listener_->start();
    // The first pass begins inside `start`, before the event loop runs, and then waits on the
    // gate.
    EXPECT_EQ(action_.passes, 1);
    // The three wakes and the connect's own request all fall within the held pass. They merge into
    // one follow-up, so the total is 2, not 5.
    for (int wake = 0; wake < 3; ++wake) listener_->wake();
    awaitState(State::connected);
    action_.hold.reset();
    gate.finish();
    awaitPasses(2);
    // Closing before the last count shows that no further pass was queued behind the second.
    runTask(listener_->close());
    EXPECT_EQ(action_.passes, 2);
}

TEST_F(HintRecoveryTest, CloseEndsAnOpeningWhoseAnswerNeverComes) {
    // The stalled answer keeps the opening pending, so `close` has to end it by itself and must
    // not report that as a problem.
    branch_.service.refuseNext(FakeBranchService::kEvents,
                               FakeAnswer::eventStream().delivered(FakeAnswer::Delivery::stall));
    listener_->start();
    ASSERT_TRUE(waitUntil([&] { return streamRequests() == 1; }));
    QCoro::Task<void> closing = listener_->close();
    EXPECT_TRUE(waitUntil([&] { return closing.isReady(); }));
    EXPECT_EQ(listener_->state(), State::stopped);
    EXPECT_TRUE(surfaced_.empty());
}

TEST_F(HintRecoveryTest, CloseStopsEverythingWithoutPublishing) {
    startConnected();
    // `close` moves the state to stopped without emitting `stateChanged`, so the recorded list
    // must not grow.
    const std::size_t published = states_.size();
    runTask(listener_->close());
    EXPECT_EQ(listener_->state(), State::stopped);
    EXPECT_EQ(states_.size(), published);
    EXPECT_EQ(scheduler_.activeTimers(), 0u);
    const int passes = action_.passes;
    listener_->wake();
    listener_->resume();
    EXPECT_EQ(action_.passes, passes);
    EXPECT_THROW(listener_->start(), StateError);
}

}  // namespace
}  // namespace tovera::test
