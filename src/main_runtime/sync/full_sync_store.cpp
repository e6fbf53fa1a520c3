/*
 * Loads a Full Sync run and its current attempt from SQLite and rebuilds the typed entry. The
 * asynchronous read only wraps the static lookup in a storage job, so code already inside a
 * transaction can run the same query on its own connection.
 */
#include "main_runtime/sync/full_sync_store.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

QCoro::Task<std::optional<FullSyncEntry>> FullSyncStore::entry(std::string runId) const {
    auto job = [runId](StorageTransaction& transaction) { return entryInTransaction(transaction.connection(), runId); };
    co_return co_await storage_.read(std::move(job));
}

std::optional<FullSyncEntry> FullSyncStore::entryInTransaction(SqliteConnection& db,
                                                               const std::string& runId) {
    // The inner join takes the attempt numbered like the run's own `attempt`: with attempts 1 and
    // 2 stored and the run at 2, only 2 is read.
    auto row = db.prepare(
        "SELECT r.context_json,r.attempt,r.stage,r.raw_run,a.pause_json,a.complete_json FROM local_full_sync_runs r "
        "JOIN local_full_sync_attempts a ON a.run_id=r.run_id AND a.attempt=r.attempt WHERE r.run_id=?");
    row.bindText(1, runId);
    if (!row.step()) return std::nullopt;
    FullSyncEntry entry{FullSyncContext::restore(row.text(0)), static_cast<int>(row.int64(1)), row.text(2),
                        std::nullopt, std::nullopt, std::nullopt};
    // A NULL column leaves its optional empty.
    if (!row.isNull(3)) entry.run = FullSyncRun::decode(row.text(3));
    if (!row.isNull(4)) entry.pause = FullSyncPause::restore(row.text(4));
    if (!row.isNull(5)) entry.completion = FullSyncCompletion::restore(row.text(5));
    return entry;
}

}  // namespace tovera
