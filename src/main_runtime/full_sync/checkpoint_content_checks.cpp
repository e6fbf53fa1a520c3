/*
 * Tests the grouped rows of a checkpoint against each other, against the manifest and against what
 * this database already records, stopping at the first failure. Gaps in the configuration and
 * stock figures that do not add up raise FormatException, while clashing source effects or
 * receipts raise CheckpointRecordConflict. The helpers hand out pointers into the grouped content
 * instead of copies, so that content must stay unchanged while a check runs. The installation
 * calls the checks once the rows are written, and the map from the stock check becomes the new
 * stock baselines.
 */
#include "main_runtime/full_sync/checkpoint_content_checks.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "main_runtime/full_sync/checkpoint_record_conflict.h"
#include "main_runtime/full_sync/grouped_checkpoint.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

namespace {

// The single row of a dataset; none for no row or several.
const Json* singleRow(const GroupedCheckpoint& grouped, std::string_view dataset) {
    const CheckpointRecords& records = grouped.rowsOf(dataset);
    return records.size() == 1 ? &records.rows().front().second : nullptr;
}

// Keeps all the matches instead of stopping at the first, because the callers refuse duplicates by
// looking at the size. The pointers borrow from grouped.
std::vector<const Json*> rowsWhere(const GroupedCheckpoint& grouped, std::string_view dataset,
                                   std::string_view key, std::string_view value) {
    std::vector<const Json*> matches;
    for (const auto& [recordKey, row] : grouped.rowsOf(dataset).rows()) {
        if (memberIs(row, key, value)) matches.push_back(&row);
    }
    return matches;
}

// One row of local_source_effect_applications. The payload stays raw text and is parsed only if
// the checkpoint carries a payload to compare it with.
struct SourceApplication {
    std::string effectId;
    std::string payloadHash;
    std::string rawPayload;
    ProtocolInstant appliedAt;
};

std::vector<SourceApplication> sourceApplications(SqliteConnection& db) {
    std::vector<SourceApplication> applications;
    auto rows = db.prepare("SELECT effect_id,payload_hash,raw_payload,applied_at FROM local_source_effect_applications");
    while (rows.step()) {
        applications.push_back({rows.text(0), rows.text(1), rows.text(2), ProtocolInstant::parse(rows.text(3))});
    }
    return applications;
}

// The hashes must agree in any case; the payloads are compared as well when the checkpoint's row
// has one.
void requireSameSourceEffect(const Json& match, const SourceApplication& application) {
    if (!memberIs(match, "payload_hash", application.payloadHash)) {
        throw CheckpointRecordConflict();
    }
    const Json& payload = memberOrNull(match, "payload");
    // A row with no payload, or a null one, is accepted on its hash alone.
    if (payload.is_null()) return;
    const Json applied = syncObject(application.rawPayload);
    // Both sides go through the same canonical form, so the stored raw text need not be spelled
    // like the checkpoint's.
    if (WireJson::canonical(payload) != WireJson::canonical(applied)) {
        throw CheckpointRecordConflict();
    }
}

// Receipt rows by their local sequence text; the later of two rows stands.
std::unordered_map<std::string, const Json*> receiptsBySequence(const GroupedCheckpoint& grouped) {
    std::unordered_map<std::string, const Json*> index;
    for (const auto& [recordKey, row] : grouped.rowsOf("sync.operation_receipts").rows()) {
        // On a repeated sequence emplace changes nothing, and kept points at the entry of the
        // earlier row.
        const auto [kept, added] = index.emplace(stringField(row, "local_sequence"), &row);
        if (added) continue;
        const std::optional<std::string> id = textOrNone(row, "id");
        // Two rows may share a sequence only if both name the same id. Sequence 7 listed twice
        // with id "a" keeps the second row; ids "a" and "b", or a row without an id, are a
        // conflict.
        if (!id || id != textOrNone(*kept->second, "id")) {
            throw CheckpointRecordConflict();
        }
        kept->second = &row;
    }
    return index;
}

// The id alone is not enough: a receipt with another status, payload hash, operation type or
// schema version does not prove that this very envelope was applied.
bool incorporatedAsSent(const Json& receipt, const OperationEnvelope& envelope) {
    const SupportedOperation& operation = envelope.operation();
    return memberIs(receipt, "id", envelope.id()) && memberIs(receipt, "status", "APPLIED") &&
           memberIs(receipt, "payload_hash", envelope.payloadHash()) &&
           memberIs(receipt, "operation_type", operation.operationType()) &&
           memberIs(receipt, "schema_version", operation.schemaVersion());
}

// Stands in for a receipt the checkpoint does not list: the one stored in this database must say
// APPLIED and then match the envelope, where requireMatches raises its own failure.
void requireOwnAppliedReceipt(SqliteConnection& db, const OperationEnvelope& envelope) {
    const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, envelope.id());
    if (!receipt || receipt->status() != "APPLIED") {
        throw CheckpointRecordConflict();
    }
    receipt->requireMatches(envelope);
}

// Reads a decimal text as a whole number of units, so that sums and comparisons stay exact; in
// millionths "1.5" is 1500000.
BigInteger bucketUnits(const Json& row, std::string_view key) {
    return ExactDecimal::parseUnits(stringField(row, key), Quantity::kScale, Quantity::kDigits);
}

}  // namespace

// Page writing groups only the datasets named here. A check that starts to read another dataset
// needs it added to this list, or it will find none of its rows.
bool CheckpointContentChecks::reads(std::string_view dataset) {
    return isOneOf(dataset, {"identity.pharmacies", "identity.branches", "identity.terminals",
                             "pos.branch_payment_policy", "sync.incorporated_source_effects",
                             "sync.operation_receipts", "inventory.branch_batch_stocks", "inventory.inventory_lots"});
}

void CheckpointContentChecks::identity(const GroupedCheckpoint& grouped, const CheckpointManifest& manifest) {
    const Json* branch = singleRow(grouped, "identity.branches");
    const Json* pharmacy = singleRow(grouped, "identity.pharmacies");
    const Json* policy = singleRow(grouped, "pos.branch_payment_policy");
    // The checkpoint may list several terminals, so the Main is picked by the manifest's id; its
    // row must be the only one with that id.
    const std::vector<const Json*> terminals = rowsWhere(grouped, "identity.terminals", "id", manifest.mainTerminalId());
    // The size test comes first because front() needs an element. The Main's own row must not
    // point to another main terminal.
    const bool mainTerminal = terminals.size() == 1 && memberIs(*terminals.front(), "role", "MAIN") &&
                              isAbsentOrNull(*terminals.front(), "main_terminal_id");
    // One message covers each of these gaps. The null test on branch has to precede reading its
    // location_type.
    if (pharmacy == nullptr || branch == nullptr || !memberIs(*branch, "location_type", "RETAIL_BRANCH") ||
        !mainTerminal || policy == nullptr) {
        throw FormatException("Missing scoped Main/branch/payment configuration");
    }
}

// Goes from the local applications to the checkpoint, so an effect that only the checkpoint lists
// passes unnoticed. A listed effect is compared even if it was applied here after the capture.
void CheckpointContentChecks::sourceEffectApplications(SqliteConnection& db, const GroupedCheckpoint& grouped,
                                                       const CheckpointManifest& manifest) {
    for (const SourceApplication& application : sourceApplications(db)) {
        const std::vector<const Json*> matches =
            rowsWhere(grouped, "sync.incorporated_source_effects", "id", application.effectId);
        if (matches.empty()) {
            // Applied after the capture, so the checkpoint cannot hold it.
            if (manifest.capturedAt().microseconds() < application.appliedAt.microseconds()) continue;
            // Equal instants count as before the capture: with a capture at microsecond 100, an
            // unlisted effect applied at 100 fails and one applied at 101 is passed over.
            throw CheckpointRecordConflict();
        }
        // Two rows for one effect are refused even if they are identical.
        if (matches.size() > 1) {
            throw CheckpointRecordConflict();
        }
        requireSameSourceEffect(*matches.front(), application);
    }
}

// The window is open below and closed above: with 10 stored and a checkpoint through 14, the
// operations 11 to 14 are checked. Those up to 10 were covered by an earlier boundary, and those
// above 14 are not claimed by this checkpoint.
void CheckpointContentChecks::validateIncorporation(const StorageTransaction& transaction,
                                                    const GroupedCheckpoint& grouped,
                                                    const CheckpointManifest& manifest,
                                                    const ProtocolInt64& incorporatedSequence) {
    // The index covers all receipt rows, so clashing duplicates fail here even when their sequence
    // is outside the window.
    const std::unordered_map<std::string, const Json*> receipts = receiptsBySequence(grouped);
    const ProtocolInt64& through = manifest.incorporatedThroughSequence();
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        const ProtocolInt64& sequence = envelope.localSequence();
        if (sequence.compareTo(incorporatedSequence) <= 0 || sequence.compareTo(through) > 0) continue;
        // The lookup is by text, so a row is found only if its local_sequence is spelled as
        // toWire() spells the number.
        const auto listed = receipts.find(sequence.toWire());
        // The local receipt is consulted only when the checkpoint lists none; a listed row that
        // differs is a conflict whatever the local receipt says.
        if (listed == receipts.end()) {
            requireOwnAppliedReceipt(transaction.connection(), envelope);
        } else if (!incorporatedAsSent(*listed->second, envelope)) {
            throw CheckpointRecordConflict();
        }
    }
}

// Works in three passes: collect the stock ids, add each lot to its stock's sums, then compare
// each stock with its sums. With lots of 3 and 2 on hand, a stock of 5 passes and one of 6 throws.
std::map<std::string, Quantity> CheckpointContentChecks::quantities(const GroupedCheckpoint& grouped) {
    std::unordered_map<std::string, const Json*> stocks;
    std::unordered_map<std::string, StockBuckets> sums;
    for (const auto& [recordKey, stock] : grouped.rowsOf("inventory.branch_batch_stocks").rows()) {
        stocks.emplace(stringField(stock, "id"), &stock);
    }
    std::map<std::string, Quantity> baselines;
    for (const auto& [recordKey, lot] : grouped.rowsOf("inventory.inventory_lots").rows()) {
        const std::optional<std::string> stockId = textOrNone(lot, "branch_batch_stock_id");
        // A lot without a known stock would add to sums that the last pass never looks at, so it
        // is refused here.
        if (!stockId || !stocks.contains(*stockId)) {
            throw FormatException("Lot has no scoped stock ancestor");
        }
        const StockBuckets lotBuckets = buckets(lot);
        // Only the physical bucket becomes a baseline; on hold and quarantine serve the comparison
        // below.
        baselines.insert_or_assign(stringField(lot, "id"), Quantity::fromUnits(lotBuckets.physical));
        StockBuckets& sum = sums[*stockId];
        sum.physical += lotBuckets.physical;
        sum.onHold += lotBuckets.onHold;
        sum.quarantine += lotBuckets.quarantine;
    }
    for (const auto& [recordKey, stock] : grouped.rowsOf("inventory.branch_batch_stocks").rows()) {
        const StockBuckets stockBuckets = buckets(stock);
        // A stock without lots gets a new zero entry here, so it passes only if its own buckets
        // are zero.
        const StockBuckets& sum = sums[stringField(stock, "id")];
        if (stockBuckets.physical != sum.physical || stockBuckets.onHold != sum.onHold ||
            stockBuckets.quarantine != sum.quarantine) {
            throw FormatException("Stock/lot bucket mismatch");
        }
    }
    return baselines;
}

StockBuckets CheckpointContentChecks::buckets(const Json& row) {
    StockBuckets read{bucketUnits(row, "physical_on_hand_projection"), bucketUnits(row, "on_hold_projection"),
                      bucketUnits(row, "quarantine_projection")};
    // On hold and quarantine are parts of the physical amount and do not overlap: with 10
    // physical, 4 and 6 pass and 4 and 7 throw.
    if (read.physical.sign() < 0 || read.onHold.sign() < 0 || read.quarantine.sign() < 0 ||
        read.onHold + read.quarantine > read.physical) {
        throw FormatException("Invalid stock buckets");
    }
    return read;
}

}  // namespace tovera
