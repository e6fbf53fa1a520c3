/*
 * Drives the store through the ways a held Full Sync success ends: a consumer spends its proof, a
 * Main session transition spends it, or a successor run takes its place. The tests first bring a
 * run to a success that still owns the FULL_SYNC gate, retain the consumer's or the refresh's
 * request as an action, then confirm or adopt and read gates, stages, answers and state back by
 * SQL. The refusal tables call the InTransaction functions inside a job and rely on the thrown
 * refusal to undo that job, so one row's SQL change does not reach the next. The last test
 * resolves chains of superseded runs to their newest member.
 */
#include "main_runtime/write/full_sync_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/main_session_transition.h"

namespace tovera::test {
namespace {

const std::string kConsumer = testUuid(821);
const std::string kCount = testUuid(822);
const std::string kSuccessor = testUuid(823);
const std::string kNextSuccessor = testUuid(824);
// Fills any place where the store must meet an id it does not expect: an unknown run, another
// session, another consumer or a request with no retained action.
const std::string kStranger = testUuid(825);
const std::string kRefresh = testUuid(826);
// Well formed enough to be decoded as a completion hash, so a refusal comes from comparing it with
// the stored completion and not from parsing the answer.
const std::string kForeignHash(64, 'f');

class HeldProofTest : public FullSyncStoreTest {
protected:
    // Lists the gates as name=owner pairs sorted by name, so one comparison shows both which gates
    // are held and which are not. group_concat gives NULL over no rows; ifnull turns that into an
    // empty text, which therefore means that no gate is held.
    std::string gates() {
        return scalar("SELECT ifnull(group_concat(name||'='||owner,','),'') FROM "
                      "(SELECT name,owner FROM local_business_gates ORDER BY name)")
            .value_or("");
    }
    // Answers "none" when the run has no row, which keeps a run that was not stored apart from one
    // in any stage used here.
    std::string stageOf(const std::string& runId) {
        return scalar("SELECT stage FROM local_full_sync_runs WHERE run_id='" + runId + "'").value_or("none");
    }
    std::optional<std::string> rawRun(const std::string& runId = kRun) {
        return scalar("SELECT raw_run FROM local_full_sync_runs WHERE run_id='" + runId + "'");
    }
    // Gives nullopt both for an action that is retained but unanswered and for a request id with
    // no action, so on its own it does not prove that the action exists.
    std::optional<std::string> answerOf(const std::string& requestId) {
        return scalar("SELECT raw_response FROM local_full_sync_actions WHERE request_id='" + requestId + "'");
    }
    std::optional<std::string> stateOf(const std::string& key) {
        return scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='" + key + "'");
    }
    // The refusal is caught outside the job, so the exception has already left the transaction and
    // its writes are dropped. Catching it inside the job would let a refused row's changes commit.
    std::string refusalOfJob(const std::function<void(StorageTransaction&)>& job) {
        return refusalOf([&] { inJob(job); });
    }

    // A held success of `reason` whose proof the consumer is about to spend.
    void consuming(FullSyncReason reason) {
        // The run has to succeed first, because the action is retained for attempt 0 of an
        // existing run and its stage is then moved on to CONSUMING. Afterwards the run still owns
        // FULL_SYNC, and the CONSUME action has a request but no answer, which is where every
        // confirmation below starts.
        succeed(reason);
        runTask(store().retainAction(kRun, kConsumer, "CONSUME", 0,
                                     Json{{"sync_run_id", kRun}, {"request_id", kConsumer}}));
        runTask(store().stage(kRun, "CONSUMING"));
    }
};

// ---- Count and day proofs ----

class ConsumedProofTest : public HeldProofTest {
protected:
    // Names kConsumer as the request that spent the proof. With the defaults it fits what
    // consuming(FullSyncReason::count) stored; a retryCount of 1 makes the answer belong to an
    // attempt other than the one the action was retained for.
    static Json consumedAnswer(FullSyncReason reason = FullSyncReason::count, int retryCount = 0) {
        Json consumed = answer("CONSUMED", retryCount, reason);
        consumed["consumed_request_id"] = kConsumer;
        return consumed;
    }
    // The order of these two members matters: the count confirmation stores and compares the
    // consumer's answer as text.
    static Json countStart() { return Json{{"count_id", kCount}, {"state", "IN_PROGRESS"}}; }

    // The consumer's local effects: the Count takes its gate and is remembered.
    static FullSyncTransition::Step startingCount(const Json& started) {
        // The answer is captured by value, since the step is run later, from inside the store's
        // transaction, when the caller's argument may be gone.
        return [started](const FullSyncTransition& transition) {
            transition.holdIndependent("COUNT", kCount);
            transition.writeState("COUNT_IN_PROGRESS", started);
        };
    }

    void confirm(const Json& consumed, const Json& consumerAnswer, FullSyncTransition::Step apply) {
        runTask(store().confirmConsumed(run(consumed), kConsumer, consumerAnswer, std::move(apply)));
    }
};

TEST_F(ConsumedProofTest, TheConsumersWritesTheAnswerAndTheGateReleaseCommitTogether) {
    consuming(FullSyncReason::count);
    confirm(consumedAnswer(), countStart(), startingCount(countStart()));

    // COUNT is the only gate left, so FULL_SYNC was released in the same confirmation that let the
    // step take COUNT.
    EXPECT_EQ(gates(), "COUNT=" + kCount);
    EXPECT_EQ(stateOf("COUNT_IN_PROGRESS"), WireJson::javascript(countStart()));
    EXPECT_EQ(answerOf(kConsumer), WireJson::javascript(countStart()));
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    // The stored run is now the CONSUMED answer passed to the confirmation. A session confirmation
    // differs here: it leaves the stored run as it was.
    EXPECT_EQ(rawRun(), WireJson::javascript(consumedAnswer()));

    // A repeat only compares the answer: the consumer is not applied twice.
    confirm(consumedAnswer(), countStart(), [](const FullSyncTransition&) {
        throw StateError("A spent proof is not applied again");
    });
    // Holds the same members and values as countStart() in the opposite order. Json keeps
    // insertion order, so only the text differs, and that is enough for a conflict.
    const Json reordered{{"state", "IN_PROGRESS"}, {"count_id", kCount}};
    EXPECT_EQ(refusalOf([&] { confirm(consumedAnswer(), reordered, startingCount(reordered)); }),
              "RequestIntentConflict: RequestIntentConflict")
        << "the stored answer is compared as its exact text";
    EXPECT_EQ(answerOf(kConsumer), WireJson::javascript(countStart()));
}

TEST_F(ConsumedProofTest, AFailingConsumerLeavesTheProofUnspentAndTheNextTryAppliesIt) {
    consuming(FullSyncReason::newDay);
    // Taken before the failing try, so the check below can show that the service's CONSUMED answer
    // was dropped along with the consumer's writes.
    const std::optional<std::string> succeeded = rawRun();
    const std::string failure = refusalOf([&] {
        confirm(consumedAnswer(FullSyncReason::newDay), countStart(), [](const FullSyncTransition& transition) {
            // Both writes come before the throw. If the step ran outside the confirmation's
            // transaction, the DAY gate and DAY_AUTHORITY would survive and the checks below would
            // find them.
            transition.holdIndependent("DAY", kCount);
            transition.writeState("DAY_AUTHORITY", Json{{"opening_id", kCount}});
            throw StateError("Day opening could not be applied");
        });
    });
    EXPECT_EQ(failure, "StateError: Day opening could not be applied");
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    EXPECT_EQ(stateOf("DAY_AUTHORITY"), std::nullopt);
    EXPECT_EQ(answerOf(kConsumer), std::nullopt);
    EXPECT_EQ(stageOf(kRun), "CONSUMING");
    EXPECT_EQ(rawRun(), succeeded);

    // The same request succeeds on a second try with a step that works, so a failed step must
    // leave the run in CONSUMING with its gate and its unanswered action, or there would be
    // nothing to resume from.
    confirm(consumedAnswer(FullSyncReason::newDay), countStart(), [](const FullSyncTransition& transition) {
        transition.holdIndependent("DAY", kCount);
    });
    EXPECT_EQ(gates(), "DAY=" + kCount);
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
}

TEST_F(ConsumedProofTest, AConfirmationIsRefusedUnlessTheServiceConsumedThisRetainedProof) {
    consuming(FullSyncReason::count);
    struct Case {
        std::string name;
        std::string change;  // SQL run in the confirmation's transaction first
        Json consumed;
        std::string requestId;
        std::string expected;
    };
    const std::string conflict = "RequestIntentConflict: RequestIntentConflict";
    const std::string foreign = "FormatException: Foreign Full Sync run/scope/session/reason";
    // Carries the right consumer id, so the unknown run id is the only thing wrong with this
    // answer.
    Json unknownRun = answer("CONSUMED", 0, FullSyncReason::count, kStranger);
    unknownRun["consumed_request_id"] = kConsumer;
    Json otherConsumer = consumedAnswer();
    otherConsumer["consumed_request_id"] = kStranger;
    Json otherCompletion = consumedAnswer();
    otherCompletion["completion_hash"] = kForeignHash;
    // The row for the user reason needs both the stored context and the answer changed. Changing
    // the answer alone would be refused earlier as a foreign reason, as the newDay row shows, and
    // the check for reasons that hold no proof would not be reached.
    const std::string userContext = WireJson::javascript(context(FullSyncReason::user).toJson());
    // The rows depart from the accepted confirmation in the fact their name gives, and the
    // expected text tells which check stopped them. In the attempt row, for example, the action
    // was retained for attempt 0 while the answer has retry count 1, which is a request conflict.
    // In the cursor row both revisions move together to 901, so they still agree with each other
    // but no longer with the completion that was submitted.
    const Case cases[] = {
        {"a run this Main never began", "", unknownRun, kConsumer, foreign},
        {"a run of another reason", "", consumedAnswer(FullSyncReason::newDay), kConsumer, foreign},
        {"a run the service has not consumed", "", answer("SUCCEEDED", 0, FullSyncReason::count), kConsumer,
         "StateError: Unconfirmed held transition"},
        {"a run of a reason that holds no proof",
         "UPDATE local_full_sync_runs SET context_json='" + userContext + "'", consumedAnswer(FullSyncReason::user),
         kConsumer, "StateError: Unconfirmed held transition"},
        {"no retained action", "", consumedAnswer(), kStranger, conflict},
        {"an action of another kind",
         "INSERT INTO local_full_sync_actions(request_id,run_id,attempt,kind,raw_request) VALUES('" + kStranger +
             "','" + kRun + "',0,'REFRESH','{\"request_id\":\"" + kConsumer + "\"}')",
         consumedAnswer(), kStranger, conflict},
        {"an action of an earlier attempt", "", consumedAnswer(FullSyncReason::count, 1), kConsumer, conflict},
        {"another consumer's request", "", otherConsumer, kConsumer, conflict},
        {"a completion the Main did not submit", "", otherCompletion, kConsumer,
         "StateError: Consumed proof lacks retained completion"},
        {"a cursor moved on since", "UPDATE local_sync_state SET applied_revision='901',acknowledged_revision='901'",
         consumedAnswer(), kConsumer, "StateError: Local completion evidence is incomplete"},
    };
    for (const Case& row : cases) {
        const std::string outcome = refusalOfJob([&](StorageTransaction& transaction) {
            // Runs in the same transaction as the confirmation, so the confirmation sees the
            // change and the refusal then takes it back.
            if (!row.change.empty()) transaction.connection().exec(row.change);
            FullSyncStore::confirmConsumedInTransaction(transaction, run(row.consumed), row.requestId, countStart(),
                                                        startingCount(countStart()));
        });
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
    // Checked once after the whole table: a row that was accepted, or whose change had been
    // committed, would show up here as another gate, stage or answer.
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    EXPECT_EQ(stageOf(kRun), "CONSUMING");
    EXPECT_EQ(answerOf(kConsumer), std::nullopt);
}

// ---- Main session proofs ----

class SessionProofTest : public HeldProofTest {
protected:
    // Copies the session and the result out of the run it is built from, so answer and run agree
    // by construction. A logout reports state RELEASED, and any other reason given here reports
    // bootstrap_state READY.
    static Json transitionAnswer(FullSyncReason reason, const Json& proved) {
        Json answer{{"session_id", proved["session_id"]}};
        if (reason == FullSyncReason::logout) {
            answer["state"] = "RELEASED";
        } else {
            answer["bootstrap_state"] = "READY";
        }
        answer["sync_result"] = proved["result"];
        return answer;
    }
    // Passes the text along with its parsed form because the text is what the store keeps as the
    // consumer's answer, while the parsed object and the run are there to be checked.
    static MainSessionTransitionResult result(const std::string& text, const Json& proved) {
        return MainSessionTransitionResult(text, syncObject(text), run(proved));
    }
    static MainSessionTransitionResult result(FullSyncReason reason) {
        const Json proved = answer("SUCCEEDED", 0, reason);
        return result(WireJson::javascript(transitionAnswer(reason, proved)), proved);
    }
    static FullSyncTransition::Step releasingSession() {
        return [](const FullSyncTransition& transition) {
            // Written in this member order because the logout test compares the stored state with
            // a literal text.
            transition.writeState("MAIN_SESSION", Json{{"session_id", kSession}, {"state", "RELEASED"}});
        };
    }

    void confirm(const MainSessionTransitionResult& transition, FullSyncTransition::Step apply) {
        runTask(store().confirmMainSessionConsumed(kRun, kConsumer, transition, std::move(apply)));
    }
};

TEST_F(SessionProofTest, ABootstrapIsAppliedWithItsAnswerAndReleasesTheGateKeepingTheStoredRun) {
    consuming(FullSyncReason::bootstrap);
    const std::optional<std::string> succeeded = rawRun();
    const MainSessionTransitionResult ready = result(FullSyncReason::bootstrap);
    // The step takes its own gate while the run still holds FULL_SYNC. The confirmation gives up
    // FULL_SYNC afterwards in the same transaction, so there is no committed moment without a
    // gate.
    confirm(ready, [](const FullSyncTransition& transition) { transition.holdIndependent("BOOTSTRAP", kSession); });

    EXPECT_EQ(gates(), "BOOTSTRAP=" + kSession);
    EXPECT_EQ(answerOf(kConsumer), ready.rawText());
    EXPECT_EQ(stageOf(kRun), "CONSUMED");
    // A session transition carries the run as SUCCEEDED, and confirming it moves only the local
    // stage to CONSUMED; the stored run text stays byte for byte what it was.
    EXPECT_EQ(rawRun(), succeeded);

    // A repeat compares canonical JSON: the same answer in another key order is the same answer.
    const Json proved = answer("SUCCEEDED", 0, FullSyncReason::bootstrap);
    const Json readyAnswer = transitionAnswer(FullSyncReason::bootstrap, proved);
    const Json reordered{{"sync_result", readyAnswer["sync_result"]},
                         {"bootstrap_state", "READY"},
                         {"session_id", kSession}};
    // The step throws if it is called, so a repeat that returns normally proves that the session's
    // effects were not applied a second time.
    confirm(result(WireJson::javascript(reordered), proved),
            [](const FullSyncTransition&) { throw StateError("A spent proof is not applied again"); });
    // One extra member is a different answer even though the run inside it is unchanged, so it
    // conflicts, and the first answer stays stored.
    Json moved = readyAnswer;
    moved["user_id"] = kStranger;
    EXPECT_EQ(refusalOf([&] {
                  confirm(result(WireJson::javascript(moved), proved), releasingSession());
              }),
              "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(answerOf(kConsumer), ready.rawText());
}

TEST_F(SessionProofTest, ALogoutTheServiceAlreadyConsumedCanStillBeConfirmed) {
    consuming(FullSyncReason::logout);
    Json consumed = answer("CONSUMED", 0, FullSyncReason::logout);
    consumed["consumed_request_id"] = kConsumer;
    // Records the service's CONSUMED answer before the Main has applied the logout, as when the
    // reply to the consumer's request was lost but a later look at the run came through.
    observe(consumed);
    ASSERT_EQ(gates(), "FULL_SYNC=" + kRun) << "a consumed answer alone releases nothing";

    // The transition still shows the run as SUCCEEDED while the stored one says CONSUMED.
    // Confirmation must accept that pair, or a logout already consumed at the service would keep
    // FULL_SYNC held for good.
    confirm(result(FullSyncReason::logout), releasingSession());
    EXPECT_EQ(gates(), "");
    EXPECT_EQ(stateOf("MAIN_SESSION"), R"({"session_id":")" + kSession + R"(","state":"RELEASED"})");
    EXPECT_EQ(rawRun(), WireJson::javascript(consumed));
}

TEST_F(SessionProofTest, ASessionConfirmationIsRefusedUnlessItsRetainedProofStillHolds) {
    consuming(FullSyncReason::logout);
    const Json proved = answer("SUCCEEDED", 0, FullSyncReason::logout);
    Json otherSession = proved;
    // The session is changed both on the run and inside its result, so the answer built from it is
    // consistent in itself and disagrees only with the stored run.
    otherSession["session_id"] = kStranger;
    otherSession["result"]["session_id"] = kStranger;
    Json otherCompletion = proved;
    otherCompletion["completion_hash"] = kForeignHash;
    // Builds the SQL that swaps the stored run for another answer. It needs no WHERE because this
    // test stores a single run.
    const auto storedRun = [](const Json& stored) {
        return "UPDATE local_full_sync_runs SET raw_run='" + WireJson::javascript(stored) + "'";
    };
    struct Case {
        std::string name;
        std::string change;  // SQL run in the confirmation's transaction first
        std::string runId;
        std::string consumerId;
        MainSessionTransitionResult transition;
        std::string expected;
    };
    const std::string unconfirmed = "StateError: Unconfirmed Main session transition";
    const std::string conflict = "RequestIntentConflict: RequestIntentConflict";
    // Shared by the rows whose fault lies in the ids or in the stored rows, so the transition
    // itself is valid in them and cannot be the cause of their refusal.
    const MainSessionTransitionResult released = result(FullSyncReason::logout);
    // The run's state and the answer's fit are told apart from the retained request by their
    // messages. A run put back to RECONCILING is an unconfirmed transition, a FAILURE action under
    // the given id is a request conflict, and a stored run with another completion hash is refused
    // although the transition carries the right one.
    const Case cases[] = {
        {"a run this Main never began", "", kStranger, kConsumer, released, unconfirmed},
        {"a run still reconciling", storedRun(answer("RECONCILING", 0, FullSyncReason::logout)), kRun, kConsumer,
         released, unconfirmed},
        {"an answer for another session", "", kRun, kConsumer,
         result(WireJson::javascript(transitionAnswer(FullSyncReason::logout, otherSession)), otherSession),
         "FormatException: Invalid Main transition response"},
        {"no retained action", "", kRun, kStranger, released, conflict},
        {"an action of another kind",
         "INSERT INTO local_full_sync_actions(request_id,run_id,attempt,kind,raw_request) VALUES('" + kStranger +
             "','" + kRun + "',0,'FAILURE','{}')",
         kRun, kStranger, released, conflict},
        {"a completion the Main did not submit", storedRun(otherCompletion), kRun, kConsumer, released,
         "StateError: Session consumer lacks retained completion"},
        {"a cursor moved on since",
         "UPDATE local_sync_state SET applied_revision='901',acknowledged_revision='901'", kRun, kConsumer,
         released, "StateError: Local completion evidence is incomplete"},
    };
    for (const Case& row : cases) {
        const std::string outcome = refusalOfJob([&](StorageTransaction& transaction) {
            if (!row.change.empty()) transaction.connection().exec(row.change);
            FullSyncStore::confirmMainSessionConsumedInTransaction(transaction, row.runId, row.consumerId,
                                                                   row.transition, releasingSession());
        });
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);
    // releasingSession() would have written this key, so its absence shows that no refused row
    // left the session marked as released.
    EXPECT_EQ(stateOf("MAIN_SESSION"), std::nullopt);
    EXPECT_EQ(answerOf(kConsumer), std::nullopt);
}

// ---- Successors and lineage ----

class SuccessorTest : public HeldProofTest {
protected:
    // A successor that can be adopted is REQUESTED at attempt 0 and names the held run in
    // supersedes_run_id. The defaults give that; each argument spoils one part of it.
    static Json successorAnswer(const std::string& supersedes = kRun, FullSyncReason reason = FullSyncReason::newDay,
                                const std::string& runId = kSuccessor) {
        Json successor = answer("REQUESTED", 0, reason, runId);
        successor["supersedes_run_id"] = supersedes;
        return successor;
    }
    // The refresh that asked for `successor`, retained on the held run as the coordinator retains it.
    void retainRefresh(const Json& successor, const std::string& heldRunId = kRun) {
        // The action belongs to the held run, not to the successor, which has no row yet. Its
        // attempt 0 is the held run's attempt.
        runTask(store().retainAction(heldRunId, kRefresh, "REFRESH", 0,
                                     Json{{"run_id", successor.at("id")}, {"request_id", kRefresh}, {"retry_count", 0}}));
    }
    // Goes by way of the retained refresh, so the answer is stored under kRefresh together with
    // the adoption. Tests that want the adoption rules alone call adoptSuccessorInTransaction
    // instead.
    void adopt(const Json& successor, const std::string& heldRunId = kRun) {
        runTask(store().adoptSuccessor(kRefresh, heldRunId, run(successor)));
    }
    // Every row the store writes, to show that a replay writes none.
    std::string storeRows() {
        // A run with no answer has a NULL raw_run, and joining NULL with || makes the whole row
        // NULL, which group_concat skips. The ifnull keeps such a run in the snapshot.
        return scalar("SELECT group_concat(row,'|') FROM ("
                      "SELECT run_id||stage||attempt||ifnull(raw_run,'') AS row FROM local_full_sync_runs "
                      "UNION ALL SELECT run_id||attempt FROM local_full_sync_attempts "
                      "UNION ALL SELECT name||owner FROM local_business_gates)")
            .value_or("");
    }
};

TEST_F(SuccessorTest, ASuccessorReplacesTheHeldRunTakesItsGateAndEndsItsLineage) {
    succeed(FullSyncReason::newDay);
    retainRefresh(successorAnswer());
    adopt(successorAnswer());
    EXPECT_EQ(answerOf(kRefresh), WireJson::javascript(successorAnswer()));

    EXPECT_EQ(stageOf(kRun), "SUPERSEDED");
    // The gate changes owner in the adoption itself, so other business stays blocked between the
    // old run and the new one.
    EXPECT_EQ(gates(), "FULL_SYNC=" + kSuccessor);
    const FullSyncEntry adopted = entry(kSuccessor);
    // The stored context is the held run's with only the run id replaced; reason, scope and
    // session carry over.
    EXPECT_EQ(WireJson::javascript(adopted.context.toJson()),
              WireJson::javascript(context(FullSyncReason::newDay, kSuccessor).toJson()));
    EXPECT_EQ(adopted.attempt, 0);
    EXPECT_EQ(adopted.stage, "REQUESTED");
    EXPECT_EQ(rawRun(kSuccessor), WireJson::javascript(successorAnswer()));
    EXPECT_EQ(runTask(store().resolveHeldLineage(kRun)), kSuccessor);

    const std::string before = storeRows();
    adopt(successorAnswer());
    EXPECT_EQ(storeRows(), before) << "a replay writes nothing";
    const std::string replay = "StateError: Foreign successor replay";
    // The first answer names another held run and the second has another reason, both under the
    // successor id that is already adopted. They go straight to the adoption because through
    // adopt() the answer stored for the refresh would refuse them first, as the conflict further
    // down shows.
    for (const Json& foreign : {successorAnswer(kStranger), successorAnswer(kRun, FullSyncReason::count)}) {
        EXPECT_EQ(refusalOfJob([&](StorageTransaction& transaction) {
                      FullSyncStore::adoptSuccessorInTransaction(transaction.connection(), kRun, run(foreign));
                  }),
                  replay);
    }
    EXPECT_EQ(refusalOf([&] { adopt(successorAnswer(kStranger)); }), "RequestIntentConflict: RequestIntentConflict")
        << "another answer to the same refresh";
    EXPECT_EQ(storeRows(), before);
}

TEST_F(SuccessorTest, OnlyAFreshSuccessorOfTheGateHoldingHeldSuccessIsAdopted) {
    succeed(FullSyncReason::newDay);
    // This successor names the right held run and is at attempt 0, so its state is its only fault.
    // A run already reconciling has moved past the fresh state in which it may be adopted.
    Json reconciling = answer("RECONCILING", 0, FullSyncReason::newDay, kSuccessor);
    reconciling["supersedes_run_id"] = kRun;
    Json retried = successorAnswer();
    retried["retry_count"] = 1;
    // A successor must stay in the held run's session; otherwise another session could take over a
    // gate it did not earn.
    Json otherSession = successorAnswer();
    otherSession["session_id"] = kStranger;
    struct Case {
        std::string name;
        std::string change;  // SQL run in the adoption's transaction first
        std::string heldRunId;
        Json successor;
        std::string expected;
    };
    const std::string invalid = "StateError: Invalid held successor";
    // In the first row the successor names the same unknown run that is given as held, so the
    // missing row is what stops it. In the gate row everything fits except that the held run no
    // longer owns FULL_SYNC, which shows that a stage of SUCCEEDED is not enough by itself.
    const Case cases[] = {
        {"a held run this Main never began", "", kStranger, successorAnswer(kStranger),
         "StateError: Unknown Full Sync run"},
        {"a held run not yet proved",
         "UPDATE local_full_sync_runs SET raw_run='" +
             WireJson::javascript(answer("RECONCILING", 0, FullSyncReason::newDay)) + "'",
         kRun, successorAnswer(), invalid},
        {"a held run that lost its gate", "DELETE FROM local_business_gates", kRun, successorAnswer(), invalid},
        {"a successor of another run", "", kRun, successorAnswer(kStranger), invalid},
        {"a successor already reconciling", "", kRun, reconciling, invalid},
        {"a successor already retried", "", kRun, retried, invalid},
        {"a successor of another session", "", kRun, otherSession, invalid},
        {"a successor of another reason", "", kRun, successorAnswer(kRun, FullSyncReason::count), invalid},
    };
    for (const Case& row : cases) {
        const std::string outcome = refusalOfJob([&](StorageTransaction& transaction) {
            if (!row.change.empty()) transaction.connection().exec(row.change);
            FullSyncStore::adoptSuccessorInTransaction(transaction.connection(), row.heldRunId, run(row.successor));
        });
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
    EXPECT_EQ(stageOf(kRun), "SUCCEEDED");
    EXPECT_EQ(stageOf(kSuccessor), "none");
    EXPECT_EQ(gates(), "FULL_SYNC=" + kRun);

    // The refresh's answer is kept only with its adoption, so the same refresh is asked again.
    retainRefresh(successorAnswer(kStranger));
    EXPECT_EQ(refusalOf([&] { adopt(successorAnswer(kStranger)); }), invalid);
    // The answer and the adoption share one transaction, so the refused adoption also takes back
    // the answer. Were the answer kept, the refresh would count as done with no successor stored.
    EXPECT_EQ(answerOf(kRefresh), std::nullopt);
    EXPECT_EQ(stageOf(kSuccessor), "none");
}

TEST_F(SuccessorTest, ALineageResolvesToItsNewestDurableRun) {
    struct StoredRun {
        std::string runId;
        std::string stage;
        std::string supersedes;  // empty for the first run of a lineage
        FullSyncReason reason = FullSyncReason::count;
    };
    struct Case {
        std::string name;
        std::vector<StoredRun> runs;
        std::string start;
        std::string expected;
    };
    // These three form a chain in which each run names the one before it, so resolving has to look
    // for the run that points back at the current one.
    const StoredRun held{kRun, "SUPERSEDED", ""};
    const StoredRun successor{kSuccessor, "SUPERSEDED", kRun};
    const StoredRun newest{kNextSuccessor, "REQUESTED", kSuccessor};
    const std::string oneSuccessor = "StateError: One durable held-success successor required";
    // Only a SUPERSEDED run needs a successor; a run in another stage, or one with no row,
    // resolves to itself. In the cycle row kSuccessor supersedes kRun and kRun supersedes
    // kSuccessor, so the walk from kRun comes back to kRun and must be stopped instead of looping.
    const Case cases[] = {
        {"three runs", {held, successor, newest}, kRun, kNextSuccessor},
        {"from the middle", {held, successor, newest}, kSuccessor, kNextSuccessor},
        {"a run that is not superseded", {{kRun, "SUCCEEDED", ""}}, kRun, kRun},
        {"a run this Main never stored", {}, kRun, kRun},
        {"a run set aside as never made", {held}, kRun, oneSuccessor},
        {"two successors", {held, {kSuccessor, "REQUESTED", kRun}, {kNextSuccessor, "REQUESTED", kRun}}, kRun,
         oneSuccessor},
        {"a successor of another reason", {held, {kSuccessor, "REQUESTED", kRun, FullSyncReason::newDay}}, kRun,
         "StateError: Foreign held-success lineage"},
        {"a cycle", {{kRun, "SUPERSEDED", kSuccessor}, successor}, kRun, "StateError: Cyclic held-success lineage"},
        {"a run id that is no UUID", {}, "run-1", "FormatException: Expected UUID id"},
    };
    for (const Case& row : cases) {
        std::string outcome;
        inJob([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // The savepoint lets each case remove its own runs although the job itself ends
            // normally and commits.
            db.exec("SAVEPOINT lineage");
            for (const StoredRun& stored : row.runs) {
                // The link to the earlier run goes only into the raw answer, since the insert
                // below has no column for it. The state is REQUESTED for every row; the stage
                // column alone says which runs are superseded.
                Json raw = answer("REQUESTED", 0, stored.reason, stored.runId);
                if (!stored.supersedes.empty()) raw["supersedes_run_id"] = stored.supersedes;
                db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) "
                           "VALUES(?,?,0,?,?)")
                    .bindText(1, stored.runId)
                    .bindText(2, WireJson::javascript(context(stored.reason, stored.runId).toJson()))
                    .bindText(3, stored.stage)
                    .bindText(4, WireJson::javascript(raw))
                    .run();
                db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt) VALUES(?,0)")
                    .bindText(1, stored.runId)
                    .run();
            }
            std::string newest;
            // Caught inside the job, unlike in the refusal tables, because control has to reach
            // the rollback to the savepoint and the result must be kept either way.
            const std::string refusal =
                refusalOf([&] { newest = FullSyncStore::resolveHeldLineageInTransaction(db, row.start); });
            // refusalOf gives "accepted" when nothing was thrown, and then the resolved run id is
            // the outcome to compare.
            outcome = refusal == "accepted" ? newest : refusal;
            // ROLLBACK TO undoes the inserted rows but leaves the savepoint open, so RELEASE
            // follows to close it before the job ends.
            db.exec("ROLLBACK TO lineage");
            db.exec("RELEASE lineage");
        });
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
}

}  // namespace
}  // namespace tovera::test
