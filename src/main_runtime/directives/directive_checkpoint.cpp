/*
 * Decides whether a checkpoint covers what the Main has done, and keeps a proof of that for one
 * directive. `fresh` repeats gate check, incoming pull and `obtain` until the checkpoint's
 * sequence and revisions equal the Main's own. `incorporatedIn` compares the stored directive
 * results with the rows of one checkpoint. `recordCurrentCheckpoint` runs that comparison on the
 * installed checkpoint and then writes a proof document under the directive's id, which
 * `checkpointRecordedIn` later matches against the retained local result and the checkpoint it
 * names. The local result must therefore exist before a proof can be written.
 */
#include "main_runtime/directives/directive_checkpoint.h"

#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/retail_directive_application.h"

// Whether installed checkpoints hold the Main's directive applications, the
// proof kept for one directive, and a fresh checkpoint to prove them with.
namespace tovera {
namespace {

constexpr const char* kIncorporatedApplications = "sync.incorporated_directive_applications";

// Filled inside a single transaction, so that the entry, the gate owner and the checkpoint flags
// describe the same moment.
struct FreshReading {
    std::optional<FullSyncEntry> entry;
    std::optional<std::string> gateOwner;
    bool attemptCheckpointPending = false;
    bool installedForMain = false;
};

// A missing attempt row and a row whose checkpoint_id is NULL give the same empty answer.
std::optional<std::string> attemptCheckpoint(SqliteConnection& db, const std::string& runId, int attempt) {
    auto row = db.prepare("SELECT checkpoint_id FROM local_full_sync_attempts WHERE run_id=? AND attempt=?");
    row.bindText(1, runId);
    row.bindInt64(2, attempt);
    if (!row.step() || row.isNull(0)) return std::nullopt;
    return row.text(0);
}

// Without a gate row the result is empty, which compares unequal to any run id, so `fresh` treats
// a missing gate like one held by another run.
std::optional<std::string> fullSyncGateOwner(SqliteConnection& db) {
    auto row = db.prepare("SELECT owner FROM local_business_gates WHERE name='FULL_SYNC'");
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

bool scopedTo(const CheckpointManifest& manifest, const MainStoreScope& scope) {
    return manifest.pharmacyId() == scope.pharmacyId() && manifest.branchId() == scope.branchId() &&
           manifest.mainTerminalId() == scope.terminalId();
}

// The query sets no order, so callers must not rely on one. An unknown checkpoint or kind yields
// an empty vector.
std::vector<Json> rowsOf(SqliteConnection& db, const std::string& checkpointId, const std::string& kind) {
    auto row = db.prepare("SELECT raw_json FROM local_replica_rows WHERE checkpoint_id=? AND kind=?");
    row.bindText(1, checkpointId);
    row.bindText(2, kind);
    std::vector<Json> rows;
    while (row.step()) rows.push_back(syncObject(row.text(0)));
    return rows;
}

}  // namespace

QCoro::Task<InstalledCheckpoint> DirectiveCheckpointPreparation::fresh(FullSyncTechnicalPermit permit) {
    const FullSyncStore store(storage_);
    // Each pass reads the entry and gate again, because the run may have moved on while the
    // previous pass was suspended.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        auto read = [permit](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            FreshReading reading{FullSyncStore::entryInTransaction(db, permit.fullSyncRunId), fullSyncGateOwner(db)};
            const std::optional<std::string> checkpointId =
                attemptCheckpoint(db, permit.fullSyncRunId, permit.fullSyncRetryCount);
            // True when the attempt names a checkpoint that has no installation yet. An attempt
            // without a checkpoint id is not pending.
            reading.attemptCheckpointPending = checkpointId && !checkpointInstallation(db, *checkpointId);
            reading.installedForMain = currentCheckpointInstallation(db).has_value();
            return reading;
        };
        const FreshReading reading = co_await storage_.read(std::move(read));
        const MainStoreScope& scope = storage_.scope();
        const std::optional<FullSyncEntry>& entry = reading.entry;
        // The entry is tested for presence first, since the later conditions dereference it. A
        // changed session, attempt, run state or gate owner makes the permit useless, and this is
        // checked on each pass before any step runs.
        if (!entry || entry->context.scope().key() != scope.key() || entry->context.sessionId() != permit.sessionId ||
            entry->attempt != permit.fullSyncRetryCount || !entry->run || entry->run->state() != "RECONCILING" ||
            !entry->run->gateHeld() || reading.gateOwner != permit.fullSyncRunId) {
            throw BranchBusinessBlocked();
        }
        // The feed is applied once per pass, and this picks the side of `obtain` on which it
        // happens. Normally it goes first, so that a newly captured checkpoint can already cover
        // it. With a checkpoint still to be installed, or none installed at all, `obtain` has to
        // finish first.
        const bool latePull = reading.attemptCheckpointPending || !reading.installedForMain;
        if (!latePull) co_await steps_.incoming(*entry->run);
        const InstalledCheckpoint checkpoint = co_await steps_.obtain(*entry);
        const CheckpointManifest& manifest = checkpoint.manifest;
        // `obtain` is supplied from outside, so its result is tied back to this scope, session,
        // run and attempt before it is used.
        if (!scopedTo(manifest, scope) || manifest.sessionId() != permit.sessionId ||
            manifest.runId() != permit.fullSyncRunId || manifest.retryCount() != permit.fullSyncRetryCount) {
            throw StateError("Foreign directive checkpoint proof");
        }
        if (latePull) co_await steps_.incoming(*entry->run);
        auto readLast = [](StorageTransaction& transaction) { return transaction.lastSequence(); };
        const std::optional<ProtocolInt64> last = co_await storage_.read(std::move(readLast));
        const ProtocolInt64 applied = co_await steps_.appliedRevision();
        const ProtocolInt64 acknowledged = co_await steps_.acknowledgedRevision();
        // Both pairs must be exactly equal; being ahead counts as a mismatch too. With last
        // sequence 12 and incorporated 12, but revisions 40, 40 and 39, the acknowledged revision
        // lags and the checkpoint is rejected. An empty outbox sequence is rejected as well.
        if (last && last->value() == manifest.incorporatedThroughSequence().value() &&
            manifest.branchRevision().value() == applied.value() && applied.value() == acknowledged.value()) {
            co_return checkpoint;
        }
        // `obtain` reuses the attempt's retained request, so without this the next pass could
        // receive the same lagging checkpoint again.
        co_await store.invalidateCheckpoint(permit.fullSyncRunId, permit.fullSyncRetryCount);
    }
    throw StateError("Fresh directive checkpoint remains bounded");
}

// False means the checkpoint does not cover the work. An exception means that it lists an
// application under the right id but with different content, which is a contradiction and not a
// lag.
bool MainRecallDirectiveOwner::incorporatedIn(const StorageTransaction& transaction,
                                              const InstalledCheckpoint& checkpoint) const {
    SqliteConnection& db = transaction.connection();
    const CheckpointManifest& manifest = checkpoint.manifest;
    const MainMetadataRow metadata = mainMetadata(db);
    const std::int64_t through = manifest.incorporatedThroughSequence().value();
    // The metadata must name this very checkpoint and the same sequence, so an older installation
    // gives false even if its rows are still stored.
    if (!scopedTo(manifest, storage_.scope()) || manifest.sessionId() != sessionId_ ||
        metadata.checkpointId != manifest.checkpointId() || metadata.incorporated != through) {
        return false;
    }
    std::vector<std::string> requestIds;
    auto requests = db.prepare("SELECT request_id FROM local_requests WHERE actor_key=?");
    requests.bindText(1, kActor);
    while (requests.step()) requestIds.push_back(requests.text(0));

    std::map<std::string, Json> incorporatedRows;
    for (Json& row : rowsOf(db, manifest.checkpointId(), kIncorporatedApplications)) {
        const Json* id = findMember(row, "id");
        // `id` points into `row`, so the string is copied out as an argument before the row is
        // moved from. A row without a string id is left out, and for a repeated id the first row
        // is kept.
        if (id != nullptr && id->is_string()) incorporatedRows.emplace(id->get<std::string>(), std::move(row));
    }
    DirectiveRowsByKind roots;
    for (const DirectiveKindRules* rules : allDirectiveRules()) {
        for (const std::string& kind : rules->rootKinds()) {
            // Several rules may share a root kind; its rows are loaded once.
            if (!roots.contains(kind)) roots[kind] = rowsOf(db, manifest.checkpointId(), kind);
        }
    }

    for (const std::string& requestId : requestIds) {
        const std::optional<StoredLocalResult> stored = transaction.recover(kActor, requestId);
        // Requests without a stored result, or whose kind has no directive rules, have no bearing
        // on the answer and are skipped.
        if (!stored) continue;
        const Json result = syncObject(stored->resultJson());
        const DirectiveKindRules* rules = directiveRulesFor(textOrNone(result, "kind").value_or(""));
        if (rules == nullptr) continue;
        const OperationEnvelope& envelope = stored->envelope();
        // An application numbered after the checkpoint's last sequence cannot be part of it: with
        // `through` at 20, one at 21 gives false.
        if (envelope.localSequence().value() > through) return false;
        const auto row = incorporatedRows.find(envelope.id());
        if (row == incorporatedRows.end()) return false;
        const Json& application = objectField(result, "application");
        const RetailDirectiveApplication checked(application, rules->kind());
        // The times must run applied, captured, installed; equal instants are accepted.
        if (checked.appliedAt().compareTo(manifest.capturedAt()) > 0 ||
            manifest.capturedAt().compareTo(checkpoint.installedAt) > 0) {
            return false;
        }
        const Json& listed = row->second;
        // The two hashes differ in origin: application_hash is that of the whole envelope payload,
        // payload_hash the one carried by the application itself.
        const bool same = memberOrNull(listed, "directive_id") == memberOrNull(result, "directive_id") &&
                          memberIs(listed, "application_hash", envelope.payloadHash()) &&
                          memberIs(listed, "payload_hash", checked.payloadHash()) &&
                          memberIs(listed, "local_sequence", envelope.localSequence().toWire()) &&
                          memberIs(listed, "outcome", checked.outcome());
        if (!same) throw StateError("Checkpoint differs from original directive application");
        rules->requireResult(memberOrNull(listed, "result"), result, application);
        if (!rules->rootsIncorporated(result, application, roots, storage_.scope())) return false;
    }
    // Also reached when there are no directive results, so a matching checkpoint then counts as
    // covering the work.
    return true;
}

QCoro::Task<bool> MainRecallDirectiveOwner::incorporated(InstalledCheckpoint checkpoint) {
    auto read = [this, checkpoint](StorageTransaction& transaction) { return incorporatedIn(transaction, checkpoint); };
    co_return co_await storage_.read(std::move(read));
}

// Repeating the call is harmless: an existing proof is verified by `checkpointRecorded` and left
// as it is.
QCoro::Task<void> MainRecallDirectiveOwner::recordCurrentCheckpoint(RemoteRequiredWork work) {
    const bool recorded = co_await checkpointRecorded(work);
    if (recorded) co_return;
    // Finding the installed checkpoint and comparing it share one transaction, so the checkpoint
    // returned is the one that was compared.
    auto read = [this](StorageTransaction& transaction) {
        const std::optional<InstalledCheckpoint> installed = currentCheckpointInstallation(transaction.connection());
        if (!installed) throw StateError("Fresh post-Recall checkpoint unavailable");
        if (!incorporatedIn(transaction, *installed)) {
            throw StateError("Fresh post-Recall checkpoint does not incorporate original work");
        }
        return *installed;
    };
    const InstalledCheckpoint installed = co_await storage_.read(std::move(read));
    const std::optional<StoredLocalResult> local = co_await preparedNow(work);
    if (!local) throw StateError("Recall checkpoint lacks original local result");
    const CheckpointManifest& manifest = installed.manifest;
    // Binds the application to the checkpoint by id and hash. When the proof is read again, the
    // incorporated sequence is taken from the installed manifest and not from this document.
    const std::string text = WireJson::javascript(
        Json{{"directive_id", work.id()},
             {"application_id", local->envelope().id()},
             {"application_hash", local->envelope().payloadHash()},
             {"checkpoint_id", manifest.checkpointId()},
             {"checkpoint_hash", manifest.hash()},
             {"incorporated_through_sequence", manifest.incorporatedThroughSequence().toWire()},
             {"installed_at", installed.installedAt.text()}});
    auto write = [id = work.id(), text](StorageTransaction& transaction) {
        put(transaction.connection(), kPostAckCheckpointKind, id, text);
    };
    co_await storage_.serialized(std::move(write));
}

QCoro::Task<bool> MainRecallDirectiveOwner::checkpointRecorded(RemoteRequiredWork work) {
    manifest(work);
    auto read = [this, work](StorageTransaction& transaction) { return checkpointRecordedIn(transaction, work); };
    co_return co_await storage_.read(std::move(read));
}

// False means no proof is stored yet. A stored proof that no longer fits throws, so a caller
// cannot take it for a missing one and write over it.
bool MainRecallDirectiveOwner::checkpointRecordedIn(const StorageTransaction& transaction,
                                                    const RemoteRequiredWork& work) const {
    SqliteConnection& db = transaction.connection();
    const std::optional<std::string> text = LocalDocuments(db).one(kPostAckCheckpointKind, work.id());
    if (!text) return false;
    static_cast<void>(checkedDirective(work, rulesOfWork(work), true));
    const std::optional<StoredLocalResult> local = preparedIn(transaction, work);
    if (!local) throw StateError("Recall checkpoint lacks original local result");
    const Json proof = syncObject(*text);
    const OperationEnvelope& envelope = local->envelope();
    if (!memberIs(proof, "directive_id", work.id()) || !memberIs(proof, "application_id", envelope.id()) ||
        !memberIs(proof, "application_hash", envelope.payloadHash())) {
        throw RequestIntentConflict();
    }
    // Looks up the checkpoint named in the proof, not the current one, so a later installation
    // does not by itself void the proof.
    const std::optional<InstalledCheckpoint> installed = checkpointInstallation(db, stringField(proof, "checkpoint_id"));
    if (!installed) throw StateError("Original post-Recall checkpoint proof unavailable");
    const CheckpointManifest& manifest = installed->manifest;
    // The checkpoint may reach beyond the application but not stop short of it: for an application
    // at 14, an incorporated sequence of 15 passes and 13 fails.
    const bool same = memberIs(proof, "checkpoint_hash", manifest.hash()) && scopedTo(manifest, storage_.scope()) &&
                      manifest.incorporatedThroughSequence().value() >= envelope.localSequence().value() &&
                      memberIs(proof, "installed_at", installed->installedAt.text());
    if (!same) throw StateError("Original post-Recall checkpoint differs");
    return true;
}

}  // namespace tovera
