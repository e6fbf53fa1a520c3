/*
 * Checks what one routine pass of the Main does and in which order, by having each routine step
 * and refresh write its name into `steps_`. The pass first runs the medical step, then looks for
 * full-sync work: a pending control, a run that holds the gate or one the service reports active.
 * If it finds such work, it carries that on and leaves the routine steps out. Otherwise it runs
 * the routine steps and then the refresh passes. A released session does none of this.
 */
#include "main_runtime/sync/main_sync_controls.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <string>
#include <vector>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/sync/sync_controls_fixture.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kRequest = testUuid(921);
const std::string kRun = testUuid(922);
const std::string kConsumer = testUuid(923);
const std::string kServerRun = testUuid(924);

// Every step of the pass's routine work and refresh passes writes its name, in order.
class RoutinePassTest : public SyncControlsTest {
protected:
    void SetUp() override {
        SyncControlsTest::SetUp();
        const auto step = [this](std::string name) -> MainSyncControls::Pass {
            // The inner lambda is a coroutine that reads `name` from its closure, so the closure
            // stored in `links_` or `routine_` must outlive the task it returns.
            return [this, name]() -> QCoro::Task<void> {
                steps_.push_back(name);
                co_return;
            };
        };
        links_.medicalPass = [this] { steps_.push_back("medical"); };
        links_.callCenterPass = step("call centre");
        links_.displayRefresh = step("display");
        links_.creditRefresh = step("credit");
        links_.loyaltyRefresh = step("loyalty");
        routine_.refreshRequiredWork = step("required work");
        routine_.reconcilePayments = [this]() -> QCoro::Task<bool> {
            steps_.push_back("payments");
            co_return false;
        };
        // A pass calls this twice, first to prepare and then to apply. It can answer true only on
        // the apply call, and that answer makes the pass sync again.
        routine_.reconcileWaste = [this](bool prepareOnly) -> QCoro::Task<bool> {
            steps_.push_back(prepareOnly ? "prepare waste" : "apply waste");
            co_return !prepareOnly && wasteMet_;
        };
        routine_.synchronize = [this]() -> QCoro::Task<RoutineReport> {
            steps_.push_back("routine sync");
            RoutineReport report;
            // The failure travels inside the report and is not thrown here, so the pass itself has
            // to look at it and stop.
            if (syncFailure_) report.failure = std::make_exception_ptr(StateError("Upload refused"));
            co_return report;
        };
    }

    // A run the service started for its own reason, as it reports it active.
    void serverStarted(FullSyncReason reason = FullSyncReason::server) {
        const Json made = service_->made(FullSyncContext(scope(), session(), kServerRun, reason));
        // The run is entered both where it can be read by id and as the active one, so a pass can
        // discover it and then follow it.
        service_->runs[kServerRun] = made;
        activeRun_ = made;
    }

    std::vector<std::string> steps_;
    bool wasteMet_ = false;
    bool syncFailure_ = false;
};

TEST_F(RoutinePassTest, AReleasedMainSessionDoesNothingAtAll) {
    // Even the medical step, which the other passes here run first, is left out.
    snapshot_.released = true;
    EXPECT_EQ(refusalOfPass(), "accepted");
    EXPECT_TRUE(steps_.empty());
    EXPECT_TRUE(cloudRequests().empty());
}

TEST_F(RoutinePassTest, WithNoFullSyncDueTheRoutineWorkRunsInItsOrderAndSyncsAgainAfterWaste) {
    EXPECT_EQ(refusalOfPass(), "accepted");
    const std::vector<std::string> plain{"medical",      "required work", "payments", "prepare waste",
                                         "routine sync", "apply waste",   "call centre", "display",
                                         "credit",       "loyalty"};
    EXPECT_EQ(steps_, plain);

    steps_.clear();
    // Applied waste adds a second "routine sync" and a second "required work" before the
    // refreshes, making twelve steps where the plain pass has ten.
    wasteMet_ = true;
    EXPECT_EQ(refusalOfPass(), "accepted");
    const std::vector<std::string> afterWaste{"medical",      "required work", "payments",      "prepare waste",
                                              "routine sync", "apply waste",   "routine sync",  "required work",
                                              "call centre",  "display",       "credit",        "loyalty"};
    EXPECT_EQ(steps_, afterWaste);
    // Neither pass asked the full-sync service for anything, since no run was due.
    EXPECT_TRUE(service_->calls.empty());
}

TEST_F(RoutinePassTest, AFailedRoutineSyncEndsThePassBeforeTheRefreshPasses) {
    syncFailure_ = true;
    EXPECT_EQ(refusalOfPass(), "StateError: Upload refused");
    // The reported failure ends the pass before "apply waste", so waste is not applied on top of a
    // sync that did not succeed.
    EXPECT_EQ(steps_, (std::vector<std::string>{"medical", "required work", "payments", "prepare waste",
                                                "routine sync"}));
}

TEST_F(RoutinePassTest, ARunTheServiceStartedIsBegunForThisSessionAndResumedInsteadOfRoutineWork) {
    serverStarted();
    EXPECT_EQ(refusalOfPass(), "accepted");
    EXPECT_EQ(stageOf(kServerRun), "SUCCEEDED");
    EXPECT_EQ(occurrences(service_->calls, "complete " + kServerRun), 1);
    // The service made this run, so the Main completes it without requesting it.
    EXPECT_EQ(occurrences(service_->calls, "request " + kServerRun), 0);
    EXPECT_EQ(gates(), "");
    EXPECT_EQ(steps_, std::vector<std::string>{"medical"});
}

TEST_F(RoutinePassTest, TwoPassesFollowingOneRunShareOneResume) {
    serverStarted();
    QPromise<void> drainMayGo;
    drainMayGo.start();
    QFuture<void> mayGo = drainMayGo.future();
    // Blocks the resume inside its drain, so the second pass arrives while the first is still at
    // work.
    work_.beforeDrain = [mayGo]() -> QCoro::Task<void> { co_await QFuture<void>(mayGo); };
    // Two separate controls objects are used, so the sharing shown here does not depend on both
    // passes going through one object.
    auto first = controls();
    auto second = controls();
    QCoro::Task<void> firstPass = first->routinePass();
    ASSERT_TRUE(waitUntil([this] { return work_.drains == 1; }));

    const std::string observed = "SELECT count(*) FROM local_full_sync_history WHERE run_id='" + kServerRun + "'";
    // The first pass has already written history for this run, so the second is recognised by one
    // row more than that, not by a fixed number.
    const std::int64_t before = count(observed);
    QCoro::Task<void> secondPass = second->routinePass();
    // The second pass took in the active run; its resume is the next step it takes.
    ASSERT_TRUE(waitUntil([&] { return count(observed) == before + 1; }));
    drainMayGo.finish();
    runTask(std::move(firstPass));
    runTask(std::move(secondPass));

    // One read and one completion for two passes: had the second resumed the run itself, each
    // would appear twice.
    EXPECT_EQ(occurrences(service_->calls, "get " + kServerRun), 1);
    EXPECT_EQ(occurrences(service_->calls, "complete " + kServerRun), 1);
    EXPECT_EQ(stageOf(kServerRun), "SUCCEEDED");
}

TEST_F(RoutinePassTest, AGateHeldByARunNeverAnsweredSendsTheSameRunRequestAgain) {
    // Begins the run in storage alone, which takes the FULL_SYNC gate without a request to the
    // service. The pass must ask with the same run id, or the gate would stay with a run nobody
    // finishes.
    runTask(FullSyncStore(*storage_).begin(FullSyncContext(scope(), session(), kRun, FullSyncReason::user)));
    EXPECT_EQ(refusalOfPass(), "accepted");
    EXPECT_EQ(service_->calls.front(), "request " + kRun);
    EXPECT_EQ(stageOf(kRun), "SUCCEEDED");
    EXPECT_EQ(steps_, std::vector<std::string>{"medical"});
}

TEST_F(RoutinePassTest, AGateHeldByARunOfAnEarlierSessionStopsThePass) {
    // The run was begun under another session id, so this session may not carry it on. The gate
    // stays with that run and nothing is sent.
    runTask(FullSyncStore(*storage_).begin(FullSyncContext(scope(), testUuid(999), kRun, FullSyncReason::user)));
    EXPECT_EQ(refusalOfPass(), "StateError: Held run belongs to another session");
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    EXPECT_TRUE(service_->calls.empty());
}

TEST_F(RoutinePassTest, APendingCountControlWithItsProofStartsTheCountAndNothingElse) {
    // Ids are handed out in this order: the run first, then the consumer that will own the Count.
    ids_ = {kRun, kConsumer};
    // The run completes, but starting the Count answers 503. That leaves a good proof that is not
    // yet spent, the CONSUMING stage.
    countStartStatus_ = 503;
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::count, kRequest, "INITIAL"), "ProblemFailure: HTTP 503: Refused");
    EXPECT_EQ(stageOf(kRun), "CONSUMING");

    countStartStatus_ = 201;
    // An active server run is put in the way to show that the pending control comes first.
    serverStarted();
    steps_.clear();
    const std::size_t sent = service_->calls.size();
    EXPECT_EQ(refusalOfPass(), "accepted");
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    EXPECT_EQ(gates(), "COUNT=" + kConsumer + ",DAY=" + kConsumer);
    // The spent proof is read once more; neither the server's active run nor routine work is looked at.
    EXPECT_EQ(service_->calls.size(), sent + 1);
    EXPECT_EQ(service_->calls.back(), "get " + kRun);
    // Not asking for the active run at all is what shows the pass stopped after the pending
    // control.
    for (const std::string& request : cloudRequests()) EXPECT_EQ(request.find("full-sync/active"), std::string::npos);
    EXPECT_EQ(steps_, std::vector<std::string>{"medical"});
}

}  // namespace
}  // namespace tovera::test
