/*
 * Checks what the store records for a Full Sync run from its beginning to a verified success, and
 * what it refuses without leaving a trace. A run begins by taking the gate, service answers move
 * its attempt and stage and add history, and the Main freezes a pause and saves a completion,
 * which a reported success is then verified against. Retained requests and refused run requests
 * are kept beside the run and are compared when they are repeated. Where a condition cannot come
 * from the store's own calls, the tests set it by SQL, mostly by deleting the gate or moving the
 * local sequence.
 */
#include "main_runtime/write/full_sync_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_fixture.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

// The same id also serves below as another branch and another session, so a case is told by the
// field the id is put in and not by its value.
const std::string kOtherRun = sample::kOther;
const std::string kRequest = testUuid(801);

std::string upper(std::string text) {
    // The character is taken as unsigned char because std::toupper is undefined for negative
    // values other than EOF. Digits and hyphens come through unchanged.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

class FullSyncStoreRecordTest : public FullSyncStoreTest {
protected:
    std::int64_t historyRows() { return count("SELECT count(*) FROM local_full_sync_history"); }
    // nullopt means that no run holds the Full Sync gate.
    std::optional<std::string> fullSyncOwner() { return runTask(store().gateOwner()); }
    // Lets the refusal leave the job before it is caught, so whatever SQL the job ran first is
    // rolled back with it.
    std::string refusalOfJob(const std::function<void(StorageTransaction&)>& job) {
        return refusalOf([&] { inJob(job); });
    }
    void retain(const std::string& requestId, const std::string& kind, int attempt, const Json& body,
                const std::string& runId = kRun) {
        runTask(store().retainAction(runId, requestId, kind, attempt, body));
    }
    void refuseRequest(const FullSyncContext& refused, int status) {
        // The raw body is passed beside the parsed members because the recorded failure keeps that
        // text as well, and the test compares it.
        const ProblemDetails problem =
            ProblemDetails::fromJson(status, Json{{"code", "BRANCH_MISMATCH"}, {"detail", "Branch differs"}},
                                     R"({"code":"BRANCH_MISMATCH","detail":"Branch differs"})");
        runTask(store().recordRequestFailure(refused, problem));
    }
};

TEST_F(FullSyncStoreRecordTest, BeginRecordsTheRunOnceAndTakesTheGate) {
    begin(context());
    // Beginning the same context twice is allowed, so a caller that does not know whether its
    // first try was committed can simply begin again.
    begin(context());
    const FullSyncEntry begun = entry();
    EXPECT_EQ(begun.attempt, 0);
    EXPECT_EQ(begun.stage, "REQUEST_PENDING");
    EXPECT_FALSE(begun.run || begun.pause || begun.completion);
    EXPECT_EQ(fullSyncOwner(), kRun);
    EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_runs"), 1);
    EXPECT_EQ(scalar("SELECT context_json FROM local_full_sync_runs"), WireJson::javascript(context().toJson()));

    // The same run id with another reason is a different intent and conflicts, whereas another run
    // id is merely blocked for as long as kRun holds the gate.
    EXPECT_EQ(refusalOf([&] { begin(context(FullSyncReason::count)); }), "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(refusalOf([&] { begin(context(FullSyncReason::user, kOtherRun)); }),
              "BranchBusinessBlocked: BranchBusinessBlocked");
    EXPECT_EQ(blockerOf([&] { begin(context(FullSyncReason::user, kOtherRun)); }), BusinessBlocker::fullSync);
    const FullSyncContext foreign(MainStoreScope(sample::kPharmacy, sample::kOther, sample::kTerminal), kSession,
                                  kOtherRun, FullSyncReason::user);
    // kRun holds the gate here too, yet the answer is the foreign scope and not the blocker, so
    // the scope is checked before the gate.
    EXPECT_EQ(refusalOf([&] { begin(foreign); }), "StateError: Foreign Full Sync scope");
    EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_runs"), 1);
    EXPECT_EQ(fullSyncOwner(), kRun);
}

TEST_F(FullSyncStoreRecordTest, BeginOfAConsumedOrSupersededRunWritesNothing) {
    for (const std::string finished : {"CONSUMED", "SUPERSEDED"}) {
        begin(context());
        runTask(store().stage(kRun, finished));
        // Frees the gate by hand, so that a begin which wrongly took it again would be visible as
        // an owner.
        exec("DELETE FROM local_business_gates");
        // On the loop's second pass the run is still stored as CONSUMED, so the begin at its top
        // also writes nothing, and the stage is then set straight to SUPERSEDED.
        begin(context());
        EXPECT_EQ(fullSyncOwner(), std::nullopt) << finished;
        EXPECT_EQ(entry().stage, finished);
    }
}

TEST_F(FullSyncStoreRecordTest, AnAnswerOfAnEarlierAttemptAddsOnlyItsHistoryRow) {
    begin(context());
    observe(answer("REQUESTED", 1));
    // The attempt is compared before the state: RECONCILING would be a step forward within one
    // attempt, but it belongs to attempt 0 while the run is already at 1.
    observe(answer("RECONCILING", 0));
    const FullSyncEntry observed = entry();
    EXPECT_EQ(observed.attempt, 1);
    EXPECT_EQ(observed.stage, "REQUESTED");
    EXPECT_EQ(observed.run->retryCount(), 1);
    EXPECT_EQ(historyRows(), 2);
    // The late answer carried a pause for attempt 0. None is stored, so an old answer cannot
    // freeze a boundary after the run has moved on.
    EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_attempts WHERE pause_json IS NOT NULL"), 0);
}

TEST_F(FullSyncStoreRecordTest, AnAnswerThatStepsBackForTheSameAttemptIsKeptInTheHistoryOnly) {
    struct Case {
        std::string first;
        std::string localStage;  // set between the answers when not empty
        std::string second;
        std::string stage;
        std::string observed;
    };
    // Within one attempt the states advance from REQUESTED through RECONCILING and FAILED to
    // SUCCEEDED, and an answer further back changes neither the stage nor the kept run. SUCCEEDED
    // after FAILED is therefore taken, as UNPROVEN_SUCCESS because no completion was saved. Once
    // the local stage is CONSUMED or SUPERSEDED, even an answer further on is history only:
    // RECONCILING stays the kept run when FAILED arrives.
    const Case cases[] = {
        {"REQUESTED", "", "RECONCILING", "RECONCILING", "RECONCILING"},
        {"RECONCILING", "", "REQUESTED", "RECONCILING", "RECONCILING"},
        {"RECONCILING", "", "FAILED", "FAILED", "FAILED"},
        {"FAILED", "", "RECONCILING", "FAILED", "FAILED"},
        {"FAILED", "", "SUCCEEDED", "UNPROVEN_SUCCESS", "SUCCEEDED"},
        {"SUCCEEDED", "", "FAILED", "UNPROVEN_SUCCESS", "SUCCEEDED"},
        {"SUCCEEDED", "", "RECONCILING", "UNPROVEN_SUCCESS", "SUCCEEDED"},
        {"CONSUMED", "", "SUCCEEDED", "CONSUMED", "CONSUMED"},
        {"RECONCILING", "CONSUMED", "FAILED", "CONSUMED", "RECONCILING"},
        {"RECONCILING", "SUPERSEDED", "SUCCEEDED", "SUPERSEDED", "RECONCILING"},
    };
    std::int64_t number = 900;
    for (const Case& row : cases) {
        // Each row gets its own run, numbered from 901 on, since the earlier rows stay in the
        // database and the history is counted per run.
        const std::string runId = testUuid(++number);
        const std::string name = row.first + "/" + row.localStage + " then " + row.second;
        // The run of the previous row may still hold the gate and would block this begin.
        exec("DELETE FROM local_business_gates");
        begin(context(FullSyncReason::count, runId));
        observe(answer(row.first, 0, FullSyncReason::count, runId));
        if (!row.localStage.empty()) runTask(store().stage(runId, row.localStage));
        observe(answer(row.second, 0, FullSyncReason::count, runId));
        const FullSyncEntry observed = entry(runId);
        EXPECT_EQ(observed.stage, row.stage) << name;
        EXPECT_EQ(observed.run->state(), row.observed) << name;
        EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_history WHERE run_id='" + runId + "'"), 2) << name;
    }
}

TEST_F(FullSyncStoreRecordTest, AnAnswerOfAnotherRunScopeSessionOrReasonIsRefusedWithoutHistory) {
    begin(context());
    const NamedMutation cases[] = {
        {[](Json& run) { run["session_id"] = sample::kOther; }, "Foreign Full Sync run/scope/session/reason"},
        {[](Json& run) { run["branch_id"] = sample::kOther; }, "Foreign Full Sync run/scope/session/reason"},
        {[](Json& run) { run["reason"] = "SERVER"; }, "Foreign Full Sync run/scope/session/reason"},
    };
    for (const NamedMutation& row : cases) {
        Json answered = answer("REQUESTED");
        row.mutate(answered);
        EXPECT_EQ(refusalOf([&] { observe(answered); }), "FormatException: " + row.expected) << row.fault;
    }
    // This answer is consistent in itself but its run has no row, so it fails at the lookup,
    // before there is any context to compare it with.
    EXPECT_EQ(refusalOf([&] { observe(answer("REQUESTED", 0, FullSyncReason::user, kOtherRun)); }),
              "StateError: Unknown Full Sync run");
    // An answer has to be matched to its run before it is written to the history, or a foreign
    // answer would stay there for good.
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(FullSyncStoreRecordTest, APauseProofMustMatchTheAnswerAndTheFrozenPause) {
    begin(context());
    Json beyondBoundary = answer("RECONCILING");
    beyondBoundary["pause_sequence"] = "7";
    // The hash is computed from the same sequence 7, so it fits its own answer. What is missing is
    // a local boundary that reaches 7.
    beyondBoundary["pause_hash"] = FullSyncPause(ProtocolInt64::parse("7"), 0).hash();
    EXPECT_EQ(refusalOf([&] { observe(beyondBoundary); }), "MissingEstablishedBoundary: MissingEstablishedBoundary");

    Json otherHash = answer("RECONCILING");
    // Here the sequence is left as it was and only the hash is wrong, which is reported as a
    // foreign proof and not as a missing boundary.
    otherHash["pause_hash"] = std::string(64, 'f');
    EXPECT_EQ(refusalOf([&] { observe(otherHash); }), "StateError: Foreign pause proof");

    // From here on the Main has its own frozen pause at 5. The plain answer, whose pause is at 0,
    // no longer fits it, although the local sequence has passed 0.
    exec("UPDATE main_metadata SET last_sequence='5' WHERE id=1");
    const FullSyncPause frozen = runTask(store().freezePause(kRun, 0));
    EXPECT_EQ(frozen.lastCommittedLocalSequence().toWire(), "5");
    EXPECT_EQ(refusalOf([&] { observe(answer("RECONCILING")); }), "StateError: Foreign pause proof");
    EXPECT_EQ(historyRows(), 0) << "a refused answer leaves no history";

    // Sequence and hash are both taken from the frozen pause, and only then is the answer recorded
    // and the stage moved.
    Json atFrozen = answer("RECONCILING");
    atFrozen["pause_sequence"] = "5";
    atFrozen["pause_hash"] = frozen.hash();
    observe(atFrozen);
    EXPECT_EQ(entry().stage, "RECONCILING");
    EXPECT_EQ(entry().pause->hash(), frozen.hash());
}

TEST_F(FullSyncStoreRecordTest, AnAnswerOfANewAttemptStoresThatAttemptsPause) {
    begin(context());
    // The run goes from attempt 0 straight to 2, so attempts need not arrive one by one. The pause
    // proof in the answer is stored on the row of attempt 2.
    observe(answer("RECONCILING", 2));
    const FullSyncEntry observed = entry();
    EXPECT_EQ(observed.attempt, 2);
    ASSERT_TRUE(observed.pause);
    EXPECT_EQ(observed.pause->retryCount(), 2);
    EXPECT_EQ(scalar("SELECT pause_json FROM local_full_sync_attempts WHERE attempt=2"),
              R"({"last_committed_local_sequence":"0","in_flight_zero":true,"retry_count":2})");
}

TEST_F(FullSyncStoreRecordTest, FreezePauseKeepsTheFirstBoundaryOfTheCurrentAttemptOfTheGateOwner) {
    begin(context());
    exec("UPDATE main_metadata SET last_sequence='3' WHERE id=1");
    EXPECT_EQ(runTask(store().freezePause(kRun, 0)).lastCommittedLocalSequence().toWire(), "3");
    exec("UPDATE main_metadata SET last_sequence='4' WHERE id=1");
    // The sequence has moved from 3 to 4, yet the pause stays at 3: the first freeze decides the
    // boundary, and asking again only reads it back. A boundary that moved would no longer match
    // the hash already given to the service.
    EXPECT_EQ(runTask(store().freezePause(kRun, 0)).lastCommittedLocalSequence().toWire(), "3");
    EXPECT_EQ(runTask(store().attemptPause(kRun, 0))->lastCommittedLocalSequence().toWire(), "3");
    // Looking up the pause of an attempt that has none gives nullopt, while freezing one for that
    // attempt is refused.
    EXPECT_EQ(runTask(store().attemptPause(kRun, 1)), std::nullopt);

    EXPECT_EQ(refusalOf([&] { runTask(store().freezePause(kRun, 1)); }),
              "StateError: Pause belongs to another active attempt");
    exec("DELETE FROM local_business_gates");
    // The attempt is right and its pause is already stored, but without the gate the run may not
    // even have it confirmed.
    EXPECT_EQ(refusalOf([&] { runTask(store().freezePause(kRun, 0)); }),
              "StateError: Pause belongs to another active attempt");

    begin(context(FullSyncReason::user, kOtherRun));
    // With no local sequence there is nothing to freeze, and the store refuses instead of assuming
    // zero.
    exec("UPDATE main_metadata SET last_sequence=NULL WHERE id=1");
    EXPECT_EQ(refusalOf([&] { runTask(store().freezePause(kOtherRun, 0)); }),
              "MissingEstablishedBoundary: MissingEstablishedBoundary");
}

TEST_F(FullSyncStoreRecordTest, AVerifiedSuccessOfAnUnheldReasonReleasesTheGateAndEndsTheRun) {
    succeed(FullSyncReason::user);
    EXPECT_EQ(entry().stage, "SUCCEEDED");
    // No consumer will spend a success for the user reason, so its gate is released as soon as the
    // success is verified.
    EXPECT_EQ(fullSyncOwner(), std::nullopt);
    begin(context());
    EXPECT_EQ(fullSyncOwner(), std::nullopt) << "a released success is not begun again";
    // The completion must still hold after the gate is gone. A failure would throw, so the call
    // needs no expectation.
    runTask(store().assertCompletion(kRun));
}

TEST_F(FullSyncStoreRecordTest, AVerifiedSuccessOfAHeldReasonKeepsTheGate) {
    succeed(FullSyncReason::count);
    EXPECT_EQ(entry().stage, "SUCCEEDED");
    // A count has yet to spend this proof, so the gate stays with the run and keeps other business
    // from changing the state that was proved.
    EXPECT_EQ(fullSyncOwner(), kRun);
}

TEST_F(FullSyncStoreRecordTest, ASuccessBeforeTheMainsOwnCompletionStaysUnprovenAndHoldsTheGate) {
    begin(context());
    observe(answer("RECONCILING"));
    EXPECT_EQ(refusalOf([&] { runTask(store().assertCompletion(kRun)); }),
              "StateError: Original local completion proof is absent");
    // The service says SUCCEEDED, but no completion was saved here, so the gate is not released on
    // the service's word alone.
    observe(answer("SUCCEEDED"));
    EXPECT_EQ(entry().stage, "UNPROVEN_SUCCESS");
    EXPECT_EQ(fullSyncOwner(), kRun);
    EXPECT_EQ(refusalOf([&] { runTask(store().assertCompletion(kRun)); }),
              "StateError: Original local completion proof is absent");
}

// Nor does a completion the Main's state no longer bears out: the service's
// success is kept, unproven, and the gate stays with the run.
TEST_F(FullSyncStoreRecordTest, ASuccessOverACompletionTheMainNoLongerBearsOutStaysUnproven) {
    begin(context());
    observe(answer("RECONCILING"));
    runTask(store().saveCompletion(kRun, completion()));
    // Moves the local sequence from 0 to 1 after the completion was saved, so what it states about
    // the Main is no longer true when the success arrives.
    exec("UPDATE main_metadata SET last_sequence='1' WHERE id=1");
    observe(answer("SUCCEEDED"));
    EXPECT_EQ(entry().stage, "UNPROVEN_SUCCESS");
    ASSERT_TRUE(entry().run);
    EXPECT_EQ(entry().run->state(), "SUCCEEDED");
    EXPECT_EQ(fullSyncOwner(), kRun);
}

TEST_F(FullSyncStoreRecordTest, ACompletionIsVerifiedAgainstTheWholeLocalState) {
    begin(context());
    observe(answer("RECONCILING"));
    // A single row in the outbox is enough to make the completion untrue, since it is an operation
    // the Main still has to send.
    const std::string unsent =
        "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('" + testUuid(5) + "','1',x'00')";
    // Each change breaks one part of the evidence. The revisions are moved one at a time, applied
    // to 901 and acknowledged to 899, so a check of only one of them, or of only one direction,
    // would let a row through.
    const std::string cases[] = {
        unsent,
        "UPDATE local_sync_state SET applied_revision='901'",
        "UPDATE local_sync_state SET acknowledged_revision='899'",
        "UPDATE main_metadata SET last_sequence='1'",
        "UPDATE main_metadata SET last_sequence=NULL",
        "UPDATE main_metadata SET checkpoint_id=NULL",
        "DELETE FROM local_checkpoint_installations",
    };
    for (const std::string& change : cases) {
        EXPECT_EQ(refusalOfJob([&](StorageTransaction& transaction) {
                      // The change and the save share the transaction, so the save sees the
                      // altered state and the refusal restores it for the next case.
                      transaction.connection().exec(change);
                      FullSyncStore::saveCompletionInTransaction(transaction, kRun, completion());
                  }),
                  "StateError: Local completion evidence is incomplete")
            << change;
    }
    EXPECT_FALSE(entry().completion);
    // The very same completion is accepted once the state is untouched, so the refusals above came
    // from the changes and not from the completion.
    runTask(store().saveCompletion(kRun, completion()));
    EXPECT_EQ(entry().completion->hash(), completion().hash());
}

TEST_F(FullSyncStoreRecordTest, ACompletionIsStoredOnceForTheCurrentAttemptOfTheGateOwner) {
    begin(context());
    observe(answer("RECONCILING"));
    runTask(store().saveCompletion(kRun, completion()));
    // An equal completion may be saved again, which lets a caller repeat a save whose outcome it
    // did not see.
    runTask(store().saveCompletion(kRun, completion()));
    // Differs from the stored completion only in its revision, 901. The conflict is reported
    // instead of incomplete evidence, so the stored completion is compared before the local state
    // is checked.
    const FullSyncCompletion otherRevision(kCheckpoint, completion().checkpointHash(), 0, ProtocolInt64::parse("0"),
                                           ProtocolInt64::parse("901"));
    EXPECT_EQ(refusalOf([&] { runTask(store().saveCompletion(kRun, otherRevision)); }),
              "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(refusalOf([&] { runTask(store().saveCompletion(kRun, completion(1))); }),
              "StateError: Completion belongs to another attempt");
    exec("DELETE FROM local_business_gates");
    // Even the equal completion is refused once the run has lost the gate, so ownership is checked
    // ahead of the comparison.
    EXPECT_EQ(refusalOf([&] { runTask(store().saveCompletion(kRun, completion())); }),
              "StateError: Completion belongs to another attempt");
}

TEST_F(FullSyncStoreRecordTest, ACheckpointIdentityIsMadeOncePerAttemptUntilInvalidated) {
    begin(context());
    const std::string first = runTask(store().checkpointId(kRun, 0));
    EXPECT_NO_THROW(requireUuidId(first));
    // Asking again returns the stored id, so a retry after an interruption goes on with the same
    // checkpoint.
    EXPECT_EQ(runTask(store().checkpointId(kRun, 0)), first);
    // Invalidating drops the identity, and the next request makes a new one that is stable in its
    // turn.
    runTask(store().invalidateCheckpoint(kRun, 0));
    const std::string second = runTask(store().checkpointId(kRun, 0));
    EXPECT_NE(second, first);
    EXPECT_EQ(runTask(store().checkpointId(kRun, 0)), second);
    EXPECT_EQ(refusalOf([&] { runTask(store().checkpointId(kRun, 1)); }), "StateError: Unknown Full Sync attempt");

    observe(answer("RECONCILING"));
    runTask(store().saveCompletion(kRun, completion()));
    // Once a completion is saved the identity is fixed, since the service may already have been
    // told of it. The refused call leaves the id as it was.
    EXPECT_EQ(refusalOf([&] { runTask(store().invalidateCheckpoint(kRun, 0)); }),
              "StateError: Submitted completion identity cannot be changed");
    EXPECT_EQ(runTask(store().checkpointId(kRun, 0)), second);
}

TEST_F(FullSyncStoreRecordTest, ARetainedActionIsComparedAsItsExactRequestText) {
    begin(context());
    const Json body{{"request_id", kRequest}, {"retry_count", 0}};
    retain(kRequest, "RETRY", 0, body);
    retain(kRequest, "RETRY", 0, body);
    EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_actions"), 1);
    const StoredFullSyncAction stored = *runTask(store().action(kRequest));
    EXPECT_EQ(stored.runId, kRun);
    EXPECT_EQ(stored.kind, "RETRY");
    EXPECT_EQ(stored.attempt, 0);
    EXPECT_EQ(stored.rawRequest, WireJson::javascript(body));
    EXPECT_EQ(stored.rawResponse, std::nullopt);

    struct Case {
        std::string name;
        std::string runId;
        std::string kind;
        int attempt;
        Json body;
    };
    // The row for another run needs that run to exist, and it can begin only after kRun has given
    // up the gate.
    exec("DELETE FROM local_business_gates");
    begin(context(FullSyncReason::user, kOtherRun));
    // The request id is the same in every row, so it is the stored action that each row is
    // compared with. Swapping the two keys already conflicts, because the request is compared as
    // text.
    const Case conflicts[] = {
        {"keys in another order", kRun, "RETRY", 0, Json{{"retry_count", 0}, {"request_id", kRequest}}},
        {"another value", kRun, "RETRY", 0, Json{{"request_id", kRequest}, {"retry_count", 1}}},
        {"another kind", kRun, "FAILURE", 0, body},
        {"another attempt", kRun, "RETRY", 1, body},
        {"another run", kOtherRun, "RETRY", 0, body},
    };
    for (const Case& row : conflicts) {
        EXPECT_EQ(refusalOf([&] { retain(kRequest, row.kind, row.attempt, row.body, row.runId); }),
                  "RequestIntentConflict: RequestIntentConflict")
            << row.name;
    }
    // An unused request id with attempt 1 is stale, as the run is at 0. In the table above the
    // same attempt with a known id was a conflict, so a stored action is compared before the
    // attempt is checked.
    EXPECT_EQ(refusalOf([&] { retain(testUuid(802), "RETRY", 1, body); }), "StateError: Stale action attempt");
    EXPECT_EQ(refusalOf([&] { retain(testUuid(802), "RETRY", 0, body, testUuid(803)); }),
              "StateError: Unknown Full Sync run");
}

TEST_F(FullSyncStoreRecordTest, OneRetainedActionOfAKindIsFoundPerAttempt) {
    begin(context());
    EXPECT_EQ(runTask(store().attemptRequest(kRun, 0, "FAILURE")), std::nullopt);
    retain(kRequest, "FAILURE", 0, Json{{"request_id", kRequest}});
    EXPECT_EQ(runTask(store().attemptRequest(kRun, 0, "FAILURE")), kRequest);
    EXPECT_EQ(runTask(store().attemptRequest(kRun, 0, "RETRY")), std::nullopt);
    // Retaining a second action of the same kind is allowed; it is the lookup that refuses,
    // because it could not tell which request to send again.
    retain(testUuid(802), "FAILURE", 0, Json{{"request_id", testUuid(802)}});
    EXPECT_EQ(refusalOf([&] { runTask(store().attemptRequest(kRun, 0, "FAILURE")); }),
              "StateError: Ambiguous retained FAILURE action for one attempt");
}

TEST_F(FullSyncStoreRecordTest, AnActionAnswerIsStoredOnceAndOnlyAnEqualAnswerIsAcceptedAgain) {
    begin(context());
    retain(kRequest, "RETRY", 0, Json{{"request_id", kRequest}, {"retry_count", 0}});
    EXPECT_FALSE(runTask(store().actionApplied(kRequest)));
    const Json answered = answer("REQUESTED", 1);
    runTask(store().saveActionResponse(kRequest, run(answered)));
    EXPECT_TRUE(runTask(store().actionApplied(kRequest)));
    EXPECT_EQ(runTask(store().action(kRequest))->rawResponse, WireJson::javascript(answered));

    Json reordered = Json::object();
    // Walking the members backwards gives the same answer in reverse key order. It is accepted,
    // unlike a reordered request, and the text stored first is kept.
    for (auto it = answered.rbegin(); it != answered.rend(); ++it) reordered[it.key()] = it.value();
    runTask(store().saveActionResponse(kRequest, run(reordered)));
    EXPECT_EQ(runTask(store().action(kRequest))->rawResponse, WireJson::javascript(answered));

    EXPECT_EQ(refusalOf([&] { runTask(store().saveActionResponse(kRequest, run(answer("REQUESTED", 2)))); }),
              "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(refusalOf([&] { runTask(store().saveActionResponse(testUuid(802), run(answered))); }),
              "StateError: Unknown Full Sync action");
    // For an unknown request this query answers false, while saving a response for it is refused,
    // so false does not prove that the action exists.
    EXPECT_FALSE(runTask(store().actionApplied(testUuid(802))));
}

TEST_F(FullSyncStoreRecordTest, ARefusedRunRequestIsRecordedOnceAndTheRunCanBeSetAside) {
    begin(context());
    refuseRequest(context(), 409);
    // The state key ends in the hash of the record, so the same refusal maps to the same key and
    // adds no second row.
    refuseRequest(context(), 409);
    const std::vector<Json> failures = runTask(store().requestFailures(kRun));
    ASSERT_EQ(failures.size(), 1u);
    // The members are listed in the order in which they are stored, because the comparison is of
    // text.
    const Json expected{{"context", context().toJson()},
                        {"attempt", 0},
                        {"request", context().request()},
                        {"status", 409},
                        {"code", "BRANCH_MISMATCH"},
                        {"detail", "Branch differs"},
                        {"raw_response", R"({"code":"BRANCH_MISMATCH","detail":"Branch differs"})"}};
    EXPECT_EQ(WireJson::javascript(failures.front()), WireJson::javascript(expected));
    // MAIN_STORE_ID is present beforehand and is left out, so that the failure's key is the one
    // row the query can return.
    EXPECT_EQ(scalar("SELECT state_key FROM local_runtime_state WHERE state_key<>'MAIN_STORE_ID'"),
              "SYNC_REQUEST_FAILURE/" + kRun + "/" + WireJson::canonicalHash(expected));

    const std::string consumer = testUuid(804);
    // Stands for the business step that wanted the sync: it holds its own gate beside FULL_SYNC
    // and has a state row of its own.
    exec("INSERT INTO local_business_gates VALUES('DAY','" + consumer + "')");
    exec("INSERT INTO local_runtime_state VALUES('DAY_CONTROL/" + consumer + "','{}')");
    // Sets the run aside and clears what waited for it in one call: the consumer's gate and the
    // listed state keys go together with the run's own gate, so nothing stays blocked by a run
    // that will not come.
    runTask(store().setAsideRefused(kRun, consumer, {"DAY_CONTROL/" + consumer}));
    EXPECT_EQ(entry().stage, "SUPERSEDED");
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_runtime_state WHERE state_key LIKE 'DAY_CONTROL/%'"), 0);
}

TEST_F(FullSyncStoreRecordTest, OnlyAnUnansweredRunOfThisScopeWithAnAnswerOfFourHundredOrMoreIsRecordedAsRefused) {
    begin(context());
    // No refusal has been recorded yet, so the run may still be made by the service and must not
    // be set aside.
    EXPECT_EQ(refusalOf([&] { runTask(store().setAsideRefused(kRun, std::nullopt, {})); }),
              "StateError: Only a refused run the server never made is set aside");
    const std::string refusal = "StateError: Request result is not an unconfirmed scoped creation";
    EXPECT_EQ(refusalOf([&] { refuseRequest(context(), 0); }), refusal);
    // 399 is the last status that is not an error and 400, further down, is the first that is
    // recorded, which fixes the limit from both sides.
    EXPECT_EQ(refusalOf([&] { refuseRequest(context(), 399); }), refusal);
    // The run id is known but the context differs in its reason, so the refusal does not belong to
    // the request that was stored.
    EXPECT_EQ(refusalOf([&] { refuseRequest(context(FullSyncReason::server), 409); }), refusal);
    EXPECT_EQ(refusalOf([&] { refuseRequest(context(FullSyncReason::user, kOtherRun), 409); }), refusal);
    refuseRequest(context(), 400);
    // An answer proves that the service made the run. From then on no refusal is recorded for it,
    // and the one recorded before no longer allows it to be set aside.
    observe(answer("REQUESTED"));
    EXPECT_EQ(refusalOf([&] { refuseRequest(context(), 409); }), refusal);
    EXPECT_EQ(refusalOf([&] { runTask(store().setAsideRefused(kRun, std::nullopt, {})); }),
              "StateError: Only a refused run the server never made is set aside");
    EXPECT_EQ(runTask(store().requestFailures(kRun)).size(), 1u);
}

TEST_F(FullSyncStoreRecordTest, TheRequestFailuresOfARunAreThoseOfItsOwnIdOnly) {
    const std::string lower = kRun;
    // Gives an id that differs from kRun in letter case alone, which takes at least one letter in
    // kRun. SQLite's LIKE ignores ASCII case by default, so a prefix search with it would return
    // the failures of both runs for either id.
    const std::string upperCase = upper(kRun);
    begin(context());
    refuseRequest(context(), 409);
    // The two ids count as separate runs, so the second cannot begin while the first holds the
    // gate.
    exec("DELETE FROM local_business_gates");
    begin(context(FullSyncReason::user, upperCase));
    refuseRequest(context(FullSyncReason::user, upperCase), 422);
    EXPECT_EQ(runTask(store().requestFailures(lower)).size(), 1u);
    ASSERT_EQ(runTask(store().requestFailures(upperCase)).size(), 1u);
    // The statuses 409 and 422 tell the two records apart, so this also shows that the single
    // failure found is the right one.
    EXPECT_EQ(runTask(store().requestFailures(upperCase)).front()["status"], 422);
}

}  // namespace
}  // namespace tovera::test
