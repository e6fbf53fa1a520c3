/*
 * Ties the local database to one device session and fixes the request id that follows that
 * session. Both operations copy the session into a job and run it through the storage's serialized
 * transactions, where gates and state rows are read and written together. Claiming passes over
 * another session's lease only when the stored session document reports that owner's release and a
 * consumed Full Sync run backs it.
 */
#include "main_runtime/write/main_session_lease.h"

#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/main_session_transition.h"

namespace tovera {

namespace {

std::optional<std::string> rawState(SqliteConnection& db, const std::string& key) {
    auto row = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
    row.bindText(1, key);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// Where a store that never held anything starts: after what the service holds of
// this terminal and after every store this computer set aside, so that no
// sequence is handed out twice.
std::optional<ProtocolInt64> freshBoundary(const std::optional<ProtocolInt64>& service,
                                           const std::optional<std::int64_t>& kept) {
    // The larger value wins, and the service's is kept on a tie: service 40 and kept 55 give 55,
    // service 60 and kept 55 give 60. With neither present the result is none.
    if (!kept || (service && service->value() >= *kept)) return service;
    return ProtocolInt64::fromValue(*kept);
}

}  // namespace

MainSessionLease::MainSessionLease(MainStorage& storage, MainLoginResponse login, IdMaker newId)
    : storage_(storage), login_(std::move(login)), newId_(std::move(newId)) {}

// A released state alone is not enough: the document must name a run whose entry is CONSUMED,
// belongs to the same session and still carries its run. Those mismatches return false.
bool MainSessionLease::verifiedSession(SqliteConnection& db, const std::string& rawSession,
                                       const std::string& sessionId) {
    const Json document = syncObject(rawSession);
    const Json* result = findMember(document, "sync_result");
    if (!memberIs(document, "session_id", sessionId) || result == nullptr || !result->is_object()) return false;
    const Json* runId = findMember(*result, "run_id");
    if (runId == nullptr || !runId->is_string()) return false;
    const auto entry = FullSyncStore::entryInTransaction(db, runId->get<std::string>());
    if (!entry || entry->stage != "CONSUMED" || entry->context.sessionId() != sessionId || !entry->run) return false;
    // Built only for what its constructor does with the document and the run; the object is
    // dropped, and an exception from it reaches the caller instead of a false.
    MainSessionTransitionResult(rawSession, document, *entry->run);
    return true;
}

QCoro::Task<void> MainSessionLease::claim() const {
    const std::optional<ProtocolInt64> boundary =
        freshBoundary(login_.session().committedLocalSequence(), storage_.keptSequence());
    auto job = [session = login_.session(), boundary](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // A free gate, or one this session already holds, skips the release checks, so the same
        // session can claim again.
        if (const auto owner = gateOwner(db, "LEASE"); owner && *owner != session.id()) {
            // A missing row becomes an empty object, which fails the member checks below and is
            // refused like an unreleased session.
            const std::string text = rawState(db, "MAIN_SESSION").value_or("{}");
            const Json released = syncObject(text);
            if (!memberIs(released, "state", "RELEASED") || !memberIs(released, "session_id", *owner)) {
                throw EarlierMainSessionOwnsDatabase(*owner);
            }
            if (!verifiedSession(db, text, *owner)) throw StateError("Local release lacks original consumed proof");
        }
        // Taken only after the earlier owner's release has passed, since this replaces that owner
        // as the one later claims compare against.
        holdGate(db, "LEASE", session.id());
        if (!session.isBootstrapReady()) holdGate(db, "BOOTSTRAP", session.id());
        // Also for a session the service calls ready: a store set aside leaves a
        // new one without a boundary, which would refuse every step and Full Sync.
        transaction.startFreshAtZero(boundary);
        ScreenStates::saveInTransaction(db, "MAIN_AUTH_SESSION", session.object());
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<VerifiedMainRelease> MainSessionLease::releasedAcquisition() const {
    // Made here on the application thread; used only when no successor is stored yet.
    auto job = [session = login_.session(), fresh = newId_()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::string key = "MAIN_ACQUISITION_SUCCESSOR/" + session.id();
        auto stored = ScreenStates::readInTransaction(db, key);
        const bool absent = !stored;
        // A stored successor takes precedence over the fresh id: if the first call stores B and a
        // later one brings C, the later one still returns B.
        const Json successor = absent ? Json{{"device_id", session.deviceId()},
                                             {"previous_request_id", session.requestId()},
                                             {"next_request_id", fresh}}
                                      : std::move(*stored);
        // Stored and new documents pass the same checks, so a row for another device or request,
        // or a next id equal to the current one, is refused before anything is inserted.
        const std::string next = uuidField(successor, "next_request_id");
        if (!memberIs(successor, "device_id", session.deviceId()) ||
            !memberIs(successor, "previous_request_id", session.requestId()) || next == session.requestId()) {
            throw RequestIntentConflict();
        }
        if (absent) {
            db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?)")
                .bindText(1, key)
                .bindText(2, WireJson::javascript(successor))
                .run();
        }
        return VerifiedMainRelease{session.deviceId(), session.requestId(), next};
    };
    co_return co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
