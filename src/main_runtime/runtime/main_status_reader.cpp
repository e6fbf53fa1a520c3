/*
 * Builds a runtime snapshot in two stages. readStored gathers the database's part inside a single
 * storage job, so those values come from one transaction; read then adds the callbacks' answers,
 * the sync health and the server clock offset once the job has returned. The later values can
 * therefore be newer than the stored ones. Flags taken from the stored session are set only when
 * that session verifies against this login's session id.
 */
#include "main_runtime/runtime/main_status_reader.h"

#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/runtime/main_sync_health.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_session_lease.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "transport/main_server_clock.h"

namespace tovera {

namespace {

// What the snapshot takes from the database, read in one job.
struct StoredStatus {
    MainRuntimeSnapshot snapshot;
    // Kept beside the snapshot because it only seeds newDayDue, which the callback in read can
    // still turn true.
    bool countIntent = false;
};

// The state row is required: without it this throws and the whole status read fails, whereas a
// missing metadata or session row just leaves its value empty.
std::string appliedRevision(SqliteConnection& db) {
    auto row = db.prepare("SELECT applied_revision,acknowledged_revision FROM local_sync_state WHERE id=1");
    if (!row.step()) throw StateError("Local sync state required");
    return row.text(0);
}

// A missing row and a null checkpoint_id both come back as nullopt, so the caller cannot tell them
// apart.
std::optional<std::string> checkpointId(SqliteConnection& db) {
    auto row = db.prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
    return row.step() ? row.optionalText(0) : std::nullopt;
}

std::map<std::string, std::string> gateOwners(SqliteConnection& db) {
    std::map<std::string, std::string> gates;
    // emplace keeps the first entry, so if a gate name came twice the later owner would be
    // dropped.
    for (BusinessGate& gate : businessGates(db)) gates.emplace(std::move(gate.name), std::move(gate.owner));
    return gates;
}

std::optional<std::string> rawSession(SqliteConnection& db) {
    auto row = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_SESSION'");
    return row.step() ? std::optional<std::string>(row.text(0)) : std::nullopt;
}

std::optional<FullSyncEntry> lastFullSync(SqliteConnection& db) {
    // Newest means the highest rowid, not a recorded time. No runs at all gives nullopt.
    auto row = db.prepare("SELECT run_id FROM local_full_sync_runs ORDER BY rowid DESC LIMIT 1");
    if (!row.step()) return std::nullopt;
    return FullSyncStore::entryInTransaction(db, row.text(0));
}

// Runs inside the caller's transaction and opens none of its own; the static `InTransaction`
// helpers are given the same connection for that reason.
StoredStatus readStored(const StorageTransaction& transaction, const MainStoreScope& scope,
                        const MainBusinessDay& days, const std::string& sessionId) {
    SqliteConnection& db = transaction.connection();
    StoredStatus stored;
    MainRuntimeSnapshot& snapshot = stored.snapshot;
    snapshot.appliedRevision = appliedRevision(db);
    snapshot.checkpointId = checkpointId(db);
    snapshot.gates = gateOwners(db);
    const std::optional<std::string> session = rawSession(db);
    // Holds a value exactly when `session` does, which is what makes the dereferences below valid
    // once `session` has been tested.
    const std::optional<Json> sessionDocument = session ? std::optional<Json>(syncObject(*session)) : std::nullopt;
    snapshot.lastFullSync = lastFullSync(db);
    // Verification takes the raw text, not the parsed document. If it fails, bootstrapReady and
    // released keep their defaults, so another session's state is not shown as this one's.
    if (session && MainSessionLease::verifiedSession(db, *session, sessionId)) {
        snapshot.bootstrapReady = memberIs(*sessionDocument, "bootstrap_state", "READY");
        snapshot.released = memberIs(*sessionDocument, "state", "RELEASED");
    }
    if (const auto last = transaction.lastSequence()) snapshot.lastSequence = last->toWire();
    snapshot.requiredWork = RequiredWorkStore::unresolvedInTransaction(db, scope);
    snapshot.businessDay = days.recorded(db);
    // A pharmacy no longer active has no clock to read the opening by; the rest of the status still reads.
    snapshot.pharmacyClock = activePharmacyClock(db, scope);
    // Needs a recorded day, an opening time on it and a pharmacy clock; if one is absent,
    // dayOpenedAt stays unset.
    if (snapshot.businessDay && snapshot.businessDay->control.openedAt() && snapshot.pharmacyClock) {
        snapshot.dayOpenedAt = snapshot.pharmacyClock->clockTimeOf(*snapshot.businessDay->control.openedAt());
    }
    stored.countIntent = days.hasCountIntent(db);
    snapshot.count = days.currentCount(db);
    // With no recorded day this is false without a query, and the business date is read only after
    // the day is known to exist.
    snapshot.dayCountTaken =
        snapshot.businessDay && days.operationalCountOn(db, snapshot.businessDay->control.businessDate());
    snapshot.pendingUploads = SyncStore::pendingCountInTransaction(db);
    snapshot.shiftToClose = readShiftToClose(db);
    snapshot.unresolvedPaidReturn = PaidReturnWorkflow::hasUnresolvedIn(db);
    return stored;
}

}  // namespace

MainStatusReader::MainStatusReader(MainStorage& storage, MainLoginResponse login, MainBusinessDay days,
                                   const MainSyncHealth& health, const MainServerClock& serverClock,
                                   NewDayDue newDayDue, CallCenterStatus callCenter,
                                   std::optional<MainExecutionAuthority> execution)
    : storage_(storage),
      login_(std::move(login)),
      days_(std::move(days)),
      health_(health),
      serverClock_(serverClock),
      newDayDue_(std::move(newDayDue)),
      callCenter_(std::move(callCenter)),
      execution_(std::move(execution)) {}

QCoro::Task<MainRuntimeSnapshot> MainStatusReader::read(std::exception_ptr lastFailure) const {
    // The job owns copies of the scope, the day rules, the session id and the authority, so it
    // uses no members of the reader while storage runs it.
    auto job = [scope = storage_.scope(), days = days_, sessionId = login_.session().id(),
                execution = execution_](StorageTransaction& transaction) {
        StoredStatus stored = readStored(transaction, scope, days, sessionId);
        // Asked in the same transaction as the rest of the stored status, so both judge the same
        // database state.
        if (execution) stored.snapshot.clockHoldsBusiness = execution->clockBehind(transaction.connection());
        return stored;
    };
    StoredStatus stored = co_await storage_.read(std::move(job));
    MainRuntimeSnapshot snapshot = std::move(stored.snapshot);
    snapshot.error = std::move(lastFailure);
    snapshot.newDayDue = stored.countIntent;
    // A stored count intent settles the answer and the callback is not asked. Without an intent
    // the callback decides: false then true gives true, and no callback leaves false.
    if (!snapshot.newDayDue && newDayDue_) {
        QCoro::Task<bool> due = newDayDue_();
        snapshot.newDayDue = co_await std::move(due);
    }
    if (callCenter_) {
        QCoro::Task<CallCenterActivity> status = callCenter_();
        snapshot.callCenter = co_await std::move(status);
    }
    // Nothing is awaited from here on, so work on the application thread cannot change the health
    // between these reads and leave the flags disagreeing with each other.
    snapshot.uploadsPaused = health_.uploadsPaused();
    snapshot.lastCleanSync = health_.lastCleanSync();
    snapshot.uploadProblem = health_.uploadProblem();
    snapshot.unsupportedRejection = health_.unsupportedRejection();
    snapshot.feedRefusal = health_.feedRefusal();
    snapshot.serverOffset = serverClock_.offset();
    co_return snapshot;
}

}  // namespace tovera
