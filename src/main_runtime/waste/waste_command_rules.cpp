/*
 * Judges a WASTE command by throwing: a failed check raises an exception, and a caller that gets
 * past it may go on. The command's own text comes first, through manifest(), which preparedIn()
 * and prepared() run before they look for a committed result. admit() and verifyDetail() work on
 * the connection they are handed, so they see the database as the caller's transaction does. Apart
 * from the services and the scope taken at construction, the object keeps no state, so no call
 * depends on an earlier one.
 */
#include "main_runtime/waste/waste_command_rules.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

// scope_ is declared after parts_, so it is read from the member that has already taken over the
// argument; with the declarations swapped it would read parts_ before that is constructed.
WasteCommandRules::WasteCommandRules(Parts parts) : parts_(std::move(parts)), scope_(parts_.storage.scope()) {}

ProtocolInstant WasteCommandRules::now() const { return parts_.clock->now(); }

WasteCommandManifest WasteCommandRules::manifest(const RemoteRequiredWork& work) const {
    const Json raw =
        scopedCommandObject(work, scope_, "WASTE", "WASTE_OPERATION", "Original scoped Waste command required");
    const Json& payload = raw.at("payload");
    WasteCommandManifest manifest(payload, work.payloadVersion());
    // The envelope and the payload each name a Waste, so the aggregate id is held against the id
    // the manifest took from the payload.
    if (!memberIsSameId(payload, "pharmacy_id", scope_.pharmacyId()) ||
        !memberIsSameId(payload, "branch_id", scope_.branchId()) ||
        !memberIsSameId(raw, "aggregate_id", manifest.wasteId())) {
        throw FormatException("Waste manifest scope/aggregate differs");
    }
    return manifest;
}

std::optional<StoredLocalResult> WasteCommandRules::preparedIn(const StorageTransaction& transaction,
                                                               const RemoteRequiredWork& work) const {
    // Called for its exceptions; the returned manifest is dropped.
    manifest(work);
    std::optional<StoredLocalResult> stored = transaction.recover(std::string(kWasteActor), work.id());
    // The lookup goes by actor and command id alone, so the identity text is compared separately.
    // Finding no stored result is a normal answer, not an error.
    if (stored && !memberIs(syncObject(stored->resultJson()), "command_identity", work.identityText())) {
        throw RequestIntentConflict();
    }
    return stored;
}

QCoro::Task<std::optional<StoredLocalResult>> WasteCommandRules::prepared(RemoteRequiredWork work) const {
    manifest(work);
    // The lambda holds its own copy of the command but only a pointer to these rules, which must
    // outlive the task.
    auto lookup = [this, work](StorageTransaction& transaction) { return preparedIn(transaction, work); };
    co_return co_await parts_.storage.read(std::move(lookup));
}

void WasteCommandRules::admit(SqliteConnection& db, const std::optional<FullSyncTechnicalPermit>& permit,
                              const ProtocolInstant& instant) const {
    const std::vector<BusinessGate> gates = businessGates(db);
    auto named = [&gates](std::string_view name) {
        return std::count_if(gates.begin(), gates.end(), [name](const BusinessGate& gate) { return gate.name == name; });
    };
    // With the count at one, the owner test can only match that single gate: two LEASE gates block
    // the command even if one belongs to this session.
    const bool leaseHeld = named("LEASE") == 1 &&
                           std::any_of(gates.begin(), gates.end(), [this](const BusinessGate& gate) {
                               return gate.name == "LEASE" && gate.owner == parts_.sessionId;
                           });
    // A FULL_SYNC gate is tolerated only with a permit. LEASE plus FULL_SYNC therefore blocks a
    // routine command, while a permit lets it through to the run checks below.
    const bool onlyAllowed = std::all_of(gates.begin(), gates.end(), [&permit](const BusinessGate& gate) {
        return gate.name == "LEASE" || (permit && gate.name == "FULL_SYNC");
    });
    if (!leaseHeld || !onlyAllowed) throw BranchBusinessBlocked();
    if (!permit) {
        parts_.authority.verifyRoutineCommand(db, instant);
        return;
    }
    if (permit->sessionId != parts_.sessionId) throw BranchBusinessBlocked();
    const std::optional<FullSyncEntry> entry = FullSyncStore::entryInTransaction(db, permit->fullSyncRunId);
    // The permit must fit the run as it stands now: a permit for retry 1 is refused once the entry
    // is at attempt 2. The entry and run tests come before the members they guard, so a missing
    // one ends the chain.
    const bool running = entry && entry->context.sessionId() == parts_.sessionId &&
                         entry->context.scope().key() == scope_.key() &&
                         entry->attempt == permit->fullSyncRetryCount && entry->run &&
                         entry->run->state() == "RECONCILING" &&
                         isOneOf(entry->stage, {"FIRST_DRAIN", "APPLYING", "SECOND_DRAIN"}) &&
                         named("FULL_SYNC") == 1 &&
                         std::any_of(gates.begin(), gates.end(), [&permit](const BusinessGate& gate) {
                             return gate.name == "FULL_SYNC" && gate.owner == permit->fullSyncRunId;
                         });
    if (!running) throw BranchBusinessBlocked();
    parts_.authority.verifyTechnicalCommand(db, *permit, instant);
}

void WasteCommandRules::verifyDetail(SqliteConnection& db, const WasteCommandManifest& manifest,
                                     const WasteOperation& waste, bool cancellation) const {
    const Json expected = manifest.toJson();
    const Json shown = waste.toJson();
    // Missing and empty notes count as equal, so a service that returns "" for null does not make
    // the Waste differ.
    auto notes = [](const Json& object) {
        std::optional<std::string> text = nullableString(object, "notes");
        return text && text->empty() ? std::nullopt : text;
    };
    const bool same = sameIdText(waste.id(), manifest.wasteId()) &&
                      memberIsSameId(shown, "pharmacy_id", scope_.pharmacyId()) &&
                      memberIsSameId(shown, "branch_id", scope_.branchId()) &&
                      memberIsSameId(shown, "inventory_lot_id", stringField(expected, "inventory_lot_id")) &&
                      waste.quantity().units() == manifest.quantity().units() &&
                      memberIs(shown, "reason_code", stringField(expected, "reason_code")) &&
                      notes(shown) == notes(expected) &&
                      (waste.status() == "PENDING" || (cancellation && waste.status() == "CONFIRMED"));
    if (!same) throw StateError("Waste decision differs from original manifest");
    if (cancellation) return;
    // The service may still show PENDING after this Main has stored a final status. Local
    // CONFIRMED or CANCELLED then wins and the read is refused; with no local document there is
    // nothing to contradict it.
    const std::optional<std::string> projected = LocalDocuments(db).one("WASTE_OPERATION", waste.id());
    if (projected && isOneOf(findMember(syncObject(*projected), "status"), {"CONFIRMED", "CANCELLED"})) {
        throw StateError("Waste read is older than final local evidence");
    }
}

// Each retry gets a key of its own: "AB", version 1, retry 2 gives "ab/1/2". A missing retry count
// is written as 0.
std::string WasteCommandRules::failureKey(const RemoteRequiredWork& work) {
    return lowerAscii(work.id()) + "/" + std::to_string(work.payloadVersion()) + "/" +
           std::to_string(work.retryCount().value_or(0));
}

std::optional<std::pair<std::string, std::string>> WasteCommandRules::intentOf(SqliteConnection& db,
                                                                              const RemoteRequiredWork& work) {
    auto row = db.prepare(
        "SELECT operation_id,raw_application,command_identity FROM local_main_command_intents "
        "WHERE actor_key=? AND lower(command_id)=? AND retry_count=?");
    // Parameters are numbered from 1, while the result columns read below start at 0. The id is
    // lowered to match lower(command_id).
    row.bindText(1, kWasteActor).bindText(2, lowerAscii(work.id())).bindInt64(3, work.retryCount().value_or(-1));
    if (!row.step()) return std::nullopt;
    if (row.text(2) != work.identityText()) throw RequestIntentConflict();
    return std::make_pair(row.text(0), row.text(1));
}

}  // namespace tovera
