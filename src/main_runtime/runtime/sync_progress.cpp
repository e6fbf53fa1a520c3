/*
 * Reads an outbox operation's local sequence and the checkpoint's incorporated sequence in one
 * query, so both describe the same moment. The coroutine runs the transaction-level lookup as a
 * storage job and turns its empty answer into a failure.
 */
#include "main_runtime/runtime/sync_progress.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {

std::optional<OperationSyncProgress> SyncProgress::ofInTransaction(SqliteConnection& db,
                                                                   const std::string& operationId) {
    auto row = db.prepare(
        "SELECT o.local_sequence,m.incorporated_sequence FROM local_outbox o JOIN main_metadata m ON m.id=1 "
        "WHERE o.operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) return std::nullopt;
    // Column 1 is the incorporated sequence and column 0 the operation's own; going through
    // ProtocolInt64 rejects text that is no valid sequence.
    return OperationSyncProgress{ProtocolInt64::parse(row.text(1)).toWire(), ProtocolInt64::parse(row.text(0)).toWire()};
}

QCoro::Task<OperationSyncProgress> SyncProgress::of(std::string operationId) const {
    auto job = [operationId = std::move(operationId)](StorageTransaction& transaction) {
        std::optional<OperationSyncProgress> progress = ofInTransaction(transaction.connection(), operationId);
        if (!progress) throw StateError("Outbox operation required");
        return *progress;
    };
    co_return co_await storage_.read(std::move(job));
}

}  // namespace tovera
