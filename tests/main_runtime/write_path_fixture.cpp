/*
 * Gives write path tests an open store and short ways to fill and inspect it. Every helper wraps
 * its work in a storage job and waits for it with runTask, so a test can read the effect on its
 * next line. Changes go through serialized jobs and the query helpers through read ones. The
 * seeding helpers insert rows directly, without the checks of the production classes, which lets a
 * test set up states that would otherwise take a whole sync; commit is different and uses the real
 * BranchWriter.
 */
#include "main_runtime/write_path_fixture.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"
#include "main_runtime/migrated_database.h"

namespace tovera::test {

// Builds a manifest without pages whose server sequence and incorporated sequence are the same
// value, so it describes a checkpoint that is fully caught up.
Json sealedManifest(const MainStoreScope& scope, const std::string& checkpointId, const std::string& runId,
                    const std::string& sessionId, int retryCount, const std::string& incorporatedSequence) {
    Json manifest{{"id", checkpointId},
                  {"schema_version", "1"},
                  {"run_id", runId},
                  {"retry_count", retryCount},
                  {"session_id", sessionId},
                  {"main_terminal_id", scope.terminalId()},
                  {"branch_id", scope.branchId()},
                  {"pharmacy_id", scope.pharmacyId()},
                  {"captured_at", "2025-03-01T04:00:00Z"},
                  {"history_cutoff_at", "2025-01-30T04:00:00Z"},
                  {"after_sequence", "0"},
                  {"server_sequence", incorporatedSequence},
                  {"incorporated_through_sequence", incorporatedSequence},
                  {"branch_revision", "900"},
                  {"projection_policy", "BASELINE_WITH_PENDING_EFFECTS"},
                  {"cloud_deletes_allowed", false},
                  {"pages", Json::array()}};
    // The hash is taken while the manifest has no hash member yet, so whoever verifies it must
    // leave that member out. A test that edits a field afterwards has to compute the hash again,
    // unless a mismatch is what it wants.
    manifest["hash"] = WireJson::canonicalHash(manifest);
    return manifest;
}

void WritePathTest::SetUp() {
    MainStorageFixture::SetUp();
    storage_ = openStorage();
    // Sets the counter to a known start, so sequences do not depend on what the migrated database
    // holds. It needs storage_, hence its place after the open.
    exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
}

void WritePathTest::TearDown() {
    // GoogleTest calls TearDown even when SetUp failed, so storage_ may still be empty. Closing is
    // a task of its own and has to finish before the object is destroyed.
    if (storage_) runTask(storage_->close());
    storage_.reset();
}

void WritePathTest::exec(const std::string& sql) {
    runTask(storage_->serialized([sql](StorageTransaction& transaction) { transaction.connection().exec(sql); }));
}

std::optional<std::string> WritePathTest::scalar(const std::string& sql) {
    return runTask(storage_->read([sql](StorageTransaction& transaction) {
        return scalarOf(transaction.connection(), sql);
    }));
}

std::int64_t WritePathTest::count(const std::string& sql) {
    return runTask(storage_->read([sql](StorageTransaction& transaction) {
        return countOf(transaction.connection(), sql);
    }));
}

// Stages the manifest, marks it as installed and points main_metadata at it, all in one job. The
// manifest text is stored as given and its hash is not checked here. Replica rows are added
// separately under the same checkpoint id.
void WritePathTest::installCheckpoint(const std::string& checkpointId, const std::string& rawManifest,
                                      const std::string& installedAt) {
    inJob([=](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
            .bindText(1, checkpointId)
            .bindText(2, rawManifest)
            .run();
        db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
            .bindText(1, checkpointId)
            .bindText(2, installedAt)
            .run();
        db.prepare("UPDATE main_metadata SET checkpoint_id=? WHERE id=1").bindText(1, checkpointId).run();
    });
}

void WritePathTest::addReplicaRow(const std::string& checkpointId, const std::string& kind, const Json& row,
                                  const std::optional<std::string>& recordKey) {
    // Without an explicit key the row's canonical hash is used, so two equal rows get the same
    // key. Tests that need both must name their keys.
    addReplicaRows(checkpointId, {{kind, row, recordKey.value_or(WireJson::canonicalHash(row))}});
}

void WritePathTest::addReplicaRows(const std::string& checkpointId,
                                   const std::vector<std::tuple<std::string, Json, std::string>>& rows) {
    inJob([&](StorageTransaction& transaction) {
        // Prepared once and used for all rows. SQLite refuses new bindings on a statement that has
        // run and not been reset, so the reset at the end of each round is required.
        auto insert = transaction.connection().prepare(
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
        for (const auto& [kind, row, recordKey] : rows) {
            insert.bindText(1, checkpointId).bindText(2, kind).bindText(3, recordKey).bindText(4, WireJson::javascript(row));
            insert.run();
            insert.reset();
        }
    });
}

// Leaves the store as it looks in the middle of a full sync: a run in the APPLYING stage plus the
// FULL_SYNC business gate held by the same run id. The attempt column and the run's retry_count
// are both 2 and should be changed together. The values are spliced into quoted SQL, so the ids
// must not contain a single quote.
void WritePathTest::runningFullSync(const std::string& runId, const std::string& sessionId) {
    const Json run{{"id", runId},
                   {"session_id", sessionId},
                   {"state", "RECONCILING"},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()},
                   {"main_terminal_id", scope().terminalId()},
                   {"reason", "SERVER"},
                   {"retry_count", 2},
                   {"gate_held", true},
                   {"pause_sequence", "41"},
                   {"pause_hash", std::string(64, 'a')}};
    const Json context{{"session_id", sessionId}, {"run_id", runId}};
    exec("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) VALUES('" + runId +
         "','" + WireJson::javascript(context) + "',2,'APPLYING','" + WireJson::javascript(run) + "')");
    exec("INSERT INTO local_business_gates VALUES('FULL_SYNC','" + runId + "')");
}

void WritePathTest::putDocument(const std::string& kind, const std::string& id, const Json& object) {
    inJob([=](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).put(kind, id, WireJson::javascript(object));
    });
}

void WritePathTest::storeReceipt(const StoredLocalResult& command, const std::string& status) {
    inJob([&](StorageTransaction& transaction) { writeReceipt(transaction, command.envelope(), status); });
}

// Takes the transaction from its caller, so a receipt can be written in the same job as other
// steps. SyncStore is bypassed, and with it the rules on replacing final receipts.
void WritePathTest::writeReceipt(StorageTransaction& transaction, const OperationEnvelope& envelope,
                                 const std::string& status) {
    const Json receipt = test::receiptEchoing(envelope, status);
    // Only the two final statuses are copied to the outbox; RECEIVED, for example, is stored there
    // as PENDING while the receipt row keeps the exact status.
    const std::string cloudState = status == "APPLIED" || status == "REJECTED" ? status : "PENDING";
    const int httpStatus = status == "REJECTED" ? 422 : 201;
    SqliteConnection& db = transaction.connection();
    db.prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES(?,?,?,?)")
        .bindText(1, envelope.id())
        .bindInt64(2, httpStatus)
        .bindText(3, status)
        .bindText(4, WireJson::javascript(receipt))
        .run();
    db.prepare("UPDATE local_outbox SET cloud_state=? WHERE operation_id=?")
        .bindText(1, cloudState)
        .bindText(2, envelope.id())
        .run();
}

// Returns only after the step has run, which is what allows callers such as addReplicaRows to
// capture their arguments by reference.
void WritePathTest::inJob(std::function<void(StorageTransaction&)> step) { runTask(storage_->serialized(step)); }

StoredLocalResult WritePathTest::commit(const MainCommitIntent& intent, CommitBody body, LeaseCheck leaseVerifier,
                                        std::optional<FullSyncTechnicalPermit> permit) {
    // Each commit gets its own writer, since the lease check belongs to the writer and may differ
    // from call to call. It is a named local so that it stays alive until the task is done.
    BranchWriter writer(*storage_, std::move(leaseVerifier));
    return runTask(writer.commit(intent, std::move(body), std::move(permit)));
}

}  // namespace tovera::test
