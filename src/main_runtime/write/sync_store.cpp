/*
 * Records the server's answer to each outbox envelope and finds the envelope to upload next. An
 * answer goes into local_cloud_receipts and is mirrored in the envelope's cloud_state, which the
 * pending count and the head query filter on. saveReceipt checks the answer, writes it if
 * replacesStored allows, and looks up the new head in the same write job, so the caller needs no
 * second read to go on.
 */
#include "main_runtime/write/sync_store.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

bool isFinal(const std::string& status) { return status == "APPLIED" || status == "REJECTED"; }

// Any status other than the two final ones is stored as PENDING, so the column takes only three
// values from here.
std::string cloudStateOf(const std::string& status) { return isFinal(status) ? status : "PENDING"; }

OperationEnvelope storedEnvelope(SqliteConnection& db, const std::string& operationId) {
    auto row = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) throw StateError("Outbox envelope not found");
    return OperationEnvelope::restore(row.blob(0));
}

// Whether the answer is written over the stored receipt; throws when it would relabel a final one.
bool replacesStored(SqliteConnection& db, const std::string& operationId, const BundleReceipt& answer) {
    const std::optional<BundleReceipt> stored = SyncStore::receiptInTransaction(db, operationId);
    if (!stored) return true;
    // Must come before the test for a final status. An unsupported rejection is REJECTED too, but
    // it may still give way to an APPLIED or another REJECTED answer, which the lines below would
    // refuse or ignore. An answer that is not final leaves it in place.
    if (SyncStore::unsupported(stored)) {
        if (!isFinal(answer.status())) return false;
        db.prepare("DELETE FROM local_cloud_receipts WHERE operation_id=?").bindText(1, operationId).run();
        return true;
    }
    if (!isFinal(stored->status())) return true;
    // A repeated final answer is accepted and the first text kept. REJECTED after APPLIED, or
    // APPLIED after an ordinary REJECTED, throws.
    if (stored->status() == answer.status()) return false;
    throw StateError("Cannot relabel finalized cloud receipt");
}

}  // namespace

QCoro::Task<std::optional<BundleReceipt>> SyncStore::receipt(std::string operationId) const {
    auto job = [operationId](StorageTransaction& transaction) {
        return receiptInTransaction(transaction.connection(), operationId);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::optional<PendingUpload>> SyncStore::head() const {
    auto job = [](StorageTransaction& transaction) { return headInTransaction(transaction.connection()); };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::int64_t> SyncStore::pendingCount() const {
    auto job = [](StorageTransaction& transaction) { return pendingCountInTransaction(transaction.connection()); };
    co_return co_await storage_.read(std::move(job));
}

// REJECTED envelopes are counted as well, since only APPLIED ones are left out.
std::int64_t SyncStore::pendingCountInTransaction(SqliteConnection& db) {
    // cloud_state follows the stored receipt, so this counts the unapplied envelopes' index alone.
    auto row = db.prepare("SELECT count(*) FROM local_outbox WHERE cloud_state<>'APPLIED'");
    row.step();
    return row.int64(0);
}

bool SyncStore::unsupported(const std::optional<BundleReceipt>& receipt) {
    return receipt && receipt->status() == "REJECTED" && receipt->errorCode() == "UNSUPPORTED_OPERATION";
}

QCoro::Task<std::optional<NextUpload>> SyncStore::saveReceipt(OperationEnvelope envelope,
                                                               BundleReceipt receipt) const {
    receipt.requireMatches(envelope);
    // Read back the way a stored receipt is, so what is stored passes the same checks later.
    BundleReceipt answer = BundleReceipt::fromHttp(receipt.httpStatus(), receipt.rawText());
    answer.requireMatches(envelope);
    auto job = [operationId = envelope.id(), answer](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Checked against the outbox row too, not just the envelope passed in. An operation
        // without a row throws here, so no receipt is stored for it.
        answer.requireMatches(storedEnvelope(db, operationId));
        if (replacesStored(db, operationId, answer)) store(db, operationId, answer);
        // A head that fails its checks is left to the next read, which reports it.
        try {
            // Two levels of absence: a NextUpload without a head means nothing is left to upload,
            // while an empty result means the head could not be read. Catching the failure keeps
            // it from leaving the job after the receipt was written.
            return std::optional<NextUpload>(NextUpload{headInTransaction(db)});
        } catch (const ToveraFailure&) {
            return std::optional<NextUpload>();
        }
    };
    co_return co_await storage_.serialized(std::move(job));
}

void SyncStore::store(SqliteConnection& db, const std::string& operationId, const BundleReceipt& answer) {
    db.prepare("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES(?,?,?,?) "
               "ON CONFLICT(operation_id) DO UPDATE SET http_status=excluded.http_status,status=excluded.status,"
               "raw_json=excluded.raw_json")
        .bindText(1, operationId)
        .bindInt64(2, answer.httpStatus())
        .bindText(3, answer.status())
        .bindText(4, answer.rawText())
        .run();
    // Written in the same transaction as the receipt, because the count and the head query look at
    // this column and not at the receipt's status.
    db.prepare("UPDATE local_outbox SET cloud_state=? WHERE operation_id=?")
        .bindText(1, cloudStateOf(answer.status()))
        .bindText(2, operationId)
        .run();
}

std::optional<BundleReceipt> SyncStore::receiptInTransaction(SqliteConnection& db,
                                                             const std::string& operationId) {
    auto row = db.prepare(
        "SELECT http_status,raw_json FROM local_cloud_receipts WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) return std::nullopt;
    return BundleReceipt::fromHttp(static_cast<int>(row.int64(0)), row.text(1));
}

// Sequence "9" comes before "10" because it is shorter; plain text order would turn them round. A
// REJECTED envelope stays the head, with its receipt attached, and later ones wait behind it.
std::optional<PendingUpload> SyncStore::headInTransaction(SqliteConnection& db) {
    // Canonical decimal text without leading zeros: by length, then text, is numeric order.
    auto row = db.prepare(
        "SELECT o.envelope,r.http_status,r.raw_json FROM local_outbox o "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=o.operation_id "
        "WHERE o.cloud_state<>'APPLIED' ORDER BY length(o.local_sequence),o.local_sequence LIMIT 1");
    if (!row.step()) return std::nullopt;
    PendingUpload head{OperationEnvelope::restore(row.blob(0)), std::nullopt};
    // The left join gives null here when the envelope has no receipt yet, and the head is then
    // returned without one. A stored receipt must match its envelope or the read throws.
    if (!row.isNull(1)) {
        head.receipt = BundleReceipt::fromHttp(static_cast<int>(row.int64(1)), row.text(2));
        head.receipt->requireMatches(head.envelope);
    }
    return head;
}

}  // namespace tovera
