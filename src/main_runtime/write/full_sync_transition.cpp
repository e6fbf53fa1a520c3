/*
 * Gives a Full Sync consumer a narrow set of writes inside a transaction that is already open.
 * run() builds the one capability object and lends it to the step, and the write methods reach the
 * database through live(), which refuses once the shared flag is false. Nothing here commits or
 * rolls back.
 */
#include "main_runtime/write/full_sync_transition.h"

#include <string>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

FullSyncTransition::FullSyncTransition(StorageTransaction transaction)
    : transaction_(std::move(transaction)), live_(std::make_shared<bool>(true)) {}

void FullSyncTransition::run(const StorageTransaction& transaction, const Step& step) {
    // The flag sits behind a shared_ptr, so a copy the step keeps for later is switched off
    // together with this local object.
    const FullSyncTransition transition(transaction);
    try {
        step(transition);
    } catch (...) {
        *transition.live_ = false;
        // Rethrowing passes the step's failure on to the caller, with the capability already
        // expired.
        throw;
    }
    *transition.live_ = false;
}

SqliteConnection& FullSyncTransition::live() const {
    // The storage capability checks the thread first, so the flag is only read on the worker.
    SqliteConnection& db = transaction_.connection();
    if (!*live_) throw StateError("Transition capability expired");
    return db;
}

void FullSyncTransition::releaseDay(std::string_view owner) const { releaseGate(live(), "DAY", owner); }

void FullSyncTransition::releaseCount(std::string_view owner) const { releaseGate(live(), "COUNT", owner); }

void FullSyncTransition::holdIndependent(std::string_view gate, std::string_view owner) const {
    // Resolved before the name check, so an expired capability is reported as such even when the
    // gate name is also wrong.
    SqliteConnection& db = live();
    if (!isOneOf(gate, {"COUNT", "DAY", "BOOTSTRAP", "LEASE"})) {
        throw ArgumentError("gate must be COUNT, DAY, BOOTSTRAP or LEASE: " + std::string(gate));
    }
    holdGate(db, gate, owner);
}

void FullSyncTransition::writeState(std::string_view key, const Json& object) const {
    ScreenStates::saveInTransaction(live(), key, object);
}

void FullSyncTransition::putProjection(std::string_view kind, std::string_view id, std::string_view rawJson) const {
    LocalDocuments(live()).put(kind, id, rawJson);
}

}  // namespace tovera
