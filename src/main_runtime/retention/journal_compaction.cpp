/*
 * Takes stock effects that the installed checkpoint already includes out of the local journal,
 * leaving a proof document for each and one receipt for the pass. The job reads the boundary,
 * picks the covered rows, notes the working quantities of their lots, replaces each row by its
 * proof and then reads the quantities again to compare. CompactedEffectProof::matches recognises a
 * folded effect by rebuilding its identity and comparing hashes, so the writing and the matching
 * side must both build it through the one identity function.
 */
#include "main_runtime/retention/journal_compaction.h"

#include <algorithm>
#include <map>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/incorporated_checkpoint.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kProofKind = "LOCAL_COMPACTED_STOCK_EFFECT";
constexpr std::string_view kReceiptKind = "LOCAL_COMPACTION_RECEIPT";

// An effect joined with its bucket deltas; hold and quarantine are empty when the effect has no
// local_bucket_effects row.
struct JournalRow {
    std::string effectId;
    std::string lotId;
    std::string delta;
    std::string localSequence;
    std::string operationId;
    std::optional<std::string> hold;
    std::optional<std::string> quarantine;
};

// The installed checkpoint that the pass compacts against, its boundary checked.
struct CompactionBoundary {
    std::string checkpointId;
    std::string checkpointHash;
    ProtocolInt64 incorporated;
};

// The pass reads the checkpoint once, here, so its proofs and its receipt all name the same one.
CompactionBoundary boundaryOf(StorageTransaction& transaction, const MainStoreScope& scope) {
    const IncorporatedCheckpoint installed =
        installedCheckpoint(transaction, scope,
                            {"Verified installed checkpoint required for compaction",
                             "Evaluated baseline is not verified installation evidence",
                             "Current checkpoint compaction boundary differs"});
    return {installed.manifest.checkpointId(), installed.manifest.hash(), installed.incorporated};
}

// The rows the installed checkpoint provably holds: incorporated, applied and
// answered by a matching APPLIED receipt.
std::vector<JournalRow> coveredRows(SqliteConnection& db, const MainStoreScope& scope,
                                    const ProtocolInt64& incorporated) {
    // The inner join leaves out effects without an outbox row; the left join keeps those without
    // bucket deltas.
    auto rows = db.prepare(
        "SELECT e.effect_id,e.lot_id,e.delta,e.local_sequence,e.operation_id,b.hold_delta,b.quarantine_delta,"
        "o.envelope,o.cloud_state FROM local_effects e JOIN local_outbox o ON o.operation_id=e.operation_id "
        "LEFT JOIN local_bucket_effects b ON b.effect_id=e.effect_id");
    std::vector<JournalRow> covered;
    while (rows.step()) {
        JournalRow row{rows.text(0), rows.text(1),         rows.text(2),        rows.text(3),
                       rows.text(4), rows.optionalText(5), rows.optionalText(6)};
        // Compared as numbers, since as text "10" would sort before "9". With 40 incorporated,
        // sequence 40 can be folded and 41 stays in the journal.
        const ProtocolInt64 sequence = ProtocolInt64::parse(row.localSequence);
        if (sequence.compareTo(incorporated) > 0 || rows.text(8) != "APPLIED") continue;
        const OperationEnvelope envelope = OperationEnvelope::restore(rows.blob(7));
        // A mismatch throws instead of skipping the row: an effect whose envelope names another
        // operation, sequence or scope ends the whole pass.
        if (envelope.id() != row.operationId || envelope.localSequence() != sequence ||
            envelope.pharmacyId() != scope.pharmacyId() || envelope.branchId() != scope.branchId() ||
            envelope.terminalId() != scope.terminalId()) {
            throw StateError("Effect owner differs from original outbox");
        }
        const auto receipt = SyncStore::receiptInTransaction(db, row.operationId);
        if (!receipt || !receipt->isApplied()) continue;
        receipt->requireMatches(envelope);
        covered.push_back(std::move(row));
    }
    return covered;
}

// Several effects can move the same lot; each lot is listed once, in the order first seen.
std::vector<std::string> lotsOf(const std::vector<JournalRow>& rows) {
    std::vector<std::string> lots;
    for (const JournalRow& row : rows) {
        if (std::find(lots.begin(), lots.end(), row.lotId) == lots.end()) lots.push_back(row.lotId);
    }
    return lots;
}

// Quantities are kept in wire form, so two of these maps can be compared with plain equality.
std::map<std::string, std::string> workingQuantities(const StorageTransaction& transaction,
                                                     const std::vector<std::string>& lots) {
    std::map<std::string, std::string> quantities;
    for (const std::string& lot : lots) quantities[lot] = transaction.workingQuantity(lot).toWire();
    return quantities;
}

// Replaces one journal row by its proof. The proof does not store the delta or the bucket deltas;
// they survive only inside original_hash, which is therefore the one member that can show a later
// claim with a different amount to be wrong.
void foldAway(SqliteConnection& db, const JournalRow& row, const CompactionBoundary& boundary) {
    LocalDocuments documents(db);
    if (documents.one(kProofKind, row.effectId)) throw StateError("Working effect conflicts with compacted identity");
    const Json identity = CompactedEffectProof::identity(row.delta, row.effectId, row.lotId, row.operationId,
                                                         row.localSequence, row.hold, row.quarantine);
    const Json proof{{"effect_id", row.effectId},
                     {"lot_id", row.lotId},
                     {"operation_id", row.operationId},
                     {"local_sequence", row.localSequence},
                     {"original_hash", WireJson::canonicalHash(identity)},
                     {"checkpoint_id", boundary.checkpointId},
                     {"checkpoint_hash", boundary.checkpointHash}};
    documents.add(kProofKind, row.effectId, WireJson::javascript(proof));
    // The bucket row refers to the effect by its id, so it is deleted before the effect.
    db.prepare("DELETE FROM local_bucket_effects WHERE effect_id=?").bindText(1, row.effectId).run();
    db.prepare("DELETE FROM local_effects WHERE effect_id=?").bindText(1, row.effectId).run();
}

void compactInTransaction(StorageTransaction& transaction, const MainStoreScope& scope) {
    SqliteConnection& db = transaction.connection();
    const CompactionBoundary boundary = boundaryOf(transaction, scope);
    const std::vector<JournalRow> rows = coveredRows(db, scope, boundary.incorporated);
    const std::vector<std::string> lots = lotsOf(rows);
    const auto before = workingQuantities(transaction, lots);
    for (const JournalRow& row : rows) foldAway(db, row, boundary);
    // Folding must not be visible in stock. A lot that read 12 before and reads 7 now throws here,
    // before the receipt is written.
    if (workingQuantities(transaction, lots) != before) throw StateError("Compaction changed working stock");
    // A pass that folded nothing leaves no receipt, so repeating it adds no documents.
    if (rows.empty()) return;

    std::vector<std::string> effectIds;
    for (const JournalRow& row : rows) effectIds.push_back(row.effectId);
    // The receipt's id is the hash of its content, and the query sets no row order. Without the
    // sort, the same set of effects could give different ids.
    std::sort(effectIds.begin(), effectIds.end());
    const Json receipt{{"checkpoint_id", boundary.checkpointId},
                       {"checkpoint_hash", boundary.checkpointHash},
                       {"incorporated_sequence", boundary.incorporated.toWire()},
                       {"effect_ids", effectIds},
                       {"compacted_count", static_cast<std::int64_t>(rows.size())}};
    LocalDocuments(db).add(kReceiptKind, WireJson::canonicalHash(receipt), WireJson::javascript(receipt));
}

}  // namespace

// The scope is copied into the job, which then needs nothing from this object when it runs.
QCoro::Task<JournalCompactionReport> MainJournalCompactor::compact() const {
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        compactInTransaction(transaction, scope);
        return JournalCompactionReport{};
    };
    co_return co_await storage_.serialized(std::move(job));
}

// The delta goes in as the wire form of Quantity, the bucket deltas as given or as null. Changing
// a key or a form here changes the hash, and proofs already stored would no longer match.
Json CompactedEffectProof::identity(const std::string& delta, const std::string& effectId, const std::string& lotId,
                                    const std::string& operationId, const std::string& localSequence,
                                    const std::optional<std::string>& hold,
                                    const std::optional<std::string>& quarantine) {
    return Json{{"effect_id", effectId},
                {"lot_id", lotId},
                {"operation_id", operationId},
                {"local_sequence", localSequence},
                {"delta", Quantity(delta).toWire()},
                {"hold_delta", hold ? Json(*hold) : Json()},
                {"quarantine_delta", quarantine ? Json(*quarantine) : Json()}};
}

// False when the effect has no proof. The ids and the sequence are compared directly, while a
// differing delta shows only in the hash.
bool CompactedEffectProof::matches(SqliteConnection& db, const std::string& delta, const std::string& effectId,
                                   const std::string& lotId, const std::string& operationId,
                                   const std::string& localSequence) {
    const auto text = LocalDocuments(db).one(kProofKind, effectId);
    if (!text) return false;
    const Json proof = syncObject(*text);
    return memberIs(proof, "effect_id", effectId) && memberIs(proof, "lot_id", lotId) &&
           memberIs(proof, "operation_id", operationId) && memberIs(proof, "local_sequence", localSequence) &&
           memberIs(proof, "original_hash",
                    WireJson::canonicalHash(identity(delta, effectId, lotId, operationId, localSequence)));
}

QCoro::Task<bool> CompactedEffectProof::matches(MainStorage& storage, std::string delta, std::string effectId,
                                                std::string lotId, std::string operationId,
                                                std::string localSequence) {
    // The arguments are copied into the job, so it does not depend on this call's parameters.
    // Inside it, the connection as first argument selects the synchronous overload.
    auto job = [=](StorageTransaction& transaction) {
        return matches(transaction.connection(), delta, effectId, lotId, operationId, localSequence);
    };
    co_return co_await storage.read(std::move(job));
}

}  // namespace tovera
