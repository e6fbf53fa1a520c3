/*
 * Supplies a store test with both sides of one Full Sync: the database state a run is proved
 * against, and the service answers that agree with it. SetUp installs the checkpoint for attempt 0
 * and moves the revisions to 900; completion() and answer() then build on the same manifest,
 * sequence 0 and revision 900, so their hashes line up. Changing one of these values in a single
 * place breaks that agreement. succeed() drives the store through the full order of calls.
 */
#include "main_runtime/sync/full_sync_fixture.h"

#include "protocol/core/wire_json.h"
#include "support/sample_ids.h"

namespace tovera::test {

const std::string FullSyncStoreTest::kRun = sample::kRun;
const std::string FullSyncStoreTest::kSession = sample::kSession;
const std::string FullSyncStoreTest::kCheckpoint = sample::kCheckpoint;

namespace {

// The retry count is part of the sealed manifest, so manifestOf(1) has another hash than the
// manifestOf(0) that SetUp installs.
Json manifestOf(int retryCount) {
    return sealedManifest(FullSyncStoreTest::scope(), sample::kCheckpoint, sample::kRun, sample::kSession, retryCount,
                          "0");
}

}  // namespace

void FullSyncStoreTest::SetUp() {
    WritePathTest::SetUp();
    installCheckpoint(kCheckpoint, WireJson::javascript(manifestOf(0)));
    // Both revisions must equal the 900 that completion() claims and answer() reports as
    // incoming_revision. The base SetUp has to run before this.
    exec("UPDATE local_sync_state SET applied_revision='900',acknowledged_revision='900' WHERE id=1");
}

FullSyncContext FullSyncStoreTest::context(FullSyncReason reason, const std::string& runId) {
    return FullSyncContext(scope(), kSession, runId, reason);
}

FullSyncCompletion FullSyncStoreTest::completion(int retryCount) {
    return FullSyncCompletion(kCheckpoint, manifestOf(retryCount)["hash"], retryCount, ProtocolInt64::parse("0"),
                              ProtocolInt64::parse("900"));
}

Json FullSyncStoreTest::answer(const std::string& state, int retryCount, FullSyncReason reason,
                               const std::string& runId) {
    const bool finished = state == "SUCCEEDED" || state == "CONSUMED" || state == "SUPERSEDED";
    // An unfinished run holds its gate and a CONSUMED or SUPERSEDED one has let it go; for
    // SUCCEEDED alone the reason decides.
    const bool gateHeld = state == "SUCCEEDED" ? holdsGateWhenSucceeded(reason) : !finished;
    Json run{{"id", runId},
             {"pharmacy_id", scope().pharmacyId()},
             {"branch_id", scope().branchId()},
             {"main_terminal_id", scope().terminalId()},
             {"session_id", kSession},
             {"reason", std::string(fullSyncReasonText(reason))},
             {"state", state},
             {"retry_count", retryCount},
             {"gate_held", gateHeld}};
    // The record grows with the state: REQUESTED has no pause yet, other unfinished states such as
    // RECONCILING add the pause, and finished ones add the completion and result as well.
    if (state == "REQUESTED") return run;
    run["pause_sequence"] = "0";
    run["pause_hash"] = FullSyncPause(ProtocolInt64::parse("0"), retryCount).hash();
    if (!finished) return run;
    const FullSyncCompletion proved = completion(retryCount);
    run["outgoing_sequence"] = "0";
    run["incoming_revision"] = "900";
    run["completion_hash"] = proved.hash();
    run["completion_checkpoint_id"] = kCheckpoint;
    run["completion_checkpoint_hash"] = proved.checkpointHash();
    if (state == "CONSUMED") run["consumed_request_id"] = sample::kOther;
    run["result"] = Json{{"run_id", runId},
                         {"pharmacy_id", scope().pharmacyId()},
                         {"branch_id", scope().branchId()},
                         {"main_terminal_id", scope().terminalId()},
                         {"session_id", kSession},
                         {"reason", std::string(fullSyncReasonText(reason))},
                         {"outgoing_sequence", "0"},
                         {"incoming_revision", "900"},
                         {"checkpoint_id", kCheckpoint},
                         {"checkpoint_hash", proved.checkpointHash()},
                         {"completed_at", "2025-03-01T05:00:00Z"}};
    return run;
}

FullSyncRun FullSyncStoreTest::run(const Json& answer) { return FullSyncRun::decode(WireJson::javascript(answer)); }

// The completion is saved between the two answers because SUCCEEDED carries its hash. Both use
// attempt 0; a different attempt in one of them would make the hashes disagree.
void FullSyncStoreTest::succeed(FullSyncReason reason) {
    begin(context(reason));
    observe(answer("RECONCILING", 0, reason));
    runTask(store().saveCompletion(kRun, completion()));
    observe(answer("SUCCEEDED", 0, reason));
}

FullSyncEntry FullSyncStoreTest::entry(const std::string& runId) {
    auto found = runTask(store().entry(runId));
    // Throws with the run's id, so a missing entry fails the test by name instead of dereferencing
    // an empty optional.
    if (!found) throw StateError("no entry of " + runId);
    return std::move(*found);
}

}  // namespace tovera::test
