/*
 * Drives the transition capability and the Count settlement against a SQLite store, and judges
 * them by refusal texts and by the rows left behind. The transition tests run a step inside a
 * storage job, let a copy of the capability outlive it, and then read the gate, state and document
 * tables. The settlement tests build on the same fixture: a run is made to succeed, gates are
 * inserted, and a restore callback supplies the evidence that becomes the stored proof. Gate
 * owners are the shared state throughout, so a refused settlement must leave them exactly as they
 * were.
 */
#include "main_runtime/write/full_sync_transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// The three ids differ so that a gate held or released under the wrong owner shows up in the text
// that gates() returns.
const std::string kCount = testUuid(811);
const std::string kControl = testUuid(812);
const std::string kOpening = testUuid(813);

class FullSyncTransitionTest : public FullSyncStoreTest {
protected:
    // Renders the gate table as one comparable string, such as "COUNT=<owner>,DAY=<owner>". The
    // inner ORDER BY fixes the order by name, whatever the insertion order. With no rows
    // group_concat yields NULL, which ifnull turns into an empty string, so "" means that no gate
    // is held.
    std::string gates() {
        return scalar("SELECT ifnull(group_concat(name||'='||owner,','),'') FROM "
                      "(SELECT name,owner FROM local_business_gates ORDER BY name)")
            .value_or("");
    }
};

TEST_F(FullSyncTransitionTest, TheCapabilityWritesOnlyWhileItsStepRuns) {
    std::string afterStep;
    inJob([&](StorageTransaction& transaction) {
        // Declared outside the step so that the copy survives run(); the optional lets it exist
        // before there is a capability to copy.
        std::optional<FullSyncTransition> kept;
        FullSyncTransition::run(transaction, [&](const FullSyncTransition& transition) {
            transition.holdIndependent("COUNT", kCount);
            transition.holdIndependent("DAY", kControl);
            // kOpening owns neither gate, so both releases must leave the rows in place without
            // throwing. A throw here would abort the step before the later writes.
            transition.releaseDay(kOpening);
            transition.releaseCount(kOpening);
            transition.writeState("DAY_AUTHORITY", Json{{"control", kControl}});
            transition.putProjection("BRANCH_DAY_CONTROL", scope().branchId(), R"({"id":"day"})");
            kept.emplace(transition);
        });
        // Called while the transaction is still open, so the refusal is tied to the end of the
        // step and not to the end of the job. kCount really owns the COUNT gate, so a release that
        // still worked would also show in the gates check below.
        afterStep = refusalOf([&] { kept->releaseCount(kCount); });
    });
    EXPECT_EQ(afterStep, "StateError: Transition capability expired");
    EXPECT_EQ(gates(), "COUNT=" + kCount + ",DAY=" + kControl) << "a release by another owner changes nothing";
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='DAY_AUTHORITY'"),
              R"({"control":")" + kControl + R"("})");
    EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='BRANCH_DAY_CONTROL'"), R"({"id":"day"})");
}

TEST_F(FullSyncTransitionTest, AFailingStepExpiresTheCapabilityAndItsWritesRollBack) {
    std::string afterStep;
    // Two refusals are captured at different depths: this outer one sees what leaves the job, the
    // inner one what the kept copy answers after its step has thrown.
    const std::string failure = refusalOf([&] {
        inJob([&](StorageTransaction& transaction) {
            std::optional<FullSyncTransition> kept;
            try {
                FullSyncTransition::run(transaction, [&](const FullSyncTransition& transition) {
                    transition.holdIndependent("LEASE", kSession);
                    kept.emplace(transition);
                    throw StateError("Consumer apply failed");
                });
            } catch (const StateError&) {
                afterStep = refusalOf([&] { kept->holdIndependent("LEASE", kSession); });
                // The rethrow lets the failure reach inJob, which is what undoes the LEASE gate.
                // If it were swallowed here, the job would end normally and the outer capture
                // would see no failure.
                throw;
            }
        });
    });
    EXPECT_EQ(failure, "StateError: Consumer apply failed");
    EXPECT_EQ(afterStep, "StateError: Transition capability expired");
    EXPECT_EQ(gates(), "");
}

TEST_F(FullSyncTransitionTest, OnlyTheIndependentGatesCanBeHeld) {
    // "accepted" is the text refusalOf gives when the call throws nothing, so permitted and
    // refused gates can share one table.
    const std::pair<std::string, std::string> cases[] = {
        {"COUNT", "accepted"},
        {"DAY", "accepted"},
        {"BOOTSTRAP", "accepted"},
        {"LEASE", "accepted"},
        {"FULL_SYNC", "ArgumentError: gate must be COUNT, DAY, BOOTSTRAP or LEASE: FULL_SYNC"},
        {"PAYMENT_CONFIGURATION",
         "ArgumentError: gate must be COUNT, DAY, BOOTSTRAP or LEASE: PAYMENT_CONFIGURATION"},
    };
    for (const auto& [gate, expected] : cases) {
        std::string outcome;
        // Each gate gets a job of its own, and a refusal is caught inside the step, so it does not
        // end the job. Accepted holds therefore accumulate across iterations for the final check.
        inJob([&](StorageTransaction& transaction) {
            FullSyncTransition::run(transaction, [&](const FullSyncTransition& transition) {
                outcome = refusalOf([&] { transition.holdIndependent(gate, kCount); });
            });
        });
        EXPECT_EQ(outcome, expected) << gate;
    }
    // All four gates have the same owner, so one owner may hold several gates at once. The order
    // here is alphabetical, not that of the table above.
    EXPECT_EQ(gates(), "BOOTSTRAP=" + kCount + ",COUNT=" + kCount + ",DAY=" + kCount + ",LEASE=" + kCount);
}

class CountSettlementTest : public FullSyncTransitionTest {
protected:
    // Builds what a restore callback returns. Both ids can be replaced, so a case can offer
    // another Count's evidence or a control id that is no UUID while the other fields stay valid.
    static Json evidence(const std::string& countId = kCount, const Json& controlId = kControl) {
        return Json{{"count_id", countId},
                    {"control_id", controlId},
                    {"opening_id", kOpening},
                    {"business_date", "2025-03-01"}};
    }

    // A released USER run proves the Main's state; the Count and its day control hold their gates.
    void settleable(FullSyncReason reason = FullSyncReason::user) {
        succeed(reason);
        // The gates are written with plain SQL, without a transition step. Their owners must match
        // heldGates(), which the refusal tests compare against.
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "'),('DAY','" + kControl + "')");
    }

    // Makes a callback that ignores the transaction and the completion and returns fixed evidence.
    // The evidence is captured by value because the callback outlives this function's parameter.
    static CountRestoration restoring(Json restored) {
        return [restored](const StorageTransaction&, const FullSyncCompletion&) { return restored; };
    }

    // Takes the store's task-based path with the fixture's run and session. The refusal table
    // below calls settleCountInTransaction directly instead, because it has to alter rows in the
    // same transaction first.
    Json settle(const CountRestoration& restore, const std::string& countId = kCount) {
        return runTask(store().settleCount(kRun, countId, kSession, restore));
    }

    // The gates expected after a refused settlement: the two rows settleable() inserted, and no
    // FULL_SYNC gate.
    std::string heldGates() { return "COUNT=" + kCount + ",DAY=" + kControl; }
};

TEST_F(CountSettlementTest, ASettlementStoresItsProofOnceAndReleasesTheCountAndDayGatesTogether) {
    settleable();
    // The callback shares ownership of the string, so its write has valid storage wherever and
    // whenever the task runs it.
    auto seenCompletion = std::make_shared<std::string>();
    const Json proof = settle([seenCompletion](const StorageTransaction&, const FullSyncCompletion& completion) {
        *seenCompletion = completion.hash();
        return evidence();
    });
    EXPECT_EQ(*seenCompletion, completion().hash());
    // The proof joins two sources: the Count, control, opening and business date match the
    // evidence, while scope, run, session, retry count and checkpoint describe the run and its
    // completion.
    const Json expected{{"scope_key", scope().key()},
                        {"count_id", kCount},
                        {"run_id", kRun},
                        {"session_id", kSession},
                        {"retry_count", 0},
                        {"checkpoint_id", kCheckpoint},
                        {"checkpoint_hash", completion().checkpointHash()},
                        {"control_id", kControl},
                        {"opening_id", kOpening},
                        {"business_date", "2025-03-01"}};
    // Comparing serialized text checks the exact form, which is also the form expected in
    // raw_proof below.
    EXPECT_EQ(WireJson::javascript(proof), WireJson::javascript(expected));
    EXPECT_EQ(scalar("SELECT run_id||' '||raw_proof FROM local_count_settlements WHERE count_id='" + kCount + "'"),
              kRun + " " + WireJson::javascript(expected));
    EXPECT_EQ(gates(), "");

    // Sets up a state in which a first settlement would be refused, since a FULL_SYNC gate is
    // held. The repeat must therefore be answered from the stored proof before the gates are
    // examined, and must leave the new COUNT gate alone.
    exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "'),('FULL_SYNC','" + testUuid(9) + "')");
    // The callback throws if it is run at all, so a repeat that restored the Count again would
    // fail the test.
    const Json again = settle([](const StorageTransaction&, const FullSyncCompletion&) -> Json {
        throw StateError("Settled Counts are not restored again");
    });
    EXPECT_EQ(WireJson::javascript(again), WireJson::javascript(expected));
    EXPECT_EQ(gates(), "COUNT=" + kCount + ",FULL_SYNC=" + testUuid(9)) << "a repeat writes nothing";
}

TEST_F(CountSettlementTest, TheDayHeldByTheCountsStartIsReleasedWithTheCount) {
    succeed(FullSyncReason::user);
    // Here the DAY gate belongs to the Count itself, although the evidence names kControl as the
    // day control. Together with the previous test this shows that either owner lets the gate be
    // released.
    exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "'),('DAY','" + kCount + "')");
    settle(restoring(evidence()));
    EXPECT_EQ(gates(), "");
}

TEST_F(CountSettlementTest, ASettlementIsRefusedUnlessAReleasedVerifiedSynchronizationProvesTheCount) {
    settleable();
    struct Case {
        std::string name;
        std::string change;  // SQL run in the settlement's transaction first
        std::string runId;
        std::string countId;
        std::string sessionId;
        Json restored;
        std::string expected;
    };
    // Five different causes share this message, so the row name printed on failure is what tells
    // them apart.
    const std::string unreleased = "StateError: Count settlement requires a released verified synchronization";
    // Apart from the cause it names, each row keeps valid inputs. The last one also shows an order
    // of checks: "count-1" does not own the COUNT gate, yet the answer is the UUID refusal and not
    // the gate one.
    const Case cases[] = {
        {"another session", "", kRun, kCount, testUuid(9), evidence(), unreleased},
        {"an unknown run", "", testUuid(9), kCount, kSession, evidence(), unreleased},
        {"a Full Sync under way", "INSERT INTO local_business_gates VALUES('FULL_SYNC','" + testUuid(9) + "')", kRun,
         kCount, kSession, evidence(), unreleased},
        {"a run no longer SUCCEEDED", "UPDATE local_full_sync_runs SET stage='CONSUMED'", kRun, kCount, kSession,
         evidence(), unreleased},
        {"a run without its completion", "UPDATE local_full_sync_runs SET attempt=1", kRun, kCount, kSession,
         evidence(), unreleased},
        {"the COUNT gate of another Count", "UPDATE local_business_gates SET owner='" + testUuid(9) + "' WHERE name='COUNT'",
         kRun, kCount, kSession, evidence(), "StateError: Count settlement gate scope differs"},
        {"a cursor moved on since", "UPDATE local_sync_state SET applied_revision='901',acknowledged_revision='901'",
         kRun, kCount, kSession, evidence(), "StateError: Local completion evidence is incomplete"},
        {"evidence of another Count", "", kRun, kCount, kSession, evidence(testUuid(9)),
         "FormatException: Foreign Count restoration proof"},
        {"evidence without a day control", "", kRun, kCount, kSession, evidence(kCount, "day"),
         "FormatException: Expected UUID control_id"},
        {"a Count id that is no UUID", "", kRun, "count-1", kSession, evidence("count-1"),
         "FormatException: Expected UUID id"},
    };
    // One row moves the run to attempt 1, so an attempt record with that number is put in place
    // first.
    exec("INSERT INTO local_full_sync_attempts(run_id,attempt) VALUES('" + kRun + "',1)");
    for (const Case& row : cases) {
        const std::string outcome = refusalOf([&] {
            inJob([&](StorageTransaction& transaction) {
                // The change shares the settlement's transaction, so the settlement sees it and
                // the refusal undoes it. Every row thus starts from the same state, which the gate
                // check after the loop relies on.
                if (!row.change.empty()) transaction.connection().exec(row.change);
                FullSyncStore::settleCountInTransaction(transaction, scope(), row.runId, row.countId, row.sessionId,
                                                        restoring(row.restored));
            });
        });
        EXPECT_EQ(outcome, row.expected) << row.name;
    }
    EXPECT_EQ(count("SELECT count(*) FROM local_count_settlements"), 0);
    EXPECT_EQ(gates(), heldGates());
}

TEST_F(CountSettlementTest, ASettlementAfterARunOfAHeldReasonIsRefused) {
    settleable(FullSyncReason::count);
    // With the FULL_SYNC gate gone, the reason of the run is what remains to cause the refusal; a
    // held gate would give the same message by itself.
    exec("DELETE FROM local_business_gates WHERE name='FULL_SYNC'");
    EXPECT_EQ(refusalOf([&] { settle(restoring(evidence())); }),
              "StateError: Count settlement requires a released verified synchronization");
    EXPECT_EQ(gates(), heldGates());
}

}  // namespace
}  // namespace tovera::test
