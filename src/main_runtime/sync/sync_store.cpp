/*
 * Reads stored cloud receipts and the outbox head from the local database. The asynchronous
 * methods pass a job to the storage's read transaction, and the static ones do the query on a
 * given connection, so code already inside a transaction can call them directly.
 */
#include "main_runtime/sync/sync_store.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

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

std::optional<BundleReceipt> SyncStore::receiptInTransaction(SqliteConnection& db,
                                                             const std::string& operationId) {
    auto row = db.prepare(
        "SELECT http_status,raw_json FROM local_cloud_receipts WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) return std::nullopt;
    return BundleReceipt::fromHttp(static_cast<int>(row.int64(0)), row.text(1));
}

// Plain text order would put "10" before "9"; comparing lengths first puts "9" ahead.
std::optional<PendingUpload> SyncStore::headInTransaction(SqliteConnection& db) {
    // Canonical decimal text without leading zeros: by length, then text, is numeric order.
    auto row = db.prepare(
        "SELECT o.envelope,r.http_status,r.raw_json FROM local_outbox o "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=o.operation_id "
        "WHERE r.status IS NULL OR r.status<>'APPLIED' ORDER BY length(o.local_sequence),o.local_sequence LIMIT 1");
    if (!row.step()) return std::nullopt;
    PendingUpload head{OperationEnvelope::restore(row.blob(0)), std::nullopt};
    // The left join leaves these columns null for an envelope that has no stored receipt; the head
    // then goes out without one.
    if (!row.isNull(1)) {
        head.receipt = BundleReceipt::fromHttp(static_cast<int>(row.int64(1)), row.text(2));
        // Throws before a foreign receipt can decide what happens to this envelope.
        head.receipt->requireMatches(head.envelope);
    }
    return head;
}

}  // namespace tovera
