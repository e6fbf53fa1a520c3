/*
 * Keeps the durable record of Full Sync runs: the run with its current attempt and stage, the
 * pause, checkpoint id and completion of an attempt, the retained requests with their answers, and
 * the FULL_SYNC gate. The coroutines queue one storage job each, and most hand over to an
 * InTransaction function working on that job's connection. A run usually passes through begin,
 * freezePause, checkpointId and saveCompletion; observe then takes a service success as proved
 * only if the saved completion matches it and still fits the store. settleCount or a confirm
 * function spends that proof, while adoptSuccessor and the set-aside functions retire a run.
 */
#include "main_runtime/write/full_sync_store.h"

#include <set>

#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_transition.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {
namespace {

constexpr std::string_view kFullSyncGate = "FULL_SYNC";

// For steps that cannot go on without the run's stored context or attempt; entryInTransaction
// itself reports an unknown run as an empty optional.
FullSyncEntry requireEntry(SqliteConnection& db, const std::string& runId) {
    auto entry = FullSyncStore::entryInTransaction(db, runId);
    if (!entry) throw StateError("Unknown Full Sync run");
    return std::move(*entry);
}

// A free gate yields an empty optional, which equals no run id, so a free gate counts as not
// owned.
bool ownsFullSyncGate(SqliteConnection& db, const std::string& runId) {
    return gateOwner(db, kFullSyncGate) == runId;
}

// An answer for the stored attempt that would move the run backwards, or
// touch a run the Main has already moved past.
bool stepsBack(const std::string& localStage, const std::string& observed, const std::string& answered) {
    // The local stage is tested apart from the last answer because confirmMainSessionConsumed sets
    // the stage to CONSUMED and leaves the stored answer at SUCCEEDED; a late SUCCEEDED would
    // otherwise undo the consumption. Moves forward pass: a stored FAILED still accepts SUCCEEDED,
    // and a stored SUCCEEDED accepts CONSUMED, but CONSUMED followed by SUCCEEDED is a step back.
    return localStage == "SUPERSEDED" || (localStage == "CONSUMED" && answered != "CONSUMED") ||
           (observed != "REQUESTED" && answered == "REQUESTED") ||
           (isOneOf(observed, {"SUCCEEDED", "CONSUMED", "SUPERSEDED"}) &&
            isOneOf(answered, {"RECONCILING", "FAILED"})) ||
           (observed == "FAILED" && answered == "RECONCILING") ||
           (observed == "CONSUMED" && answered == "SUCCEEDED");
}

// The closing slash ends the run id, so the prefix of one run cannot match the keys of another
// whose id merely begins with the same characters.
std::string requestFailurePrefix(const std::string& runId) { return "SYNC_REQUEST_FAILURE/" + runId + "/"; }

// The column name becomes part of the SQL text because SQLite cannot bind an identifier, so it
// must stay a fixed name such as the literals passed below. An empty value writes NULL, which is
// how a checkpoint id is cleared. An attempt without a row is left unwritten and raises no error,
// so callers make sure of the row first.
void updateAttempt(SqliteConnection& db, std::string_view column, const std::optional<std::string>& value,
                   const std::string& runId, int attempt) {
    db.prepare("UPDATE local_full_sync_attempts SET " + std::string(column) + "=? WHERE run_id=? AND attempt=?")
        .bindOptionalText(1, value)
        .bindText(2, runId)
        .bindInt64(3, attempt)
        .run();
}

// An attempt row already present keeps its pause, checkpoint id and completion, so calling this
// again for the same attempt loses nothing.
void insertAttempt(SqliteConnection& db, const std::string& runId, int attempt) {
    db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt) VALUES(?,?) ON CONFLICT DO NOTHING")
        .bindText(1, runId)
        .bindInt64(2, attempt)
        .run();
}

[[noreturn]] void refuseSettlement() { throw StateError("Count settlement requires a released verified synchronization"); }

// Settling needs the local stage as well as the service's answer: a run left at UNPROVEN_SUCCESS
// also carries an answer of SUCCEEDED, yet fails here. Only reasons that do not hold the gate
// after success qualify, and the FULL_SYNC gate must be free altogether, not merely free of this
// run, so a count is not settled while another synchronization is under way.
bool settlesCount(SqliteConnection& db, const MainStoreScope& scope, const std::string& sessionId,
                  const std::optional<FullSyncEntry>& entry) {
    return entry && entry->completion && entry->context.scope().key() == scope.key() &&
           entry->context.sessionId() == sessionId && !holdsGateWhenSucceeded(entry->context.reason()) &&
           entry->stage == "SUCCEEDED" && entry->run && entry->run->state() == "SUCCEEDED" &&
           !entry->run->gateHeld() && entry->run->completionHash() == entry->completion->hash() &&
           !gateOwner(db, kFullSyncGate);
}

std::optional<Json> storedSettlement(SqliteConnection& db, const std::string& countId) {
    auto row = db.prepare("SELECT raw_proof FROM local_count_settlements WHERE count_id=?");
    row.bindText(1, countId);
    if (!row.step()) return std::nullopt;
    return syncObject(row.text(0));
}

Json settlementProof(const MainStoreScope& scope, const FullSyncEntry& entry, const std::string& countId,
                     const Json& evidence) {
    Json proof{{"scope_key", scope.key()},
               {"count_id", countId},
               {"run_id", entry.context.runId()},
               {"session_id", entry.context.sessionId()},
               {"retry_count", entry.attempt},
               {"checkpoint_id", entry.completion->checkpointId()},
               {"checkpoint_hash", entry.completion->checkpointHash()}};
    // The evidence goes in last, so a member sharing a name with one above takes its place. For
    // count_id that changes nothing, because settleCountInTransaction has already compared the
    // two.
    for (const auto& [key, value] : evidence.items()) proof[key] = value;
    return proof;
}

// Both texts are parsed and put in canonical form first, so a difference in spacing or member
// order is not taken for a different answer.
bool sameCanonicalJson(const std::string& stored, const std::string& given) {
    return WireJson::canonical(parseJsonText(stored)) == WireJson::canonical(parseJsonText(given));
}

// A proof a Main session bootstrap or logout may spend.
bool isSessionProof(const std::optional<FullSyncRun>& run) {
    // A run without an answer proves nothing. CONSUMED is accepted beside SUCCEEDED because the
    // service may already report the consumption by the time the Main confirms it or repeats the
    // confirmation.
    return run && (run->reason() == FullSyncReason::bootstrap || run->reason() == FullSyncReason::logout) &&
           isOneOf(run->state(), {"SUCCEEDED", "CONSUMED"});
}

// The run id takes no part in the comparison, since a successor has an id of its own and shares
// only scope, session and reason with the run it replaces.
bool sameLineage(const FullSyncContext& context, const MainStoreScope& scope, const std::string& sessionId,
                 FullSyncReason reason) {
    return context.scope().key() == scope.key() && context.sessionId() == sessionId && context.reason() == reason;
}

// The context of every stored run whose last answer names `runId` as the run it supersedes.
std::vector<FullSyncContext> successorContexts(SqliteConnection& db, const std::string& runId) {
    // A run that has no answer yet has NULL in raw_run; json_extract then gives NULL, which equals
    // no id, so such a run is never listed as a successor.
    auto rows = db.prepare(
        "SELECT context_json FROM local_full_sync_runs WHERE json_extract(raw_run,'$.supersedes_run_id')=? "
        "ORDER BY rowid");
    rows.bindText(1, runId);
    std::vector<FullSyncContext> successors;
    while (rows.step()) successors.push_back(FullSyncContext::restore(rows.text(0)));
    return successors;
}

}  // namespace

// ---- Façades: each queues one job and needs nothing of this object afterwards ----

QCoro::Task<std::optional<FullSyncEntry>> FullSyncStore::entry(std::string runId) const {
    // This function returns the task without being a coroutine itself, so its parameters end with
    // the call while the job may still be waiting. Moving them into the lambda lets them live as
    // long as the job; a capture by reference would dangle. The other queued jobs follow the same
    // pattern.
    return storage_.read([runId = std::move(runId)](StorageTransaction& transaction) {
        return entryInTransaction(transaction.connection(), runId);
    });
}

QCoro::Task<std::optional<std::string>> FullSyncStore::gateOwner() const {
    // The namespace must be spelled out, because inside the class the member gateOwner hides the
    // free function of the same name.
    return storage_.read(
        [](StorageTransaction& transaction) { return tovera::gateOwner(transaction.connection(), kFullSyncGate); });
}

QCoro::Task<std::optional<FullSyncPause>> FullSyncStore::attemptPause(std::string runId, int attempt) const {
    return storage_.read([runId = std::move(runId), attempt](StorageTransaction& transaction) {
        return attemptPauseInTransaction(transaction.connection(), runId, attempt);
    });
}

QCoro::Task<std::optional<StoredFullSyncAction>> FullSyncStore::action(std::string requestId) const {
    return storage_.read([requestId = std::move(requestId)](StorageTransaction& transaction) {
        return actionInTransaction(transaction.connection(), requestId);
    });
}

QCoro::Task<std::optional<std::string>> FullSyncStore::attemptRequest(std::string runId, int attempt,
                                                                      std::string kind) const {
    return storage_.read([runId = std::move(runId), attempt, kind = std::move(kind)](StorageTransaction& transaction) {
        return attemptRequestInTransaction(transaction.connection(), runId, attempt, kind);
    });
}

QCoro::Task<bool> FullSyncStore::actionApplied(std::string requestId) const {
    return storage_.read([requestId = std::move(requestId)](StorageTransaction& transaction) {
        return actionAppliedInTransaction(transaction.connection(), requestId);
    });
}

QCoro::Task<std::vector<Json>> FullSyncStore::requestFailures(std::string runId) const {
    return storage_.read([runId = std::move(runId)](StorageTransaction& transaction) {
        return requestFailuresInTransaction(transaction.connection(), runId);
    });
}

QCoro::Task<void> FullSyncStore::begin(FullSyncContext context) const {
    // The scope is copied into the job because the function it calls is static and has no storage_
    // to ask.
    return storage_.serialized([scope = storage_.scope(), context = std::move(context)](StorageTransaction& transaction) {
        beginInTransaction(transaction.connection(), scope, context);
    });
}

// Writes the stage without comparing it with the stored one and leaves the gate, the attempt and
// the last answer alone, so the caller answers for the move being a valid one. An unknown run id
// updates no row and raises no error.
QCoro::Task<void> FullSyncStore::stage(std::string runId, std::string stage) const {
    return storage_.serialized([runId = std::move(runId), next = std::move(stage)](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("UPDATE local_full_sync_runs SET stage=? WHERE run_id=?")
            .bindText(1, next)
            .bindText(2, runId)
            .run();
    });
}

QCoro::Task<void> FullSyncStore::observe(FullSyncRun run) const {
    return storage_.serialized(
        [run = std::move(run)](StorageTransaction& transaction) { observeInTransaction(transaction, run); });
}

QCoro::Task<FullSyncPause> FullSyncStore::freezePause(std::string runId, int attempt) const {
    return storage_.serialized([runId = std::move(runId), attempt](StorageTransaction& transaction) {
        return freezePauseInTransaction(transaction, runId, attempt);
    });
}

QCoro::Task<void> FullSyncStore::retainAction(std::string runId, std::string requestId, std::string kind, int attempt,
                                              Json body) const {
    return storage_.serialized([runId = std::move(runId), requestId = std::move(requestId), kind = std::move(kind),
                                attempt, body = std::move(body)](StorageTransaction& transaction) {
        retainActionInTransaction(transaction.connection(), runId, requestId, kind, attempt, body);
    });
}

QCoro::Task<void> FullSyncStore::saveActionResponse(std::string requestId, FullSyncRun run) const {
    return storage_.serialized([requestId = std::move(requestId), run = std::move(run)](StorageTransaction& transaction) {
        saveActionResponseInTransaction(transaction.connection(), requestId, run);
    });
}

QCoro::Task<void> FullSyncStore::recordRequestFailure(FullSyncContext context, ProblemDetails problem) const {
    return storage_.serialized([scope = storage_.scope(), context = std::move(context),
                                problem = std::move(problem)](StorageTransaction& transaction) {
        recordRequestFailureInTransaction(transaction.connection(), scope, context, problem);
    });
}

// Queued as a serialized job although it looks like a read, because the first call for an attempt
// creates the id and stores it.
QCoro::Task<std::string> FullSyncStore::checkpointId(std::string runId, int attempt) const {
    return storage_.serialized([runId = std::move(runId), attempt](StorageTransaction& transaction) {
        return checkpointIdInTransaction(transaction.connection(), runId, attempt);
    });
}

QCoro::Task<void> FullSyncStore::invalidateCheckpoint(std::string runId, int attempt) const {
    return storage_.serialized([runId = std::move(runId), attempt](StorageTransaction& transaction) {
        invalidateCheckpointInTransaction(transaction.connection(), runId, attempt);
    });
}

QCoro::Task<void> FullSyncStore::saveCompletion(std::string runId, FullSyncCompletion completion) const {
    return storage_.serialized(
        [runId = std::move(runId), completion = std::move(completion)](StorageTransaction& transaction) {
            saveCompletionInTransaction(transaction, runId, completion);
        });
}

QCoro::Task<void> FullSyncStore::assertCompletion(std::string runId) const {
    return storage_.serialized(
        [runId = std::move(runId)](StorageTransaction& transaction) { assertCompletionInTransaction(transaction, runId); });
}

QCoro::Task<void> FullSyncStore::setAsideRefused(std::string runId, std::optional<std::string> consumerId,
                                                 std::vector<std::string> stateKeys) const {
    return storage_.serialized([runId = std::move(runId), consumerId = std::move(consumerId),
                                stateKeys = std::move(stateKeys)](StorageTransaction& transaction) {
        setAsideRefusedInTransaction(transaction.connection(), runId, consumerId, stateKeys);
    });
}

QCoro::Task<Json> FullSyncStore::settleCount(std::string runId, std::string countId, std::string sessionId,
                                             CountRestoration restore) const {
    return storage_.serialized([scope = storage_.scope(), runId = std::move(runId), countId = std::move(countId),
                                sessionId = std::move(sessionId),
                                restore = std::move(restore)](StorageTransaction& transaction) {
        return settleCountInTransaction(transaction, scope, runId, countId, sessionId, restore);
    });
}

QCoro::Task<void> FullSyncStore::confirmConsumed(FullSyncRun run, std::string actionRequestId, Json answer,
                                                 FullSyncTransition::Step apply) const {
    return storage_.serialized([run = std::move(run), actionRequestId = std::move(actionRequestId),
                                answer = std::move(answer), apply = std::move(apply)](StorageTransaction& transaction) {
        confirmConsumedInTransaction(transaction, run, actionRequestId, answer, apply);
    });
}

QCoro::Task<void> FullSyncStore::confirmMainSessionConsumed(std::string runId, std::string consumerId,
                                                            MainSessionTransitionResult result,
                                                            FullSyncTransition::Step apply) const {
    return storage_.serialized([runId = std::move(runId), consumerId = std::move(consumerId),
                                result = std::move(result), apply = std::move(apply)](StorageTransaction& transaction) {
        confirmMainSessionConsumedInTransaction(transaction, runId, consumerId, result, apply);
    });
}

QCoro::Task<void> FullSyncStore::adoptSuccessor(std::string requestId, std::string heldRunId,
                                                FullSyncRun successor) const {
    return storage_.serialized([requestId = std::move(requestId), heldRunId = std::move(heldRunId),
                                successor = std::move(successor)](StorageTransaction& transaction) {
        // The answer to the request and the adoption share one job. Split in two, a stop between
        // them could leave the request marked as answered while the gate still belonged to the old
        // run.
        saveActionResponseInTransaction(transaction.connection(), requestId, successor);
        adoptSuccessorInTransaction(transaction.connection(), heldRunId, successor);
    });
}

QCoro::Task<std::string> FullSyncStore::resolveHeldLineage(std::string runId) const {
    return storage_.read([runId = std::move(runId)](StorageTransaction& transaction) {
        return resolveHeldLineageInTransaction(transaction.connection(), runId);
    });
}

// ---- Reads ----

std::optional<FullSyncEntry> FullSyncStore::entryInTransaction(SqliteConnection& db, const std::string& runId) {
    // The join picks the pause and completion of the current attempt only; those of earlier
    // attempts stay in their own rows. It also means a run whose current attempt has no row reads
    // as unknown, so an attempt row has to exist by the time the run's attempt number points to
    // it.
    auto row = db.prepare(
        "SELECT r.context_json,r.attempt,r.stage,r.raw_run,a.pause_json,a.complete_json FROM local_full_sync_runs r "
        "JOIN local_full_sync_attempts a ON a.run_id=r.run_id AND a.attempt=r.attempt WHERE r.run_id=?");
    row.bindText(1, runId);
    if (!row.step()) return std::nullopt;
    FullSyncEntry entry{FullSyncContext::restore(row.text(0)), static_cast<int>(row.int64(1)), row.text(2),
                        std::nullopt, std::nullopt, std::nullopt};
    // An empty run means that no service answer has been stored yet. recordRequestFailure and
    // setAsideRefused rely on that to tell a run that was never confirmed from one the service
    // knows.
    if (!row.isNull(3)) entry.run = FullSyncRun::decode(row.text(3));
    if (!row.isNull(4)) entry.pause = FullSyncPause::restore(row.text(4));
    if (!row.isNull(5)) entry.completion = FullSyncCompletion::restore(row.text(5));
    return entry;
}

std::optional<FullSyncPause> FullSyncStore::attemptPauseInTransaction(SqliteConnection& db, const std::string& runId,
                                                                      int attempt) {
    // Unlike entryInTransaction, this reads whichever attempt is asked for, current or not. An
    // unknown attempt and an attempt without a pause both come back empty.
    auto row = db.prepare("SELECT pause_json FROM local_full_sync_attempts WHERE run_id=? AND attempt=?");
    row.bindText(1, runId).bindInt64(2, attempt);
    if (!row.step() || row.isNull(0)) return std::nullopt;
    return FullSyncPause::restore(row.text(0));
}

std::optional<StoredFullSyncAction> FullSyncStore::actionInTransaction(SqliteConnection& db,
                                                                       const std::string& requestId) {
    auto row = db.prepare(
        "SELECT run_id,kind,raw_request,attempt,raw_response FROM local_full_sync_actions WHERE request_id=?");
    row.bindText(1, requestId);
    if (!row.step()) return std::nullopt;
    return StoredFullSyncAction{row.text(0), row.text(1), row.text(2), static_cast<int>(row.int64(3)),
                                row.optionalText(4)};
}

std::optional<std::string> FullSyncStore::attemptRequestInTransaction(SqliteConnection& db, const std::string& runId,
                                                                      int attempt, const std::string& kind) {
    auto rows = db.prepare("SELECT request_id FROM local_full_sync_actions WHERE run_id=? AND attempt=? AND kind=?");
    rows.bindText(1, runId).bindInt64(2, attempt).bindText(3, kind);
    if (!rows.step()) return std::nullopt;
    // The id is copied before the second step, which moves the statement off this row. That second
    // step looks for a duplicate: with two retained requests of one kind for one attempt, there
    // would be no telling which id to repeat, so it throws instead of choosing.
    std::string requestId = rows.text(0);
    if (rows.step()) throw StateError("Ambiguous retained " + kind + " action for one attempt");
    return requestId;
}

// An action counts as applied once its answer is stored. A request id that was never retained
// gives false as well, not an error.
bool FullSyncStore::actionAppliedInTransaction(SqliteConnection& db, const std::string& requestId) {
    const auto stored = actionInTransaction(db, requestId);
    return stored && stored->rawResponse;
}

std::vector<Json> FullSyncStore::requestFailuresInTransaction(SqliteConnection& db, const std::string& runId) {
    // A prefix compared exactly: LIKE would also match the run id in another letter case.
    auto rows = db.prepare(
        "SELECT raw_json FROM local_runtime_state WHERE substr(state_key,1,length(?1))=?1 ORDER BY rowid");
    // The single bind fills both uses of ?1, the length and the comparison. Ordering by rowid
    // lists the failures in the order they were inserted.
    rows.bindText(1, requestFailurePrefix(runId));
    std::vector<Json> failures;
    while (rows.step()) failures.push_back(syncObject(rows.text(0)));
    return failures;
}

// Tells two cases apart that attemptPauseInTransaction merges: an attempt without a row throws,
// while an attempt that has no completion yet returns empty.
std::optional<FullSyncCompletion> FullSyncStore::completion(SqliteConnection& db, const std::string& runId,
                                                            int attempt) {
    auto row = db.prepare("SELECT complete_json FROM local_full_sync_attempts WHERE run_id=? AND attempt=?");
    row.bindText(1, runId).bindInt64(2, attempt);
    if (!row.step()) throw StateError("Unknown Full Sync attempt");
    if (row.isNull(0)) return std::nullopt;
    return FullSyncCompletion::restore(row.text(0));
}

// ---- Writes ----

void FullSyncStore::beginInTransaction(SqliteConnection& db, const MainStoreScope& scope,
                                       const FullSyncContext& context) {
    // The scope is checked before anything is read or written, so a context built for another
    // store can neither create a run nor take this store's gate.
    if (context.scope().key() != scope.key()) throw StateError("Foreign Full Sync scope");
    const std::string& runId = context.runId();
    const std::string stored = WireJson::javascript(context.toJson());
    const auto existing = entryInTransaction(db, runId);
    if (existing) {
        // A run id stands for one context for good. Repeating begin with the same context resumes
        // the run, while the same id with another context is refused as a different request.
        if (WireJson::javascript(existing->context.toJson()) != stored) throw RequestIntentConflict();
        // Finished runs return before the gate is touched. Going on would take FULL_SYNC again for
        // a run whose steps are over, and nothing would be left to release it. A success for which
        // the service still holds the gate is not finished, so it falls through and takes the gate
        // below.
        if (existing->stage == "CONSUMED" || existing->stage == "SUPERSEDED") return;
        if (existing->stage == "SUCCEEDED" && existing->run && !existing->run->gateHeld()) return;
    }
    const auto owner = tovera::gateOwner(db, kFullSyncGate);
    // This check must come before holdGate, which replaces whoever holds the gate. An owner equal
    // to runId passes, so an interrupted run can begin again while its own gate row is still
    // there.
    if (owner && *owner != runId) throw BranchBusinessBlocked(BusinessBlocker::fullSync);
    if (!existing) {
        // The run starts at attempt 0 in REQUEST_PENDING with no answer, and its attempt row is
        // added in the same job because entryInTransaction needs both.
        db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage) VALUES(?,?,0,'REQUEST_PENDING')")
            .bindText(1, runId)
            .bindText(2, stored)
            .run();
        insertAttempt(db, runId, 0);
    }
    holdGate(db, kFullSyncGate, runId);
}

void FullSyncStore::observeInTransaction(const StorageTransaction& transaction, const FullSyncRun& run) {
    SqliteConnection& db = transaction.connection();
    const FullSyncEntry entry = requireEntry(db, run.id());
    run.requireContext(entry.context);
    const std::string& runId = entry.context.runId();
    // The history row is written before the answer is judged, so late and repeated answers are
    // kept on record even when the returns below leave the run unchanged. An answer whose context
    // differs from the stored one has already been refused and leaves no trace.
    db.prepare("INSERT INTO local_full_sync_history(run_id,raw_run) VALUES(?,?)")
        .bindText(1, runId)
        .bindText(2, run.storedText())
        .run();

    const int attempt = run.retryCount();
    // With the run at attempt 2, an answer for attempt 1 goes into the history and stops here. An
    // answer for attempt 3 gets a fresh attempt row, with no pause, checkpoint id or completion
    // carried over from attempt 2.
    if (attempt < entry.attempt) return;
    // Only answers for the same attempt are compared. FAILED at attempt 0 followed by REQUESTED at
    // attempt 1 is a new try and passes, while FAILED followed by REQUESTED within attempt 0 is
    // dropped.
    if (attempt == entry.attempt && entry.run && stepsBack(entry.stage, entry.run->state(), run.state())) return;
    if (attempt > entry.attempt) insertAttempt(db, runId, attempt);

    if (run.pauseSequence()) {
        // The pause is rebuilt from the answer's sequence and attempt, and its hash must equal
        // both the hash the answer carries and the hash of a pause stored earlier. The service
        // therefore cannot move a boundary that the Main has already frozen.
        const FullSyncPause pause(*run.pauseSequence(), attempt);
        const auto stored = attemptPauseInTransaction(db, runId, attempt);
        if (pause.hash() != run.pauseHash() || (stored && stored->hash() != pause.hash())) {
            throw StateError("Foreign pause proof");
        }
        if (!stored) {
            // Without a stored pause, the answer's boundary is adopted only if the local sequence
            // has reached it. For a pause at 120, a last local sequence of 118 throws, as does
            // having none, while 120 or 125 passes. Otherwise the store would record a boundary
            // covering entries it does not have.
            const auto last = transaction.lastSequence();
            if (!last || last->compareTo(*run.pauseSequence()) < 0) throw MissingEstablishedBoundary();
            updateAttempt(db, "pause_json", WireJson::javascript(pause.toJson()), runId, attempt);
        }
    }

    std::string stage = run.state();
    if (stage == "SUCCEEDED") {
        // The stage can differ from the answered state only for SUCCEEDED. A proved success whose
        // service gate is open frees FULL_SYNC at once; one with the gate held keeps it until the
        // proof is spent or a successor takes over. An unproven success keeps it too, until it is
        // proved by a later answer or set aside.
        const auto proof = completion(db, runId, attempt);
        // A completion the Main's state no longer bears out proves nothing either: the run is kept as the
        // service's success, unproven here, so that it can be taken up rather than refused at every read.
        if (!proof || proof->hash() != run.completionHash() || !proves(transaction, entry.context, *proof)) {
            stage = "UNPROVEN_SUCCESS";
        } else if (!run.gateHeld()) {
            release(db, runId);
        }
    }
    db.prepare("UPDATE local_full_sync_runs SET raw_run=?,attempt=?,stage=? WHERE run_id=?")
        .bindText(1, run.storedText())
        .bindInt64(2, attempt)
        .bindText(3, stage)
        .bindText(4, runId)
        .run();
}

FullSyncPause FullSyncStore::freezePauseInTransaction(const StorageTransaction& transaction, const std::string& runId,
                                                      int attempt) {
    SqliteConnection& db = transaction.connection();
    const auto entry = entryInTransaction(db, runId);
    // The run must still be on this attempt and own FULL_SYNC, because the pause marks the last
    // sequence as the boundary for that attempt alone.
    if (!entry || entry->attempt != attempt || !ownsFullSyncGate(db, runId)) {
        throw StateError("Pause belongs to another active attempt");
    }
    // The first boundary stays. If it was frozen at 120 and the local sequence has since reached
    // 125, a repeat still returns 120, so the hash already given to the service keeps matching.
    if (entry->pause) return *entry->pause;
    const auto last = transaction.lastSequence();
    // Without a last sequence there is no point to freeze, so the call throws and leaves the
    // attempt as it was.
    if (!last) throw MissingEstablishedBoundary();
    FullSyncPause pause(*last, attempt);
    updateAttempt(db, "pause_json", WireJson::javascript(pause.toJson()), runId, attempt);
    return pause;
}

void FullSyncStore::retainActionInTransaction(SqliteConnection& db, const std::string& runId,
                                              const std::string& requestId, const std::string& kind, int attempt,
                                              const Json& body) {
    const FullSyncEntry entry = requireEntry(db, runId);
    const std::string rawRequest = WireJson::javascript(body);
    // The lookup comes before the attempt check, so repeating a request that is already retained
    // works even after the run has moved on. With the run at attempt 1, a retained request of
    // attempt 0 returns quietly, whereas a new request for attempt 0 is stale and throws.
    const auto existing = actionInTransaction(db, requestId);
    if (existing) {
        // A request id is bound to its run, kind, attempt and exact body text. If one of them
        // differs, sending under the same id would ask for something else, so it is a conflict.
        if (existing->runId != runId || existing->kind != kind || existing->attempt != attempt ||
            existing->rawRequest != rawRequest) {
            throw RequestIntentConflict();
        }
        return;
    }
    if (entry.attempt != attempt) throw StateError("Stale action attempt");
    db.prepare("INSERT INTO local_full_sync_actions(request_id,run_id,attempt,kind,raw_request) VALUES(?,?,?,?,?)")
        .bindText(1, requestId)
        .bindText(2, runId)
        .bindInt64(3, attempt)
        .bindText(4, kind)
        .bindText(5, rawRequest)
        .run();
}

void FullSyncStore::saveActionResponseInTransaction(SqliteConnection& db, const std::string& requestId,
                                                    const FullSyncRun& run) {
    const auto existing = actionInTransaction(db, requestId);
    if (!existing) throw StateError("Unknown Full Sync action");
    // The first answer stays. A repeat with the same content is accepted without a write, and
    // different content under the same request id is a conflict.
    if (existing->rawResponse) {
        if (!sameCanonicalJson(*existing->rawResponse, run.storedText())) throw RequestIntentConflict();
        return;
    }
    db.prepare("UPDATE local_full_sync_actions SET raw_response=? WHERE request_id=?")
        .bindText(1, run.storedText())
        .bindText(2, requestId)
        .run();
}

void FullSyncStore::recordRequestFailureInTransaction(SqliteConnection& db, const MainStoreScope& scope,
                                                      const FullSyncContext& context, const ProblemDetails& problem) {
    // A failure is recorded only while the run has no answer, because afterwards the service is
    // known to have created it. The context must be the stored one and the status 400 or above, so
    // a successful reply cannot be filed as a refusal.
    const auto entry = entryInTransaction(db, context.runId());
    if (!entry || entry->context.scope().key() != scope.key() ||
        WireJson::canonical(entry->context.toJson()) != WireJson::canonical(context.toJson()) || entry->run ||
        problem.status() < 400) {
        throw StateError("Request result is not an unconfirmed scoped creation");
    }
    const Json record{{"context", context.toJson()},
                      {"attempt", entry->attempt},
                      {"request", context.request()},
                      {"status", problem.status()},
                      {"code", textOrNull(problem.code())},
                      {"detail", problem.detail()},
                      {"raw_response", textOrNull(problem.rawResponse())}};
    // The key ends in the hash of the whole record, so the same refusal received twice makes one
    // row, while another status, detail or raw response adds a second. setAsideRefused needs at
    // least one such row before it gives up the run.
    db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?) ON CONFLICT DO NOTHING")
        .bindText(1, requestFailurePrefix(context.runId()) + WireJson::canonicalHash(record))
        .bindText(2, WireJson::javascript(record))
        .run();
}

std::string FullSyncStore::checkpointIdInTransaction(SqliteConnection& db, const std::string& runId, int attempt) {
    auto row = db.prepare("SELECT checkpoint_id FROM local_full_sync_attempts WHERE run_id=? AND attempt=?");
    row.bindText(1, runId).bindInt64(2, attempt);
    if (!row.step()) throw StateError("Unknown Full Sync attempt");
    // The id stays the same across calls for one attempt, so work resumed after an interruption
    // goes on with the same checkpoint. Only invalidateCheckpoint, by writing NULL, makes the next
    // call create a new one.
    if (!row.isNull(0)) return row.text(0);
    std::string checkpointId = newId();
    updateAttempt(db, "checkpoint_id", checkpointId, runId, attempt);
    return checkpointId;
}

void FullSyncStore::invalidateCheckpointInTransaction(SqliteConnection& db, const std::string& runId, int attempt) {
    // A saved completion names its checkpoint id, and its hash is compared with the service's
    // answer. Dropping the id after that would part the attempt from its own proof, so it is
    // refused.
    if (completion(db, runId, attempt)) throw StateError("Submitted completion identity cannot be changed");
    updateAttempt(db, "checkpoint_id", std::nullopt, runId, attempt);
}

void FullSyncStore::saveCompletionInTransaction(const StorageTransaction& transaction, const std::string& runId,
                                                const FullSyncCompletion& completion) {
    SqliteConnection& db = transaction.connection();
    const auto entry = entryInTransaction(db, runId);
    // Gate ownership is required as well as the attempt, since a run that has lost FULL_SYNC can
    // no longer count on the store standing still around its checkpoint.
    if (!entry || entry->attempt != completion.retryCount() || !ownsFullSyncGate(db, runId)) {
        throw StateError("Completion belongs to another attempt");
    }
    // A repeat with the same hash returns before verify, so it succeeds even if the store has
    // moved on since the first save.
    if (entry->completion) {
        if (entry->completion->hash() != completion.hash()) throw RequestIntentConflict();
        return;
    }
    // Verified before the write, so complete_json holds only a completion that matched the store
    // at the moment it was saved.
    verify(transaction, entry->context, completion);
    updateAttempt(db, "complete_json", WireJson::javascript(completion.toJson()), runId, entry->attempt);
}

void FullSyncStore::assertCompletionInTransaction(const StorageTransaction& transaction, const std::string& runId) {
    const auto entry = entryInTransaction(transaction.connection(), runId);
    // The local completion and the service's answer must agree on the hash before the store is
    // looked at, and verify then confirms that the store still matches. Past agreement alone is
    // not enough.
    if (!entry || !entry->completion || !entry->run || entry->run->completionHash() != entry->completion->hash()) {
        throw StateError("Original local completion proof is absent");
    }
    verify(transaction, entry->context, *entry->completion);
}

void FullSyncStore::setAsideRefusedInTransaction(SqliteConnection& db, const std::string& runId,
                                                 const std::optional<std::string>& consumerId,
                                                 const std::vector<std::string>& stateKeys) {
    const auto entry = entryInTransaction(db, runId);
    // Needs both no answer and a recorded refusal. The absence of an answer alone could just mean
    // that the reply was lost, and the service might still be working on the run.
    if (!entry || entry->run || requestFailuresInTransaction(db, runId).empty()) {
        throw StateError("Only a refused run the server never made is set aside");
    }
    // SUPERSEDED makes a later begin for this id return without taking the gate back.
    db.prepare("UPDATE local_full_sync_runs SET stage='SUPERSEDED' WHERE run_id=?").bindText(1, runId).run();
    release(db, runId);
    // The DAY gate is dropped only if this consumer holds it; under another owner it stays.
    if (consumerId) releaseGate(db, "DAY", *consumerId);
    for (const std::string& key : stateKeys) ScreenStates::removeInTransaction(db, key);
}

void FullSyncStore::setAsideUnprovenInTransaction(SqliteConnection& db, const std::string& runId,
                                                  const std::vector<std::string>& stateKeys) {
    const auto entry = entryInTransaction(db, runId);
    // The service must no longer hold its gate for the run. Where it does, the local gate has to
    // stay until the run is consumed or succeeded by another, so such a run is refused here.
    if (!entry || entry->stage != "UNPROVEN_SUCCESS" || !entry->run || entry->run->state() != "SUCCEEDED" ||
        entry->run->gateHeld()) {
        throw StateError("Only an unproven success the server holds no gate for is set aside");
    }
    db.prepare("UPDATE local_full_sync_runs SET stage='SUPERSEDED' WHERE run_id=?").bindText(1, runId).run();
    release(db, runId);
    for (const std::string& key : stateKeys) ScreenStates::removeInTransaction(db, key);
}

Json FullSyncStore::settleCountInTransaction(const StorageTransaction& transaction, const MainStoreScope& scope,
                                             const std::string& runId, const std::string& countId,
                                             const std::string& sessionId, const CountRestoration& restore) {
    requireUuidId(countId);
    SqliteConnection& db = transaction.connection();
    // A settled count returns its stored proof before the checks below. The first settlement
    // released the COUNT gate, so a repeat would fail the gate check even though the work is done.
    if (auto settled = storedSettlement(db, countId)) return std::move(*settled);

    const auto entry = entryInTransaction(db, runId);
    if (!settlesCount(db, scope, sessionId, entry)) refuseSettlement();
    if (tovera::gateOwner(db, "COUNT") != countId) throw StateError("Count settlement gate scope differs");
    // Runs before the restoration, so the count is restored only while the store still stands at
    // the completed checkpoint.
    verify(transaction, entry->context, *entry->completion);

    // The restoration does its work first and returns evidence that must name this very count. A
    // wrong or malformed reply throws before the settlement row is written or a gate is released.
    const Json evidence = restore(transaction, *entry->completion);
    if (!memberIs(evidence, "count_id", countId)) throw FormatException("Foreign Count restoration proof");
    const std::string controlId = uuidField(evidence, "control_id");
    const Json proof = settlementProof(scope, *entry, countId, evidence);

    // The settlement row and the gate releases belong to one transition, so the day is not opened
    // without a stored proof of why.
    FullSyncTransition::run(transaction, [&](const FullSyncTransition& transition) {
        db.prepare("INSERT INTO local_count_settlements(count_id,run_id,raw_proof) VALUES(?,?,?)")
            .bindText(1, countId)
            .bindText(2, runId)
            .bindText(3, WireJson::javascript(proof))
            .run();
        transition.releaseCount(countId);
        // The day is held by its control when its feed closed it, by the count when the count's start held it.
        transition.releaseDay(controlId);
        transition.releaseDay(countId);
    });
    return proof;
}

// ---- Held proofs ----

void FullSyncStore::confirmConsumedInTransaction(const StorageTransaction& transaction, const FullSyncRun& run,
                                                 const std::string& actionRequestId, const Json& answer,
                                                 const FullSyncTransition::Step& apply) {
    SqliteConnection& db = transaction.connection();
    const auto entry = entryInTransaction(db, run.id());
    if (!entry) throw FormatException("Foreign Full Sync run/scope/session/reason");
    run.requireContext(entry->context);
    // Meant for reasons that keep the gate after success. For the others, observe has already
    // released FULL_SYNC on a proved success, and nothing is left to hand over.
    if (!holdsGateWhenSucceeded(run.reason()) || run.state() != "CONSUMED") {
        throw StateError("Unconfirmed held transition");
    }
    const auto action = actionInTransaction(db, actionRequestId);
    // The retained request must be the one the service says consumed the run. Matching the run and
    // attempt alone would let a consumption made by another request pass as this one.
    if (!action || action->runId != run.id() || action->kind != "CONSUME" || action->attempt != run.retryCount() ||
        !memberIs(parseJsonText(action->rawRequest), "request_id", *run.consumedRequestId())) {
        throw RequestIntentConflict();
    }
    const std::string rawAnswer = WireJson::javascript(answer);
    // A stored answer means the proof is already spent. Returning here keeps apply from running a
    // second time, and a different answer is a conflict.
    if (action->rawResponse) {
        if (*action->rawResponse != rawAnswer) throw RequestIntentConflict();
        return;
    }
    // The completion is read for the attempt named in the run just received, not for the current
    // attempt in the run row, so the two hashes being compared belong to the same attempt.
    const auto proof = completion(db, run.id(), run.retryCount());
    if (!proof || proof->hash() != run.completionHash()) {
        throw StateError("Consumed proof lacks retained completion");
    }
    spendProof(transaction, entry->context, *proof, apply, actionRequestId, rawAnswer, run.storedText());
}

void FullSyncStore::confirmMainSessionConsumedInTransaction(const StorageTransaction& transaction,
                                                            const std::string& runId, const std::string& consumerId,
                                                            const MainSessionTransitionResult& result,
                                                            const FullSyncTransition::Step& apply) {
    SqliteConnection& db = transaction.connection();
    const auto entry = entryInTransaction(db, runId);
    if (!entry || !isSessionProof(entry->run)) throw StateError("Unconfirmed Main session transition");
    // Checked once more against the run as stored now, not the one it was first read with.
    const MainSessionTransitionResult rechecked(result.rawText(), syncObject(result.rawText()), *entry->run);
    const auto action = actionInTransaction(db, consumerId);
    // The consumer id doubles as the request id of the retained CONSUME action, which must belong
    // to the current attempt of this run.
    if (!action || action->runId != runId || action->kind != "CONSUME" || action->attempt != entry->attempt) {
        throw RequestIntentConflict();
    }
    // As with confirmConsumed, a repeat stops here and apply does not run again. The comparison is
    // on canonical JSON, so a reply that only differs in layout still counts as the same.
    if (action->rawResponse) {
        if (!sameCanonicalJson(*action->rawResponse, rechecked.rawText())) throw RequestIntentConflict();
        return;
    }
    if (!entry->completion || entry->completion->hash() != entry->run->completionHash()) {
        throw StateError("Session consumer lacks retained completion");
    }
    // No run text is passed, because this answer describes the session transition and not the run.
    // The stored run keeps its last answered state, and only the local stage says CONSUMED.
    spendProof(transaction, entry->context, *entry->completion, apply, consumerId, rechecked.rawText(), std::nullopt);
}

void FullSyncStore::adoptSuccessorInTransaction(SqliteConnection& db, const std::string& heldRunId,
                                                const FullSyncRun& successor) {
    const FullSyncEntry held = requireEntry(db, heldRunId);
    const FullSyncContext& lineage = held.context;
    // The successor is already stored, so this is a repeat. It only checks that the stored run,
    // the answer and the held run agree, and it leaves the gate and stages alone, since the
    // successor may have moved on by now.
    if (const auto adopted = entryInTransaction(db, successor.id())) {
        const FullSyncContext& stored = adopted->context;
        if (!sameLineage(stored, successor.scope(), successor.sessionId(), successor.reason()) ||
            successor.supersedesRunId() != heldRunId || stored.reason() != lineage.reason() ||
            stored.sessionId() != lineage.sessionId()) {
            throw StateError("Foreign successor replay");
        }
        return;
    }
    // Only a success whose gate the service still holds can be replaced this way, and the Main
    // must own FULL_SYNC for it. The successor has to be brand new, in REQUESTED at retry 0,
    // because its row is created below at attempt 0 with no earlier work.
    const bool heldSuccess = held.run && held.run->state() == "SUCCEEDED" && held.run->gateHeld();
    if (!heldSuccess || !ownsFullSyncGate(db, heldRunId) || successor.supersedesRunId() != heldRunId ||
        successor.state() != "REQUESTED" || successor.retryCount() != 0 ||
        !sameLineage(lineage, successor.scope(), successor.sessionId(), successor.reason())) {
        throw StateError("Invalid held successor");
    }
    const FullSyncContext context(successor.scope(), successor.sessionId(), successor.id(), successor.reason());
    db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) VALUES(?,?,0,'REQUESTED',?)")
        .bindText(1, successor.id())
        .bindText(2, WireJson::javascript(context.toJson()))
        .bindText(3, successor.storedText())
        .run();
    insertAttempt(db, successor.id(), 0);
    db.prepare("UPDATE local_full_sync_runs SET stage='SUPERSEDED' WHERE run_id=?").bindText(1, heldRunId).run();
    // Ownership goes straight from the held run to its successor by overwriting the gate row, so
    // FULL_SYNC is at no point free for another run to take.
    holdGate(db, kFullSyncGate, successor.id());
}

std::string FullSyncStore::resolveHeldLineageInTransaction(SqliteConnection& db, const std::string& runId) {
    requireUuidId(runId);
    std::set<std::string> visited;
    std::string current = runId;
    // Follows the chain of replacements to its live end. If A was superseded by B and B by C,
    // which is not superseded, the loop visits A and B and returns C. An id seen twice fails the
    // insert, which ends the loop and leads to the error for a cycle.
    while (visited.insert(current).second) {
        const auto entry = entryInTransaction(db, current);
        // An unknown run is returned as it is, so a result does not prove that the run exists.
        if (!entry || entry->stage != "SUPERSEDED") return current;
        const FullSyncContext& context = entry->context;
        const std::vector<FullSyncContext> successors = successorContexts(db, current);
        for (const FullSyncContext& successor : successors) {
            // Every successor is checked before they are counted, so one from another scope,
            // session or reason is reported as foreign and not as a wrong number.
            if (!sameLineage(successor, context.scope(), context.sessionId(), context.reason())) {
                throw StateError("Foreign held-success lineage");
            }
        }
        // None and several are both refused: with none the chain has no end to return, and with
        // two there is no ground for choosing.
        if (successors.size() != 1) throw StateError("One durable held-success successor required");
        current = successors.front().runId();
    }
    throw StateError("Cyclic held-success lineage");
}

void FullSyncStore::spendProof(const StorageTransaction& transaction, const FullSyncContext& context,
                               const FullSyncCompletion& completion, const FullSyncTransition::Step& apply,
                               const std::string& requestId, const std::string& rawResponse,
                               const std::optional<std::string>& rawRun) {
    SqliteConnection& db = transaction.connection();
    // The proof is checked before apply, because the consumer's step may change the very state it
    // is checked against. If either throws, the lines after it do not run and the proof is not
    // marked as spent.
    verify(transaction, context, completion);
    FullSyncTransition::run(transaction, apply);
    // The stored answer is what both confirm functions look for on a repeat, so it has to be
    // written in the same transaction as the effects of apply.
    db.prepare("UPDATE local_full_sync_actions SET raw_response=? WHERE request_id=?")
        .bindText(1, rawResponse)
        .bindText(2, requestId)
        .run();
    // With no run text the bound value is NULL and coalesce keeps the stored run.
    db.prepare("UPDATE local_full_sync_runs SET stage='CONSUMED',raw_run=coalesce(?,raw_run) WHERE run_id=?")
        .bindOptionalText(1, rawRun)
        .bindText(2, context.runId())
        .run();
    release(db, context.runId());
}

// ---- Proofs and the gate ----

void FullSyncStore::verify(const StorageTransaction& transaction, const FullSyncContext& context,
                           const FullSyncCompletion& completion) {
    // The throwing form of proves, for steps that must stop on missing evidence; observe calls
    // proves directly because it records the outcome as a stage.
    if (!proves(transaction, context, completion)) throw StateError("Local completion evidence is incomplete");
}

bool FullSyncStore::proves(const StorageTransaction& transaction, const FullSyncContext& context,
                           const FullSyncCompletion& completion) {
    SqliteConnection& db = transaction.connection();
    const std::string& checkpointId = completion.checkpointId();
    // The checkpoint must be both installed and still present in the stage table, whose manifest
    // the checks below depend on. Without either row there is no proof.
    auto installed = db.prepare(
        "SELECT s.raw_manifest FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE i.checkpoint_id=?");
    installed.bindText(1, checkpointId);
    if (!installed.step()) return false;
    const CheckpointManifest manifest = CheckpointManifest::decode(installed.text(0));
    // The after sequence is taken from the manifest itself, so the check bears on scope, session,
    // run, checkpoint id and attempt. It ties the installed checkpoint to this run rather than to
    // another that used the same store.
    manifest.requireContext(CheckpointContext(context.scope(), context.sessionId(), context.runId(), checkpointId,
                                              completion.retryCount(), manifest.afterSequence()));

    const ProtocolInt64& sequence = completion.lastCommittedLocalSequence();
    const std::string revision = completion.lastAppliedBranchRevision().toWire();
    // The store must still be based on this checkpoint. Once another has been installed over it,
    // the old completion proves nothing, however well its hashes match.
    auto metadata = db.prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
    const bool current = metadata.step() && metadata.optionalText(0) == checkpointId;
    // The applied and the acknowledged revision must both equal the completed one, so a branch
    // change applied later, or applied but not yet acknowledged, breaks the proof.
    auto cursor = db.prepare("SELECT applied_revision,acknowledged_revision FROM local_sync_state WHERE id=1");
    const bool acknowledged = cursor.step() && cursor.text(0) == revision && cursor.text(1) == revision;
    // The conditions hold only while the store stands still. For a completion at sequence 120, the
    // manifest's two sequences and the last local sequence must all be 120 with nothing pending;
    // one more local entry makes the last 121 and the result false. That is why a saved completion
    // is verified again each time it is spent.
    return current && manifest.hash() == completion.checkpointHash() && manifest.serverSequence() == sequence &&
           manifest.incorporatedThroughSequence() == sequence && manifest.branchRevision().toWire() == revision &&
           transaction.lastSequence() == sequence && acknowledged && SyncStore::pendingCountInTransaction(db) == 0;
}

// Does nothing when another run holds the gate, so retiring an old run cannot free FULL_SYNC under
// the run that now owns it.
void FullSyncStore::release(SqliteConnection& db, const std::string& runId) { releaseGate(db, kFullSyncGate, runId); }

}  // namespace tovera
