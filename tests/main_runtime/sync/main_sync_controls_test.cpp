/*
 * Checks how a requested full sync becomes a durable control, a run at the service and, for some
 * reasons, a proof spent on a business step. A request passes its preconditions, records its
 * control under session and request id, and takes the FULL_SYNC gate for its run. A USER run ends
 * as SUCCEEDED, while Count, new-day, logout and bootstrap runs go on to CONSUMED once their step
 * is done. Much of the code interrupts that path and checks who may carry it on. Stages, gates and
 * control rows are read back from storage after each step.
 */
#include "main_runtime/sync/main_sync_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/sync_controls_fixture.h"
#include "main_runtime/write/business_gates.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

const std::string kRequest = testUuid(901);
const std::string kRun = testUuid(902);
const std::string kConsumer = testUuid(903);
const std::string kOtherRequest = testUuid(904);

class MainSyncControlsTest : public SyncControlsTest {
protected:
    // Takes a business gate directly in a storage transaction, so a test can start from a held
    // gate without running the flow that would normally take it.
    void hold(const std::string& gate, const std::string& owner) {
        inJob([=](StorageTransaction& transaction) { holdGate(transaction.connection(), gate, owner); });
    }
    // A COUNT request whose run the service could not be asked for: its control stays pending.
    void pendingCount() {
        // The first id becomes the run and the second the consumer. The refusal is cleared at the
        // end, so the next request for the same run is accepted; the control, the run and its gate
        // stay behind.
        ids_ = {kRun, kConsumer};
        service_->refusal = ProblemDetails::fromJson(503, Json{{"detail", "Down"}});
        EXPECT_EQ(refusalOfSynchronize(FullSyncReason::count, kRequest, "INITIAL"), "ProblemFailure: HTTP 503: Down");
        service_->refusal.reset();
    }
};

// ---- Preconditions ----

struct RequestCase {
    std::string name;
    // Runs after the shared state has been cleared and just before the request.
    std::function<void()> arrange;
    FullSyncReason reason;
    std::string requestId;
    std::optional<std::string> countType;
    // The refusal as "type: message", so a case fixes both which error is raised and its text.
    std::string expected;
};

TEST_F(MainSyncControlsTest, ARequestThatFailsItsPreconditionsRecordsNothingAndAsksTheServiceNothing) {
    const auto nothing = [] {};
    // A recorded shift change that is still to be closed. It holds up both a new day and a Count.
    const auto shiftToClose = [this] {
        exec("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('CLOSE_SHIFT_REQUIRED',"
             "'{\"business_date\":\"2025-03-01\",\"from\":\"a\",\"to\":\"b\"}')");
    };
    const auto unverified = [this] { snapshot_.bootstrapReady = false; };
    const std::vector<RequestCase> cases{
        {"server", nothing, FullSyncReason::server, kRequest, std::nullopt,
         "UnsupportedError: Count/day proof consumers require their owner"},
        {"call centre", nothing, FullSyncReason::callCenter, kRequest, std::nullopt,
         "UnsupportedError: Count/day proof consumers require their owner"},
        {"released", [this] { snapshot_.released = true; }, FullSyncReason::user, kRequest, std::nullopt,
         "StateError: Main session already released"},
        {"no Count type", nothing, FullSyncReason::count, kRequest, std::nullopt,
         "FormatException: Count type must be explicit"},
        {"cycle Count", nothing, FullSyncReason::count, kRequest, "CYCLE", "FormatException: Invalid Count type/scope"},
        {"Count type on USER", nothing, FullSyncReason::user, kRequest, "FULL",
         "FormatException: Count parameters belong to COUNT"},
        {"request id", nothing, FullSyncReason::user, "request-1", std::nullopt, "FormatException: Expected UUID id"},
        {"shift before day", shiftToClose, FullSyncReason::newDay, kRequest, std::nullopt,
         "ShiftCloseRequired: Close the last shift to start the new day"},
        {"shift before Count", shiftToClose, FullSyncReason::count, kRequest, "INITIAL",
         "ShiftCloseRequired: Close the last shift to start the new day"},
        {"unverified day", unverified, FullSyncReason::newDay, kRequest, std::nullopt,
         "StateError: Verified Main bootstrap required before opening a day"},
        {"no Count evidence", nothing, FullSyncReason::newDay, kRequest, std::nullopt,
         "DayCountRequired: NEW_DAY requires completed branch Main Count evidence"},
        {"first Count awaits owner",
         [this] {
             // The held gate and the PENDING_REVIEW document together turn the refusal from
             // missing Count evidence into waiting for the owner. The same gate without the
             // document is the "Count in progress" case below.
             hold("COUNT", kConsumer);
             Json count = countAnswer(kConsumer, "INITIAL");
             count["status"] = "PENDING_REVIEW";
             putDocument("STOCK_COUNT", kConsumer, count);
         },
         FullSyncReason::newDay, kRequest, std::nullopt,
         "FirstCountAwaitsOwner: NEW_DAY waits for the owner to decide the first Count"},
        {"unverified Count", unverified, FullSyncReason::count, kRequest, "INITIAL",
         "StateError: Verified Main bootstrap required before Count"},
        {"Count in progress", [this] { hold("COUNT", kConsumer); }, FullSyncReason::count, kRequest, "INITIAL",
         "BranchBusinessBlocked: BranchBusinessBlocked"},
        {"no day for a full Count", nothing, FullSyncReason::count, kRequest, "FULL",
         "StateError: Operational Count requires a recorded business day"},
        {"undecided order",
         [this] { links_.undecidedCallCenterOrder = []() -> QCoro::Task<bool> { co_return true; }; },
         FullSyncReason::logout, kRequest, std::nullopt,
         "StateError: Undecided Call Center order blocks Count/new-day/logout; recover its original decision"},
    };
    for (const RequestCase& refused : cases) {
        // Each case starts from a verified, unreleased Main with empty tables. Without the reset
        // an earlier arrangement would decide later cases: the shift row, for one, would refuse
        // each new day and Count after it.
        snapshot_ = MainRuntimeSnapshot{};
        snapshot_.bootstrapReady = true;
        links_.undecidedCallCenterOrder = nullptr;
        exec("DELETE FROM local_runtime_state");
        exec("DELETE FROM local_documents");
        exec("DELETE FROM local_business_gates");
        refused.arrange();
        EXPECT_EQ(refusalOfSynchronize(refused.reason, refused.requestId, refused.countType), refused.expected)
            << refused.name;
        // The text of this error does not say what blocks, so the request is made again to read
        // its blocker. Repeating it is possible because a refused precondition leaves nothing
        // behind.
        if (refused.expected.starts_with("BranchBusinessBlocked")) {
            EXPECT_EQ(blockerOf([&] { synchronize(refused.reason, refused.requestId, refused.countType); }),
                      BusinessBlocker::count)
                << refused.name;
        }
        // Refusal comes before the control is written and before the service is called, so there
        // is nothing to resume or undo.
        EXPECT_EQ(controlRows(), 0) << refused.name;
        EXPECT_TRUE(service_->calls.empty()) << refused.name;
    }
}

TEST_F(MainSyncControlsTest, TheCallCentrePassRunsBeforeItsOrdersAreAskedAfter) {
    std::vector<std::string> steps;
    // The pass can settle orders that were still open, so asking for undecided ones before it
    // would refuse requests needlessly. The recorded steps fix that order.
    links_.callCenterPass = [&steps]() -> QCoro::Task<void> {
        steps.push_back("pass");
        co_return;
    };
    links_.undecidedCallCenterOrder = [&steps]() -> QCoro::Task<bool> {
        steps.push_back("undecided");
        co_return false;
    };
    // Captured by reference, so the same link answers differently once the flag is turned off
    // below.
    bool unresolved = true;
    links_.unresolvedPaidReturn = [&unresolved]() -> QCoro::Task<bool> { co_return unresolved; };
    ids_ = {kRun, kConsumer};
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::logout, kRequest),
              "UnresolvedPaidReturn: Unresolved paid return blocks Count/new-day/logout; recover original outcome");
    EXPECT_EQ(steps, (std::vector<std::string>{"pass", "undecided"}));
    // The paid return is found before the run is requested, which is why the control can be
    // dropped.
    EXPECT_TRUE(service_->calls.empty());
    // Refused before its run began, the control is set aside and holds nothing back.
    EXPECT_EQ(controlRows(), 0);
    EXPECT_FALSE(pending());
    unresolved = false;
    ids_ = {testUuid(905), testUuid(906)};
    synchronize(FullSyncReason::user, kOtherRequest);
    // The first request the service sees is the user's run 905, so the refused logout's run was
    // not sent first.
    EXPECT_EQ(service_->calls.front(), "request " + testUuid(905));
}

TEST_F(MainSyncControlsTest, APaidReturnLeftOpenAfterARunBeganKeepsItsControl) {
    ids_ = {kRun, kConsumer};
    // With the service down, the run has begun locally and may exist there, so from here on its
    // control can no longer be dropped.
    service_->refusal = ProblemDetails::fromJson(503, Json{{"detail", "Down"}});
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::logout, kRequest), "ProblemFailure: HTTP 503: Down");
    links_.unresolvedPaidReturn = []() -> QCoro::Task<bool> { co_return true; };
    // The first 21 characters are the 20-letter error name and its colon; the message is left out
    // of the comparison.
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::logout, kRequest).substr(0, 21), "UnresolvedPaidReturn:");
    EXPECT_EQ(controlRows(), 1);
    // The gate still names the same run, so a later attempt continues that run and does not begin
    // another.
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
}

// ---- The durable control ----

TEST_F(MainSyncControlsTest, AUserRequestRunsItsControlOnceAndTheSameRequestAgainSendsNothing) {
    ids_ = {kRun, kConsumer};
    synchronize(FullSyncReason::user, kRequest);
    // The control's first id is the run id sent to the service; its second is kept as the consumer
    // even for USER, which spends no proof.
    EXPECT_EQ(service_->calls.front(), "request " + kRun);
    EXPECT_EQ(occurrences(service_->calls, "complete " + kRun), 1);
    EXPECT_EQ(stageOf(kRun), "SUCCEEDED");
    EXPECT_EQ(gates(), "");
    // The control is found by session and request id together, so the same request in another
    // session would be a different control.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_CONTROL/" + session() + "/" +
                     kRequest + "'"),
              "{\"reason\":\"USER\",\"run_id\":\"" + kRun + "\",\"consumer_id\":\"" + kConsumer + "\"}");
    EXPECT_FALSE(pending());

    const std::size_t sent = service_->calls.size();
    // The finished control is found under the same key, so the repeat returns without a call to
    // the service or a second row.
    synchronize(FullSyncReason::user, kRequest);
    EXPECT_EQ(service_->calls.size(), sent);
    EXPECT_EQ(controlRows(), 1);
}

TEST_F(MainSyncControlsTest, AControlWhoseRunWasNeverAnsweredIsResumedByTheRoutinePassOfANewRuntime) {
    pendingCount();
    // A 503 does not tell whether the service made the run, so the stage stays unknown and the
    // gate stays held.
    EXPECT_EQ(stageOf(kRun), "REQUEST_UNKNOWN");
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->runId(), kRun);
    EXPECT_EQ(pending()->stockIds(), std::vector<std::string>{});

    EXPECT_EQ(refusalOfPass(), "accepted");
    // The same run was asked for again, and its proof started the Count.
    EXPECT_EQ(occurrences(service_->calls, "request " + kRun), 2);
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    // Spending the proof swaps the gates: FULL_SYNC, owned by the run, goes, and COUNT and DAY are
    // taken in the consumer's name.
    EXPECT_EQ(gates(), "COUNT=" + kConsumer + ",DAY=" + kConsumer);
    EXPECT_TRUE(scalar("SELECT raw_json FROM local_documents WHERE kind='STOCK_COUNT' AND id='" + kConsumer + "'"));
    EXPECT_FALSE(pending());
}

TEST_F(MainSyncControlsTest, APendingCountBlocksOtherReasonsButAUserRequestFinishesItFirst) {
    pendingCount();
    // A bootstrap may not pass a pending Count, and the blocker names the Count and not the full
    // sync that currently holds the gate.
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::bootstrap, kOtherRequest),
              "BranchBusinessBlocked: BranchBusinessBlocked");
    EXPECT_EQ(blockerOf([&] { synchronize(FullSyncReason::bootstrap, kOtherRequest); }), BusinessBlocker::count)
        << "the pending control's Count holds it up";
    // Another Count under a new request id is a conflict of intent, not a wait: the pending
    // control already fixes which Count is to start.
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::count, kOtherRequest, "FULL"),
              "RequestIntentConflict: RequestIntentConflict");

    // The user request carries the held Count on first. Its run succeeds, but starting the Count
    // is refused with 409, so the request ends as unfinished with the proof still at CONSUMING.
    countStartStatus_ = 409;
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::user, kOtherRequest),
              "TransitionUnfinished: TransitionUnfinished");
    EXPECT_EQ(stageOf(kRun), "CONSUMING");

    // Now the Count can start. The same user request first spends the held proof and then makes
    // its own run under the new ids, which leaves two controls.
    countStartStatus_ = 201;
    const std::string userRun = testUuid(905);
    ids_ = {userRun, testUuid(906)};
    synchronize(FullSyncReason::user, kOtherRequest);
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    EXPECT_EQ(stageOf(userRun), "SUCCEEDED");
    EXPECT_EQ(controlRows(), 2);
}

// A logout whose run the service could not be asked for holds the branch; a
// Full Sync pressed then goes on with that run and ends the session as asked,
// rather than being told another Full Sync runs.
TEST_F(MainSyncControlsTest, AUserRequestOverAPendingLogoutGoesOnWithTheLogoutsRun) {
    ids_ = {kRun, kConsumer};
    service_->refusal = ProblemDetails::fromJson(503, Json{{"detail", "Down"}});
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::logout, kRequest), "ProblemFailure: HTTP 503: Down");
    // The user request fails with the logout's 503 because it asks for the logout's run and makes
    // none of its own.
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::user, kOtherRequest), "ProblemFailure: HTTP 503: Down")
        << "the held logout's run is the one asked for again";
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    service_->refusal.reset();

    synchronize(FullSyncReason::user, kOtherRequest);
    // Three requests for one run: the logout's, the user's first try while the service was down,
    // and this one.
    EXPECT_EQ(occurrences(service_->calls, "request " + kRun), 3);
    // CONSUMED and not SUCCEEDED, because the run still belongs to the logout and its proof is
    // spent on ending the session.
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    EXPECT_EQ(gates(), "");
    EXPECT_TRUE(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_SESSION'"));
    EXPECT_EQ(controlRows(), 1) << "the Full Sync asked for was the logout's";
    EXPECT_FALSE(pending());
}

// A Full Sync whose run the service could not be asked for holds the branch,
// though nothing runs: a logout pressed then is told that Full Sync must be
// pressed to finish it, and goes through once it is.
TEST_F(MainSyncControlsTest, ALogoutOverAnUnfinishedFullSyncNamesItAndGoesThroughOnceItIsFinished) {
    ids_ = {kRun, kConsumer};
    service_->refusal = ProblemDetails::fromJson(503, Json{{"detail", "Down"}});
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::user, kRequest), "ProblemFailure: HTTP 503: Down");
    service_->refusal.reset();
    const std::size_t asked = service_->calls.size();

    // The blocker is `heldFullSync`, which sets a full sync waiting to be finished apart from
    // other kinds of blockage.
    EXPECT_EQ(blockerOf([&] { synchronize(FullSyncReason::logout, testUuid(907)); }), BusinessBlocker::heldFullSync);
    EXPECT_EQ(service_->calls.size(), asked);
    // The refused logout wrote no control, so the single row is that of the unfinished full sync.
    EXPECT_EQ(controlRows(), 1);

    // A different request id still finishes the held run, so no new ids are needed until the
    // logout makes its own run.
    synchronize(FullSyncReason::user, kOtherRequest);
    EXPECT_EQ(stageOf(kRun), "SUCCEEDED");
    const std::string logoutRun = testUuid(905);
    ids_ = {logoutRun, testUuid(906)};
    synchronize(FullSyncReason::logout, testUuid(907));
    EXPECT_EQ(stageOf(logoutRun), "CONSUMED");
    EXPECT_TRUE(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_SESSION'"));
}

TEST_F(MainSyncControlsTest, AMalformedControlStopsTheReadWithItsText) {
    // Each row repairs the fault of the row before, so the expected errors also fix the order of
    // the checks: object, run id, consumer id, reason present, reason known. SERVER is a known
    // reason, but one that a recorded control may not carry.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"[]", "FormatException: Expected direct Full Sync object"},
        {"{\"run_id\":\"x\"}", "FormatException: Expected UUID run_id"},
        {"{\"run_id\":\"" + kRun + "\",\"consumer_id\":\"x\"}", "FormatException: Expected UUID consumer_id"},
        {"{\"run_id\":\"" + kRun + "\",\"consumer_id\":\"" + kConsumer + "\"}", "FormatException: Expected string reason"},
        {"{\"run_id\":\"" + kRun + "\",\"consumer_id\":\"" + kConsumer + "\",\"reason\":\"LATER\"}",
         "FormatException: Unknown Full Sync reason"},
        {"{\"run_id\":\"" + kRun + "\",\"consumer_id\":\"" + kConsumer + "\",\"reason\":\"SERVER\"}",
         "RequestIntentConflict: RequestIntentConflict"},
    };
    for (const auto& [raw, expected] : rows) {
        exec("DELETE FROM local_runtime_state");
        inJob([&](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?)")
                .bindText(1, MainSyncControl::key(session(), kRequest))
                .bindText(2, raw)
                .run();
        });
        EXPECT_EQ(refusalOf([&] { pending(); }), expected) << raw;
    }
}

// ---- Runs the service refused ----

struct RefusalCase {
    FullSyncReason reason;
    int status;
    // True when the control and its gate are expected to go; otherwise both stay for a later try.
    bool setAside;
};

TEST_F(MainSyncControlsTest, ARunRequestTheServiceRefusedAndNeverMadeIsSetAsideAndTheFailureStillReported) {
    // Just the Count refused with 422 is set aside. A 429 or 401 refuses the moment or the caller
    // and not the run, so trying again can still work, and a bootstrap keeps its control even on
    // 422.
    const std::vector<RefusalCase> cases{{FullSyncReason::count, 422, true},
                                         {FullSyncReason::count, 429, false},
                                         {FullSyncReason::count, 401, false},
                                         {FullSyncReason::bootstrap, 422, false}};
    // Each case draws three ids: the run, the consumer and the request. The first case therefore
    // has run 950, consumer 951 and request 952, and the second starts at 953.
    std::int64_t id = 950;
    for (const RefusalCase& refusal : cases) {
        const std::string name = std::to_string(refusal.status) + " " +
                                 std::string(fullSyncReasonText(refusal.reason));
        exec("DELETE FROM local_runtime_state");
        exec("DELETE FROM local_business_gates");
        const std::string run = testUuid(id++);
        ids_ = {run, testUuid(id++)};
        // Reading the run back answers 404, which proves that the service did not make it. Without
        // that proof the control may not be dropped.
        runReadStatus_ = 404;
        service_->refusal = ProblemDetails::fromJson(refusal.status, Json{{"detail", "No"}});
        const std::optional<std::string> type =
            refusal.reason == FullSyncReason::count ? std::optional<std::string>("INITIAL") : std::nullopt;
        EXPECT_EQ(refusalOfSynchronize(refusal.reason, testUuid(id++), type), "ProblemFailure: HTTP " + std::to_string(refusal.status) + ": No")
            << name;
        // The failure is reported either way; what differs is whether the branch is free again.
        // Set aside, the run is SUPERSEDED and its gate gone; kept, it stays REQUEST_UNKNOWN and
        // holds FULL_SYNC.
        EXPECT_EQ(controlRows(), refusal.setAside ? 0 : 1) << name;
        EXPECT_EQ(gates(), refusal.setAside ? "" : "FULL_SYNC=" + run) << name;
        EXPECT_EQ(stageOf(run), refusal.setAside ? "SUPERSEDED" : "REQUEST_UNKNOWN") << name;
    }
    // The set-aside check reads the run only for a refusal of the request itself.
    EXPECT_EQ(cloudRequests(), std::vector<std::string>{"GET /api/v1/sync/full-sync/runs/" + testUuid(950)});
}

TEST_F(MainSyncControlsTest, ARefusedRunTheServiceDidMakeKeepsItsControl) {
    ids_ = {kRun, kConsumer};
    service_->refusal = ProblemDetails::fromJson(422, Json{{"detail", "No"}});
    // The service refuses the request and yet knows the run. Dropping the control would then leave
    // a real run at the service with nobody to finish it.
    service_->runs[kRun] = service_->made(FullSyncContext(scope(), session(), kRun, FullSyncReason::user));
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::user, kRequest), "ProblemFailure: HTTP 422: No");
    EXPECT_EQ(controlRows(), 1);
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
}

// ---- Held proofs ----

TEST_F(MainSyncControlsTest, AHeldCountProofTheServiceNoLongerAcceptsIsRefreshedAndSpentOnItsSuccessor) {
    ids_ = {kRun, kConsumer};
    // The run succeeds, but the Count start refuses its proof, so the control is left holding a
    // proof that has to be replaced.
    countStartStatus_ = 409;
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::count, kRequest, "INITIAL"), "ProblemFailure: HTTP 409: Refused");
    EXPECT_EQ(stageOf(kRun), "CONSUMING");

    countStartStatus_ = 201;
    const std::string refreshRequest = testUuid(907);
    const std::string successor = testUuid(908);
    // The refresh draws the id of its own request first and the successor run's id second.
    ids_ = {refreshRequest, successor};
    auto made = controls();
    runTask(made->refreshHeldControl());
    EXPECT_EQ(stageOf(kRun), "SUPERSEDED");
    EXPECT_EQ(stageOf(successor), "CONSUMED");
    EXPECT_EQ(occurrences(service_->calls, "complete " + successor), 1);
    // The successor's proof is spent under its own action, for the same consumer.
    EXPECT_EQ(scalar("SELECT raw_request FROM local_full_sync_actions WHERE request_id='" + kConsumer + "/" +
                     successor + "'"),
              "{\"sync_run_id\":\"" + successor + "\",\"request_id\":\"" + kConsumer + "\"}");
    // The consumer id survives the change of run, so the Count starts under the identity it was
    // first asked for.
    EXPECT_EQ(gates(), "COUNT=" + kConsumer + ",DAY=" + kConsumer);
    EXPECT_FALSE(pending());
}

TEST_F(MainSyncControlsTest, ARefreshNeedsAPendingHeldCountOrDayControlWithASuccessfulProof) {
    // Three refusals in turn: nothing is pending, then a Count is pending but its run has no
    // successful proof, then the pending control is a USER one, which spends no proof.
    EXPECT_EQ(refusalOf([&] { runTask(controls()->refreshHeldControl()); }),
              "StateError: Held business control required");
    pendingCount();
    EXPECT_EQ(refusalOf([&] { runTask(controls()->refreshHeldControl()); }),
              "StateError: Successful held proof required for refresh");
    // Clears the pending Count and its gate, which would otherwise be taken up in place of the
    // USER request below.
    exec("DELETE FROM local_runtime_state");
    exec("DELETE FROM local_business_gates");
    ids_ = {testUuid(910), testUuid(911)};
    service_->refusal = ProblemDetails::fromJson(503, Json{{"detail", "Down"}});
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::user, kOtherRequest), "ProblemFailure: HTTP 503: Down");
    EXPECT_EQ(refusalOf([&] { runTask(controls()->refreshHeldControl()); }),
              "UnsupportedError: This held refresh owner supports Count and new-day controls");
}

// The service took a logout's completion whose answer was lost, and the Main's
// state no longer bears that completion out (another checkpoint is current):
// the service's success is kept as unproven rather than refused at each read,
// and taken up as a held proof is, by a successor that proves the Main afresh.
TEST_F(MainSyncControlsTest, AHeldSuccessTheMainCannotProveIsTakenUpByASuccessor) {
    ids_ = {kRun, kConsumer};
    // The service records the completion but its answer is lost, so the Main has to learn of the
    // success later.
    service_->loseNextCompletion = true;
    EXPECT_NE(refusalOfSynchronize(FullSyncReason::logout, kRequest), "accepted");
    EXPECT_EQ(stageOf(kRun), "BLOCKED");
    // Replaces the checkpoint that the lost completion was based on, so the Main's current state
    // no longer matches what the service accepted.
    installCheckpoint(testUuid(960), WireJson::javascript(sealedManifest(scope(), testUuid(960), kRun, session(), 0, "0")));

    const std::string refreshRequest = testUuid(961);
    const std::string successor = testUuid(962);
    ids_ = {refreshRequest, successor};
    // The original request id is used again, so this resumes the stored control and no second
    // logout begins.
    synchronize(FullSyncReason::logout, kRequest);
    EXPECT_EQ(stageOf(kRun), "SUPERSEDED");
    EXPECT_EQ(stageOf(successor), "CONSUMED");
    EXPECT_EQ(occurrences(service_->calls, "refresh " + kRun), 1);
    EXPECT_EQ(occurrences(service_->calls, "complete " + successor), 1);
    // The session transition records the successor's run, not the first one, because the successor
    // is the run whose proof was spent.
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.sync_result.run_id') FROM local_runtime_state WHERE "
                     "state_key='MAIN_SESSION'"),
              successor);
    EXPECT_EQ(gates(), "");
    EXPECT_FALSE(pending());
}

// The same for a Full Sync the service holds no gate for: the request is run
// again under a new run, and the unproven one is set aside.
TEST_F(MainSyncControlsTest, AnUnheldSuccessTheMainCannotProveIsRunAgainUnderANewRun) {
    ids_ = {kRun, kConsumer};
    service_->loseNextCompletion = true;
    EXPECT_NE(refusalOfSynchronize(FullSyncReason::user, kRequest), "accepted");
    installCheckpoint(testUuid(960), WireJson::javascript(sealedManifest(scope(), testUuid(960), kRun, session(), 0, "0")));

    const std::string fresh = testUuid(963);
    // A fresh run and consumer id, without the refresh request id that the held logout above
    // needed.
    ids_ = {fresh, testUuid(964)};
    synchronize(FullSyncReason::user, kRequest);
    EXPECT_EQ(stageOf(kRun), "SUPERSEDED");
    EXPECT_EQ(stageOf(fresh), "SUCCEEDED");
    // The control keeps its key and now names the new run, so the request still has a single row.
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.run_id') FROM local_runtime_state WHERE state_key='" +
                     MainSyncControl::key(session(), kRequest) + "'"),
              fresh);
    EXPECT_EQ(controlRows(), 1);
    EXPECT_EQ(gates(), "");
    EXPECT_FALSE(pending());
}

TEST_F(MainSyncControlsTest, ASessionProofIsSpentOnTheMainSessionTransitionThenTheLanSessionsEnd) {
    for (const FullSyncReason reason : {FullSyncReason::logout, FullSyncReason::bootstrap}) {
        const std::string name(fullSyncReasonText(reason));
        std::vector<std::string> after;
        links_.revokeLanSessions = [&after] { after.push_back("revoke LAN"); };
        links_.medicalAfterSetup = [&after] { after.push_back("medical after setup"); };
        // Removes the MAIN_SESSION row of the previous round, so the value read below was written
        // by this one.
        exec("DELETE FROM local_runtime_state");
        const std::string run = testUuid(reason == FullSyncReason::logout ? 940 : 942);
        ids_ = {run, testUuid(reason == FullSyncReason::logout ? 941 : 943)};
        synchronize(reason, testUuid(reason == FullSyncReason::logout ? 944 : 945));
        EXPECT_EQ(stageOf(run), "CONSUMED") << name;
        EXPECT_EQ(gates(), "") << name;
        const std::optional<std::string> session = scalar(
            "SELECT json_extract(raw_json,'$.session_id') FROM local_runtime_state WHERE state_key='MAIN_SESSION'");
        // The transition must name the session that is signed in, whether it was ended or set up.
        EXPECT_EQ(session, login_.session().id()) << name;
        // Both transitions end the LAN sessions, and bootstrap then runs the medical setup step.
        // The list checks the order too.
        const std::vector<std::string> expected =
            reason == FullSyncReason::bootstrap ? std::vector<std::string>{"revoke LAN", "medical after setup"}
                                                : std::vector<std::string>{"revoke LAN"};
        EXPECT_EQ(after, expected) << name;
    }
}

// ---- The day opening ----

const std::string kCount = testUuid(930);
const std::string kDayControl = testUuid(931);
const std::string kOpening = testUuid(932);

class DayOpeningTest : public MainSyncControlsTest {
protected:
    // Builds the day control as the service sends it, with the branch's own ids filled in, so
    // tests vary just the fields that change when a day opens.
    Json dayControl(const std::string& state, const std::string& date, const Json& activeCount, const Json& opening,
                    const Json& openedAt, const std::string& rowVersion) const {
        return Json{{"id", kDayControl},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"branch_id", scope().branchId()},
                    {"state", state},
                    {"current_business_date", date},
                    {"active_stock_count_id", activeCount},
                    {"business_day_opening_id", opening},
                    {"opened_at", openedAt},
                    {"row_version", rowVersion},
                    {"count_workflow_version", 2}};
    }
    // The day after the stored one: the date moves from 2025-03-01 to 2025-03-02, the row version
    // from 3 to 4, and the active Count is gone.
    Json opened() const { return dayControl("OPEN", "2025-03-02", nullptr, kOpening, "2025-03-02T06:00:00Z", "4"); }
    // The other answer to an open-day request: the day stays closed because the named Count is not
    // settled yet.
    static Json settlementPending() { return Json{{"state", "PENDING_SETTLEMENT"}, {"count_id", kCount}}; }

    // A day closed behind a confirmed and acknowledged Count: a new day may be asked for.
    void SetUp() override {
        MainSyncControlsTest::SetUp();
        putDocument("BRANCH_DAY_CONTROL", scope().branchId(),
                    dayControl("CLOSED_PENDING_NEXT_DAY", "2025-03-01", kCount, nullptr, nullptr, "3"));
        // Both the CONFIRMED status and the acknowledgement are set, so the Count can serve as the
        // evidence without which a NEW_DAY request is refused.
        Json count = countAnswer(kCount, "FULL");
        count["status"] = "CONFIRMED";
        count["terminal_acknowledged_at"] = "2025-03-01T20:00:00Z";
        putDocument("STOCK_COUNT", kCount, count);
        ids_ = {kRun, kConsumer};
    }

    std::vector<Json> openDayBodies() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            // Bodies come back in the order they were sent, so a test can tell the first attempt
            // from the one after a refresh.
            if (request.target.ends_with("/open-day")) bodies.push_back(parseJsonText(request.body));
        }
        return bodies;
    }
};

TEST_F(DayOpeningTest, ADayWaitingForSettlementRefreshesItsProofOnceAndOpensOnTheSuccessor) {
    const std::string refreshRequest = testUuid(933);
    const std::string successor = testUuid(934);
    // With the two ids from SetUp, the order is run, consumer, refresh request, successor.
    ids_.push_back(refreshRequest);
    ids_.push_back(successor);
    // One answer is used per open-day request: the first proof meets the settlement wait, and the
    // successor's opens the day.
    openDayAnswers_ = {settlementPending(), opened()};
    synchronize(FullSyncReason::newDay, kRequest);

    EXPECT_EQ(stageOf(kRun), "SUPERSEDED");
    EXPECT_EQ(stageOf(successor), "CONSUMED");
    const std::vector<Json> bodies = openDayBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], (Json{{"sync_run_id", kRun}, {"request_id", kConsumer}}));
    // The request id stays the consumer's while the run id changes, so the service sees the same
    // opening with a newer proof.
    EXPECT_EQ(bodies[1], (Json{{"sync_run_id", successor}, {"request_id", kConsumer}}));
    EXPECT_TRUE(scalar("SELECT 1 FROM local_full_sync_actions WHERE request_id='" + kConsumer + "/" + successor + "'"));
    // The stored authority ties the opened control to the run that proved it, which is the
    // successor and not the run first asked for.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='DAY_AUTHORITY'"),
              WireJson::javascript(Json{{"control", opened()},
                                        {"sync_run_id", successor},
                                        {"request_id", kConsumer},
                                        {"session_id", session()}}));
    EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='BRANCH_DAY_CONTROL'"),
              WireJson::javascript(opened()));
    // The day's DAY gate, the settled Count's gates and FULL_SYNC are all released together.
    EXPECT_EQ(gates(), "");
    EXPECT_FALSE(pending());
}

TEST_F(DayOpeningTest, ASecondSettlementWaitAfterTheRefreshFails) {
    // The proof is refreshed once per request. A second wait is reported as a failure, which gives
    // two open-day requests and not an endless series.
    openDayAnswers_ = {settlementPending(), settlementPending()};
    EXPECT_EQ(refusalOfSynchronize(FullSyncReason::newDay, kRequest),
              "DaySettlementPending: Day remains closed: Count " + kCount + " requires verified Main settlement");
    EXPECT_EQ(openDayBodies().size(), 2u);
    // The new-day control stays pending and its consumer keeps the DAY gate, so a later attempt
    // can go on from here.
    ASSERT_TRUE(pending());
    EXPECT_EQ(pending()->reason(), FullSyncReason::newDay);
    EXPECT_NE(gates().find("DAY=" + kConsumer), std::string::npos);
}

// ---- The business day clock ----

TEST_F(MainSyncControlsTest, ANewDayIsNotDueWhenThePharmacyClockCannotBeRead) {
    // Before the first install the Main has no clock yet, which is no failure; an install without an
    // active pharmacy row is one.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed without a pharmacy" : "before the first install");
        // The rounds share one storage, so the round before the install has to come first.
        if (installed) {
            installCheckpoint(sample::kCheckpoint, WireJson::javascript(sealedManifest(
                                                       scope(), sample::kCheckpoint, kRun, sample::kSession, 0, "0")));
        }
        // Created after the install, so it holds just what `newDayDue` logs.
        FailureLogCapture log;
        // Both rounds answer false and do not throw; the log is what separates an expected missing
        // clock from a real failure.
        EXPECT_FALSE(runTask(controls()->newDayDue()));
        ASSERT_EQ(log.entries().size(), installed ? 1u : 0u);
        if (installed) EXPECT_EQ(log.entries().front().channel, "tovera.main_runtime");
    }
}

}  // namespace
}  // namespace tovera::test
