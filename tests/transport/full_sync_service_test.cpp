// The stateful Full Sync service, driven through the Main's real client.
#include <gtest/gtest.h>

#include "main_cloud_fixture.h"
#include "protocol/core/new_id.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_start_request.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"

namespace tovera::test {
namespace {

using namespace main_sample;

// Shared by the client's contexts and checkpoints and by the fake services, so that both sides
// speak of the same pharmacy, branch and terminal.
const MainStoreScope kScope(kPharmacy, kBranch, kTerminal);
// Any hash but the checkpoint's.
const std::string kForeignHash(64, 'a');

// The default argument is evaluated at each call, so leaving out runId names a new run each time.
// Pass an id to address a run that exists already, such as one the server started or a refresh
// created.
FullSyncContext contextFor(FullSyncReason reason, const std::string& runId = newId()) {
    return FullSyncContext(kScope, kSession, runId, reason);
}

// The refusal code of a call that failed with a problem.
std::optional<std::string> refusalOf(const std::function<void()>& call) {
    const Outcome outcome = outcomeOf(call);
    // Without a problem the outcome's message is returned in place of a code, so a failed
    // comparison prints what happened instead.
    return outcome.problem ? outcome.problem->refusal() : std::optional<std::string>(outcome.message);
}

// Drives runs through the fixture's client and looks into service_ for the state the server keeps.
// A run is requested, paused, captured and completed in that order, and the attempt and sequence
// given to the pause must be given to the capture as well. Attempts count from 0, and a retry
// moves on to the next.
class FullSyncServiceTest : public MainCloudFixture {
protected:
    FullSyncServiceTest() {
        // One dataset with two products is enough content for a checkpoint of a single page, the
        // number the first test expects.
        service_.checkpointContent([](CheckpointPages& pages) {
            pages.dataset("products", {Json{{"id", "p-1"}}, Json{{"id", "p-2"}}});
        });
    }

    // The sequence and the attempt together make the pause: pausing attempt 0 at "7" and then at
    // "8" is a conflict, while repeating the same pair is answered again.
    FullSyncRun pause(const FullSyncContext& context, int attempt, const std::string& sequence) {
        return runTask(client_.pauseFullSync(login_, context, FullSyncPause(ProtocolInt64::parse(sequence), attempt)));
    }

    // Captures a checkpoint of the attempt after `sequence` and reads its pages.
    CheckpointManifest capture(const FullSyncContext& context, int attempt, const std::string& sequence) {
        // newId() is drawn on each call, so capturing twice never reuses that id.
        const CheckpointContext checkpoint(kScope, kSession, context.runId(), newId(), attempt,
                                           ProtocolInt64::parse(sequence));
        CheckpointManifest manifest = runTask(client_.captureCheckpoint(login_, checkpoint, false));
        // Follows the manifest and reads each page it lists; the page contents are dropped, and
        // the service records each read as a "page" call.
        for (const CheckpointPageDescriptor& descriptor : manifest.pages()) {
            runTask(client_.checkpointPage(login_, checkpoint, descriptor));
        }
        return manifest;
    }

    // Takes everything but the attempt from the manifest, so the result matches its checkpoint.
    // Tests that expect a refusal build a completion by hand and change one part of it.
    static FullSyncCompletion completionOf(const CheckpointManifest& manifest, int attempt) {
        return FullSyncCompletion(manifest.checkpointId(), manifest.hash(), attempt, manifest.serverSequence(),
                                  manifest.branchRevision());
    }

    FullSyncRun complete(const FullSyncContext& context, const FullSyncCompletion& completion) {
        return runTask(client_.completeFullSync(login_, context, completion));
    }

    // Pauses the attempt, captures its checkpoint and completes it.
    FullSyncRun reconcile(const FullSyncContext& context, int attempt, const std::string& sequence = "7") {
        // The pause has to come first, because it moves the run from REQUESTED to RECONCILING, the
        // state in which the completion is accepted. The capture then uses the same sequence.
        pause(context, attempt, sequence);
        return complete(context, completionOf(capture(context, attempt, sequence), attempt));
    }

    // For runs the client itself starts, always completing attempt 0. A server run or a successor
    // exists without a request, so tests call reconcile on it directly.
    FullSyncRun succeed(const FullSyncContext& context) {
        runTask(client_.requestFullSync(login_, context));
        return reconcile(context, 0);
    }

    // The run must already be known to service_, since the result is dereferenced; a test for
    // absence asks service_.run() itself.
    FullSyncRun serverRun(const std::string& runId) const { return *service_.run(runId); }

    FakeFullSyncService service_{cloud_, kScope, kSession, kToken};
};

TEST_F(FullSyncServiceTest, AUserRunIsPausedReconciledAndCompletedAgainstItsCheckpoint) {
    const FullSyncContext context = contextFor(FullSyncReason::user);
    const FullSyncRun requested = runTask(client_.requestFullSync(login_, context));
    EXPECT_EQ(requested.state(), "REQUESTED");
    EXPECT_TRUE(requested.gateHeld());
    EXPECT_EQ(runTask(client_.fullSyncRun(login_, context)).storedText(), requested.storedText());
    // This context carries a new run id, so it is a competing run and not a repeat, and the gate
    // held since the first request keeps it out.
    EXPECT_EQ(refusalOf([&] { runTask(client_.requestFullSync(login_, contextFor(FullSyncReason::user))); }),
              "FULL_SYNC_ACTIVE");

    const FullSyncRun paused = pause(context, 0, "7");
    EXPECT_EQ(paused.state(), "RECONCILING");
    EXPECT_EQ(paused.pauseHash(), FullSyncPause(ProtocolInt64::parse("7"), 0).hash());
    EXPECT_EQ(refusalOf([&] { pause(context, 0, "8"); }), "FULL_SYNC_PAUSE_CONFLICT");

    const CheckpointManifest manifest = capture(context, 0, "7");
    EXPECT_EQ(manifest.pages().size(), 1u);
    const FullSyncCompletion right = completionOf(manifest, 0);
    // Differs from the right completion in its hash alone, and the next one in its branch revision
    // alone, so each refusal can be put down to that one value.
    const FullSyncCompletion foreignHash(manifest.checkpointId(), kForeignHash, 0, manifest.serverSequence(),
                                         manifest.branchRevision());
    const FullSyncCompletion otherRevision(manifest.checkpointId(), manifest.hash(), 0, manifest.serverSequence(),
                                           ProtocolInt64::parse("2"));
    EXPECT_EQ(refusalOf([&] { complete(context, foreignHash); }), "FULL_SYNC_COMPLETION_CONFLICT");
    EXPECT_EQ(refusalOf([&] { complete(context, otherRevision); }), "FULL_SYNC_COMPLETION_CONFLICT");
    // A refused completion leaves the run reconciling, which is why the right one can still
    // succeed below without a new pause or capture.
    EXPECT_EQ(serverRun(context.runId()).state(), "RECONCILING");

    const FullSyncRun succeeded = complete(context, right);
    EXPECT_EQ(succeeded.state(), "SUCCEEDED");
    EXPECT_FALSE(succeeded.gateHeld());
    EXPECT_EQ(succeeded.completionHash(), right.hash());
    // Refused calls are recorded too: the second request, the pause at "8" and the two wrong
    // completions all appear beside the accepted ones.
    EXPECT_EQ(service_.callNames(),
              (std::vector<std::string>{"request", "read", "request", "pause", "pause", "capture", "page", "complete",
                                        "complete", "complete"}));
}

TEST_F(FullSyncServiceTest, EachRunReportsTheServicesTimeAsItCompletes) {
    std::string now = "2026-03-05T10:00:00Z";
    // The callback holds now by reference, so assigning to it later changes the time the service
    // reports for the next run.
    service_.completeBy([&now] { return now; });
    // Each call takes a new user run from request to completion. The second call is possible
    // because a user run gives up the gate when it succeeds.
    const auto completedAt = [this] { return succeed(contextFor(FullSyncReason::user)).result()->at("completed_at"); };
    EXPECT_EQ(completedAt(), "2026-03-05T10:00:00Z");
    now = "2026-03-06T08:00:00Z";
    EXPECT_EQ(completedAt(), "2026-03-06T08:00:00Z") << "the next day's sync is of the next day, so its sales may go on";
}

// Spends a held proof for `consumerId`; answers the consumer's answer text.
using Consumer = std::function<std::string(MainCloudClient&, const MainLoginResponse&, const FullSyncRun&,
                                           const std::string& consumerId)>;

// Pairs a reason whose proof stays held after success with the client call that spends such a
// proof.
struct HeldCase {
    std::string name;
    FullSyncReason reason;
    Consumer consume;
};

TEST_F(FullSyncServiceTest, AHeldProofKeepsTheGateUntilExactlyOneConsumerSpendsIt) {
    // Each consumer returns the text of its answer, so a repeated call can be compared with the
    // first. Logout and bootstrap proofs are spent by the same call, while a count and a new day
    // have their own.
    const std::vector<HeldCase> cases{
        {"COUNT", FullSyncReason::count,
         [](MainCloudClient& client, const MainLoginResponse& login, const FullSyncRun& run, const std::string& id) {
             return runTask(client.startCount(login, CountStartRequest(run.id(), id, kBranch, "FULL", {})))
                 .storedText();
         }},
        {"NEW_DAY", FullSyncReason::newDay,
         [](MainCloudClient& client, const MainLoginResponse& login, const FullSyncRun& run, const std::string& id) {
             return runTask(client.openDay(login, DayOpeningRequest(std::nullopt, id, run.id()))).rawText();
         }},
        {"LOGOUT", FullSyncReason::logout,
         [](MainCloudClient& client, const MainLoginResponse& login, const FullSyncRun& run, const std::string& id) {
             return runTask(client.consumeMainSession(login, run, id)).rawText();
         }},
        {"BOOTSTRAP", FullSyncReason::bootstrap,
         [](MainCloudClient& client, const MainLoginResponse& login, const FullSyncRun& run, const std::string& id) {
             return runTask(client.consumeMainSession(login, run, id)).rawText();
         }},
    };
    for (const HeldCase& held : cases) {
        SCOPED_TRACE(held.name);
        // The cases share one service, so each run can start only because the case before it spent
        // its proof and released the gate.
        const FullSyncContext context = contextFor(held.reason);
        const FullSyncRun succeeded = succeed(context);
        EXPECT_EQ(succeeded.state(), "SUCCEEDED");
        // Success alone does not release the gate for these reasons, unlike for a user run;
        // spending the proof does.
        EXPECT_TRUE(succeeded.gateHeld());
        EXPECT_EQ(refusalOf([&] { runTask(client_.requestFullSync(login_, contextFor(FullSyncReason::user))); }),
                  "FULL_SYNC_ACTIVE");

        const std::string consumer = newId();
        const std::string answer = held.consume(client_, login_, succeeded, consumer);
        const FullSyncRun consumed = serverRun(context.runId());
        EXPECT_EQ(consumed.state(), "CONSUMED");
        EXPECT_FALSE(consumed.gateHeld());
        EXPECT_EQ(consumed.consumedRequestId(), consumer);
        // Asking again with the same consumer id brings back the first answer, so a consumer that
        // lost it may repeat the call. A new id is refused, and the run keeps the id that spent
        // it.
        EXPECT_EQ(held.consume(client_, login_, consumed, consumer), answer);
        EXPECT_EQ(refusalOf([&] { held.consume(client_, login_, consumed, newId()); }), "FULL_SYNC_PROOF_CONSUMED");
        EXPECT_EQ(serverRun(context.runId()).consumedRequestId(), consumer);
    }
}

TEST_F(FullSyncServiceTest, AConsumerNeedsASucceededProofOfItsOwnReason) {
    const FullSyncContext count = contextFor(FullSyncReason::count);
    runTask(client_.requestFullSync(login_, count));
    const auto openDay = [&](const std::string& runId) {
        runTask(client_.openDay(login_, DayOpeningRequest(std::nullopt, newId(), runId)));
    };
    // The run is merely requested at this point, so there is no proof yet.
    EXPECT_EQ(refusalOf([&] { openDay(count.runId()); }), "FULL_SYNC_PROOF_REQUIRED");
    reconcile(count, 0);
    // Now the run has succeeded, but for a count, so it cannot open a day. The refusal code is the
    // same as for an unfinished run.
    EXPECT_EQ(refusalOf([&] { openDay(count.runId()); }), "FULL_SYNC_PROOF_REQUIRED");
    // An id no run has is answered with status 404 instead of a refusal about the proof.
    EXPECT_EQ(outcomeOf([&] { openDay(newId()); }).problem->status(), 404);
    EXPECT_EQ(serverRun(count.runId()).state(), "SUCCEEDED");
}

TEST_F(FullSyncServiceTest, AStaleCheckpointIsRefusedAndTheNextAttemptCompletesAfterFailureAndRetry) {
    const FullSyncContext context = contextFor(FullSyncReason::user);
    runTask(client_.requestFullSync(login_, context));
    pause(context, 0, "7");
    const CheckpointManifest first = capture(context, 0, "7");
    // The completion sent next matches its checkpoint; the refusal comes from this setting alone.
    service_.refuseNextCompletionAsStale();
    const Outcome stale = outcomeOf([&] { complete(context, completionOf(first, 0)); });
    ASSERT_TRUE(stale.problem);
    EXPECT_TRUE(stale.problem->staleCheckpoint());
    EXPECT_EQ(serverRun(context.runId()).state(), "RECONCILING");

    // The stale refusal left the run reconciling, so the client has to fail attempt 0 itself
    // before it can retry. The gate stays held throughout, and no other run can slip in between.
    const FullSyncRun failed = runTask(client_.failFullSync(login_, context, newId(), 0));
    EXPECT_EQ(failed.state(), "FAILED");
    EXPECT_TRUE(failed.gateHeld());
    EXPECT_EQ(refusalOf([&] { complete(context, completionOf(first, 0)); }), "FULL_SYNC_STATE_CONFLICT");
    const FullSyncRun retried = runTask(client_.retryFullSync(login_, context, newId(), 0));
    // The retry raises the count from 0 to 1 and clears the pause, so attempt 1 must pause and
    // capture anew.
    EXPECT_EQ(retried.retryCount(), 1);
    EXPECT_FALSE(retried.pauseHash());

    pause(context, 1, "9");
    // Attempt 1 and sequence 9 agree with the current pause, but the checkpoint id and hash belong
    // to attempt 0, and that makes the completion stale.
    const FullSyncCompletion earlierCheckpoint(first.checkpointId(), first.hash(), 1, ProtocolInt64::parse("9"),
                                               first.branchRevision());
    EXPECT_EQ(refusalOf([&] { complete(context, earlierCheckpoint); }), "CHECKPOINT_STALE");
    const FullSyncRun succeeded = complete(context, completionOf(capture(context, 1, "9"), 1));
    EXPECT_EQ(succeeded.state(), "SUCCEEDED");
    EXPECT_EQ(succeeded.retryCount(), 1);
    EXPECT_EQ(succeeded.pauseSequence(), ProtocolInt64::parse("9"));
}

TEST_F(FullSyncServiceTest, RepeatedRequestsAnswerAsTheFirstDidSoARestartedMainResumes) {
    const FullSyncContext context = contextFor(FullSyncReason::user);
    const FullSyncRun requested = runTask(client_.requestFullSync(login_, context));
    pause(context, 0, "7");
    // Both ids are kept because a repeat is recognised by its id; a new one would make it a
    // different request.
    const std::string failure = newId();
    const std::string retry = newId();
    const FullSyncRun failed = runTask(client_.failFullSync(login_, context, failure, 0));
    // The service carries out the retry but closes the connection before answering. The client
    // sees status 0, while the server's run already counts one retry.
    service_.deliverNext("retry", FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.retryFullSync(login_, context, retry, 0)); }).problem->status(), 0);
    EXPECT_EQ(serverRun(context.runId()).retryCount(), 1);

    // A client with no memory of the earlier calls stands in for the restarted Main; the same
    // context and ids must be enough to go on.
    MainCloudClient restarted(cloud_.origin(), settings());
    const FullSyncRun retried = runTask(restarted.retryFullSync(login_, context, retry, 0));
    EXPECT_EQ(retried.state(), "REQUESTED");
    pause(context, 1, "8");
    // A repeated request shows the run as it is now, RECONCILING after the second pause. The
    // repeated failure and retry below instead return the text of their first answers, although
    // the run has moved on.
    EXPECT_EQ(runTask(restarted.requestFullSync(login_, context)).state(), "RECONCILING");
    EXPECT_EQ(runTask(restarted.failFullSync(login_, context, failure, 0)).storedText(), failed.storedText());
    EXPECT_EQ(runTask(restarted.retryFullSync(login_, context, retry, 0)).storedText(), retried.storedText());
    EXPECT_EQ(runTask(restarted.pauseFullSync(login_, context, FullSyncPause(ProtocolInt64::parse("8"), 1)))
                  .pauseSequence(),
              ProtocolInt64::parse("8"));
    // The id belongs to the retry of attempt 0, so using it for attempt 1 is a conflict. The next
    // call shows that a failure cannot take over a retry's id either.
    EXPECT_EQ(refusalOf([&] { runTask(restarted.retryFullSync(login_, context, retry, 1)); }), "REQUEST_ID_CONFLICT");
    EXPECT_EQ(refusalOf([&] { runTask(restarted.failFullSync(login_, context, retry, 0)); }), "REQUEST_ID_CONFLICT");

    const FullSyncCompletion completion = completionOf(capture(context, 1, "8"), 1);
    const FullSyncRun succeeded = complete(context, completion);
    EXPECT_EQ(runTask(restarted.completeFullSync(login_, context, completion)).storedText(), succeeded.storedText());
    EXPECT_EQ(runTask(restarted.requestFullSync(login_, context)).storedText(), succeeded.storedText());
    EXPECT_EQ(serverRun(requested.id()).retryCount(), 1);
}

TEST_F(FullSyncServiceTest, RoutesOfOtherServicesGoOnToTheHandlerSetBefore) {
    FakeBranchService branch(cloud_, kScope, kToken);
    const OperationEnvelope envelope = envelopeOf(kBranch);
    {
        // Set up after branch, so it sees requests first and passes uploads on. Leaving the block
        // destroys it, and the upload that follows must still reach branch.
        FakeFullSyncService both(cloud_, kScope, kSession, kToken);
        EXPECT_EQ(runTask(client_.upload(envelope, login_)).status(), "APPLIED");
        EXPECT_EQ(runTask(client_.requestFullSync(login_, contextFor(FullSyncReason::user))).state(), "REQUESTED");
        // The upload is missing from its calls, since it belongs to another service's route.
        EXPECT_EQ(both.callNames(), std::vector<std::string>{"request"});
    }
    EXPECT_EQ(runTask(client_.upload(envelope, login_)).status(), "APPLIED");
    // The same envelope went up twice, once through both and once without it, and was applied a
    // single time.
    EXPECT_EQ(branch.uploadsOf(envelope.id()), 2);
    EXPECT_EQ(branch.applied(), std::vector<std::string>{envelope.id()});
}

TEST_F(FullSyncServiceTest, UploadsArePausedWhileACompletedRunHoldsTheBranch) {
    FakeBranchService branch(cloud_, kScope, kToken);
    // Set up after branch so that it can hold uploads back before they get there. It answers the
    // run's calls here in place of service_, so the run is judged by the answers and not through
    // serverRun().
    FakeFullSyncService both(cloud_, kScope, kSession, kToken);
    const FullSyncContext context = contextFor(FullSyncReason::count);
    runTask(client_.requestFullSync(login_, context));
    const OperationEnvelope drained = envelopeOf(kBranch);
    // The run holds the gate already, but it has not succeeded yet, and until then uploads pass.
    EXPECT_EQ(runTask(client_.upload(drained, login_)).status(), "APPLIED") << "the run's own drain goes up";
    const FullSyncRun succeeded = reconcile(context, 0);
    ASSERT_TRUE(succeeded.gateHeld());

    const OperationEnvelope written =
        OperationEnvelope::create(newId(), kPharmacy, kBranch, kTerminal, ProtocolInt64::parse("8"),
                                  SupportedOperation::parse("ORDER_CLOSURE", "3"), {{"order_id", "o-2"}});
    const Outcome held = outcomeOf([&] { runTask(client_.upload(written, login_)); });
    ASSERT_TRUE(held.problem);
    EXPECT_TRUE(held.problem->uploadsPaused());
    EXPECT_EQ(branch.applied(), std::vector<std::string>{drained.id()});

    // Starting the count spends the proof and releases the gate; the envelope refused above then
    // goes up unchanged.
    runTask(client_.startCount(login_, CountStartRequest(succeeded.id(), newId(), kBranch, "FULL", {})));
    EXPECT_EQ(runTask(client_.upload(written, login_)).status(), "APPLIED") << "the spent proof holds nothing";
    EXPECT_EQ(branch.applied(), (std::vector<std::string>{drained.id(), written.id()}));
}

TEST_F(FullSyncServiceTest, ACallWithoutTheBearerIsRefusedAndChangesNothing) {
    const FullSyncContext context = contextFor(FullSyncReason::user);
    CloudTransport bare(settings());
    // The body is a valid run request and the headers are empty, so the 401 is due to the missing
    // bearer.
    const HttpRequest unsigned_{"POST", cloud_.origin() + FakeFullSyncService::kRuns, {},
                                WireJson::javascript(context.request())};
    EXPECT_EQ(runTask(bare.exchange(unsigned_)).status(), 401);
    // The refusal has to come before the run is stored, so the service must not know the id.
    EXPECT_FALSE(service_.run(context.runId()));
}

TEST_F(FullSyncServiceTest, AServerRunIsTheActiveRunUntilItCompletes) {
    EXPECT_FALSE(runTask(client_.activeFullSync(login_)));
    const std::string runId = service_.startServerRun();
    const std::optional<FullSyncRun> active = runTask(client_.activeFullSync(login_));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id(), runId);
    EXPECT_EQ(active->reason(), FullSyncReason::server);
    EXPECT_EQ(active->state(), "REQUESTED");
    EXPECT_EQ(refusalOf([&] { runTask(client_.requestFullSync(login_, contextFor(FullSyncReason::user))); }),
              "FULL_SYNC_ACTIVE");

    // The context takes over the id the server chose; there is nothing to request, and reconciling
    // starts with the pause.
    const FullSyncContext context = contextFor(FullSyncReason::server, runId);
    EXPECT_EQ(reconcile(context, 0).state(), "SUCCEEDED");
    // Like a user run, a server run releases the gate on success and has no proof to be spent.
    EXPECT_FALSE(serverRun(runId).gateHeld());
    EXPECT_FALSE(runTask(client_.activeFullSync(login_)));
    EXPECT_EQ(service_.calls().front().name, "active");
}

TEST_F(FullSyncServiceTest, ADayHeldForSettlementIsRefreshedToASuccessorThatOpensIt) {
    const FullSyncContext held = contextFor(FullSyncReason::newDay);
    succeed(held);
    const std::string consumer = newId();
    const std::string count = newId();
    // The next opening is answered with this count's id and without a control, which leaves the
    // proof unspent and the run SUCCEEDED.
    service_.holdNextDayOpening(count);
    const DayOpeningResult pending =
        runTask(client_.openDay(login_, DayOpeningRequest(std::nullopt, consumer, held.runId())));
    EXPECT_EQ(pending.countId(), count);
    EXPECT_FALSE(pending.control());
    EXPECT_EQ(serverRun(held.runId()).state(), "SUCCEEDED");

    const std::string refresh = newId();
    const std::string successorId = newId();
    // The client chooses the successor's id as well as the refresh id, so the whole call can be
    // repeated and returns the same successor.
    const FullSyncRun successor = runTask(client_.refreshFullSync(login_, held, refresh, 0, successorId));
    EXPECT_EQ(successor.supersedesRunId(), held.runId());
    EXPECT_EQ(runTask(client_.refreshFullSync(login_, held, refresh, 0, successorId)).storedText(),
              successor.storedText());
    EXPECT_EQ(serverRun(held.runId()).state(), "SUPERSEDED");
    EXPECT_FALSE(serverRun(held.runId()).gateHeld());
    EXPECT_EQ(refusalOf([&] { runTask(client_.refreshFullSync(login_, held, newId(), 0, newId())); }),
              "FULL_SYNC_STATE_CONFLICT")
        << "a superseded proof is refreshed only by the refresh that superseded it";
    EXPECT_EQ(refusalOf([&] {
                  runTask(client_.openDay(login_, DayOpeningRequest(std::nullopt, consumer, held.runId())));
              }),
              "FULL_SYNC_PROOF_REQUIRED");

    // The refresh has already created the successor, so it goes straight to pause, capture and
    // completion, beginning at attempt 0.
    const FullSyncContext next = contextFor(FullSyncReason::newDay, successorId);
    EXPECT_TRUE(reconcile(next, 0).gateHeld());
    // The consumer id from the held opening may be used again, because that opening spent nothing;
    // it is now recorded on the successor.
    const DayOpeningResult opened =
        runTask(client_.openDay(login_, DayOpeningRequest(std::nullopt, consumer, successorId)));
    ASSERT_TRUE(opened.control());
    // No business date was given in the opening, so the day comes from the service's own constant.
    EXPECT_EQ(opened.control()->businessDate(), FakeFullSyncService::kBusinessDate);
    EXPECT_EQ(serverRun(successorId).consumedRequestId(), consumer);
}

// The branch's days before a fresh opening have closed: the opening is told by its day, once, and one held for a
// count's settlement opens no day.
TEST_F(FullSyncServiceTest, AFreshDayOpeningIsToldByItsBusinessDateOnceAndAHeldOneIsNot) {
    std::vector<std::string> opened;
    service_.onDayOpened([&opened](const std::string& day) { opened.push_back(day); });
    const FullSyncContext run = contextFor(FullSyncReason::newDay);
    succeed(run);
    const std::string consumer = newId();
    service_.holdNextDayOpening(newId());
    // Each call repeats the same date, consumer and run, so once the day is open a further call is
    // a repeat and not another opening.
    const auto open = [&] { return runTask(client_.openDay(login_, DayOpeningRequest("2026-06-18", consumer, run.runId()))); };
    EXPECT_FALSE(open().control());
    EXPECT_TRUE(opened.empty()) << "a day held for settlement did not open";
    // Asked again once the count settled, and once more as a restarted Main asks.
    ASSERT_TRUE(open().control());
    ASSERT_TRUE(open().control());
    // Three calls were made: the first was held, the second opened the day and the third repeated
    // it, so the callback ran once.
    EXPECT_EQ(opened, std::vector<std::string>{"2026-06-18"});
}

}  // namespace
}  // namespace tovera::test
