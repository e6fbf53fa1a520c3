/*
 * Turns a staged checkpoint into the active state of this Main. One transaction tests the
 * boundaries, replaces the rows, runs the content checks and then moves the baselines, the
 * boundaries and the snapshots together, so a failure leaves the former state standing.
 * Compaction, retention and the pruning of staged pages follow as separate steps. The row in
 * local_checkpoint_installations ties these together: it marks a repeated installation and makes
 * the staged pages eligible for pruning.
 */
#include <QCoro/QCoroTask>

#include <map>
#include <utility>

#include "main_runtime/full_sync/checkpoint_content_checks.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/incomplete_checkpoint.h"
#include "main_runtime/retention/commercial_retention.h"
#include "main_runtime/retention/journal_compaction.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

// One batch of at most the bound of the staged pages of installed checkpoints.
constexpr std::string_view kStagedPagesPruning =
    "DELETE FROM local_checkpoint_pages WHERE rowid IN (SELECT rowid FROM local_checkpoint_pages "
    "WHERE checkpoint_id IN (SELECT checkpoint_id FROM local_checkpoint_installations) LIMIT ?)";

// The position this database has reached; checkpointId is empty while main_metadata names no
// checkpoint.
struct StoredBoundaries {
    std::optional<std::string> checkpointId;
    ProtocolInt64 incorporated;
    ProtocolInt64 appliedRevision;
};

StoredBoundaries storedBoundaries(SqliteConnection& db) {
    auto metadata = db.prepare("SELECT checkpoint_id,incorporated_sequence FROM main_metadata WHERE id=1");
    metadata.step();
    auto sync = db.prepare("SELECT applied_revision FROM local_sync_state WHERE id=1");
    sync.step();
    return {metadata.optionalText(0), ProtocolInt64::parse(metadata.text(1)), ProtocolInt64::parse(sync.text(0))};
}

// Equal boundaries pass, lower ones do not. With a last local sequence of 20 and 12 incorporated,
// a checkpoint is refused at server sequence 21 or incorporated through 11, and accepted at 20 and
// 12. Without a known last sequence nothing can be compared, so that is refused too.
void requireForwardBoundaries(const StorageTransaction& transaction, const StoredBoundaries& stored,
                              const CheckpointManifest& manifest) {
    const std::optional<ProtocolInt64> last = transaction.lastSequence();
    if (!last || manifest.serverSequence().compareTo(*last) > 0 ||
        manifest.incorporatedThroughSequence().compareTo(stored.incorporated) < 0) {
        throw StateError("Checkpoint lacks known nonregressed local boundary");
    }
    if (manifest.branchRevision().compareTo(stored.appliedRevision) < 0) {
        throw StateError("Checkpoint regresses applied revision");
    }
}

std::size_t stagedPageCount(SqliteConnection& db, const std::string& checkpointId) {
    auto pages = db.prepare("SELECT count(*) FROM local_checkpoint_pages WHERE checkpoint_id=?");
    pages.bindText(1, checkpointId);
    pages.step();
    return static_cast<std::size_t>(pages.int64(0));
}

// Flattens the map into lot id, quantity, lot id, quantity, the row after row order insertMany
// binds; its column count must therefore be 2.
std::vector<std::string> baselineValues(const std::map<std::string, Quantity>& baselines) {
    std::vector<std::string> values;
    for (const auto& [lotId, quantity] : baselines) values.insert(values.end(), {lotId, quantity.toWire()});
    return values;
}

}  // namespace

QCoro::Task<InstalledCheckpoint> CheckpointStore::install(CheckpointContext context) {
    requireOwnScope(context, "Foreign checkpoint installation");
    // Read here: the clock belongs to the application thread.
    auto job = [context, schemas = schemas_, installSnapshots = installSnapshots_, scope = storage_.scope(),
                now = clock_->now()](StorageTransaction& transaction) {
        return installInTransaction(transaction, context, *schemas, installSnapshots, scope, now);
    };
    InstalledCheckpoint installation = co_await storage_.serialized(std::move(job));
    // The installation already stands at this point. A failure in the housekeeping still reaches
    // the caller, and a repeated install then returns the recorded installation while that
    // checkpoint is active.
    const MainJournalCompactor compactor(storage_);
    co_await compactor.compact();
    const MainCommercialRetention retention(storage_);
    co_await retention.sweep();
    co_await pruneStagedPages();
    co_return installation;
}

QCoro::Task<std::optional<InstalledCheckpoint>> CheckpointStore::installed(std::string checkpointId) {
    auto job = [checkpointId](StorageTransaction& transaction) {
        return installedIn(transaction.connection(), checkpointId);
    };
    co_return co_await storage_.read(std::move(job));
}

InstalledCheckpoint CheckpointStore::installInTransaction(const StorageTransaction& transaction,
                                                          const CheckpointContext& context,
                                                          const CheckpointSchemas& schemas,
                                                          const SnapshotInstall& installSnapshots,
                                                          const MainStoreScope& scope, const ProtocolInstant& now) {
    SqliteConnection& db = transaction.connection();
    const CheckpointManifest staged = manifest(db, context);
    const std::string& checkpointId = staged.checkpointId();
    // Read before the updates below overwrite them, since the incorporation check needs the old
    // sequence.
    const StoredBoundaries stored = storedBoundaries(db);
    // Installing the active checkpoint again changes nothing and returns its first installation
    // instant. After A and then B were installed, B is returned and A is refused.
    if (std::optional<InstalledCheckpoint> earlier = installedIn(db, checkpointId)) {
        if (stored.checkpointId == checkpointId) return std::move(*earlier);
        throw StateError("Historical checkpoint cannot replace active state");
    }
    // Comes after the repeat test, because the applied revision may have moved past the active
    // checkpoint since it was installed.
    requireForwardBoundaries(transaction, stored, staged);

    // Tested before the rows are replaced, so a partly downloaded checkpoint costs no writing.
    if (stagedPageCount(db, checkpointId) != staged.pages().size()) {
        throw IncompleteCheckpoint();
    }
    // The rows go in first; a check that fails afterwards rolls them back with the rest.
    const CheckpointContent content = writeStagedRows(db, staged, schemas, scope);
    const GroupedCheckpoint& grouped = content.grouped;
    CheckpointContentChecks::identity(grouped, staged);
    CheckpointContentChecks::sourceEffectApplications(db, grouped, staged);
    CheckpointContentChecks::validateIncorporation(transaction, grouped, staged, stored.incorporated);
    const std::map<std::string, Quantity> baselines = CheckpointContentChecks::quantities(grouped);
    // An installation may share the capture's instant but not precede it.
    if (now.compareTo(staged.capturedAt()) < 0) {
        throw StateError("Local installation clock precedes checkpoint capture");
    }

    // Cleared as a whole, so that lots the checkpoint no longer holds do not keep an old baseline.
    db.exec("DELETE FROM stock_baselines");
    insertMany(db, "stock_baselines(lot_id,quantity)", 2, baselineValues(baselines));
    db.prepare("UPDATE main_metadata SET checkpoint_id=?,incorporated_sequence=? WHERE id=1")
        .bindText(1, checkpointId)
        .bindText(2, staged.incorporatedThroughSequence().toWire())
        .run();
    db.prepare("UPDATE local_sync_state SET applied_revision=? WHERE id=1")
        .bindText(1, staged.branchRevision().toWire())
        .run();
    // Receives the whole content, because the credit and loyalty rows are held only there and not
    // written with the other rows.
    installSnapshots(db, scope.branchId(), staged, content);
    db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
        .bindText(1, checkpointId)
        .bindText(2, now.text())
        .run();
    return InstalledCheckpoint{staged, now};
}

// The manifest comes from the stage table through an inner join, so an installation whose stage
// row is gone would read as not installed. Pruning removes pages only and leaves that row.
std::optional<InstalledCheckpoint> CheckpointStore::installedIn(SqliteConnection& db,
                                                                const std::string& checkpointId) {
    auto row = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE i.checkpoint_id=?");
    row.bindText(1, checkpointId);
    if (!row.step()) return std::nullopt;
    return InstalledCheckpoint{CheckpointManifest::decode(row.text(0)), ProtocolInstant::parse(row.text(1))};
}

// The values lie row after row, and their count must be a multiple of columns, which must not be
// zero. The target becomes part of the SQL text, while the values are bound.
void CheckpointStore::insertMany(SqliteConnection& db, std::string_view target, std::size_t columns,
                                 const std::vector<std::string>& values) {
    std::string placeholder = "(";
    for (std::size_t n = 0; n < columns; ++n) placeholder += n == 0 ? "?" : ",?";
    placeholder += ")";
    const std::size_t rows = values.size() / columns;
    // Splits the rows over several statements to bound the parameters of each. If the chunk were
    // 100, then 250 rows would go in as 100, 100 and 50; no rows means no statement.
    for (std::size_t first = 0; first < rows; first += kInsertChunk) {
        const std::size_t chunk = std::min(kInsertChunk, rows - first);
        std::string sql = "INSERT INTO " + std::string(target) + " VALUES ";
        for (std::size_t n = 0; n < chunk; ++n) sql += (n == 0 ? "" : ",") + placeholder;
        auto statement = db.prepare(sql);
        for (std::size_t n = 0; n < chunk * columns; ++n) {
            // Parameters count from 1 and values from 0. With two columns and first at 100,
            // parameter 1 takes values[200].
            statement.bindText(static_cast<int>(n + 1), values[first * columns + n]);
        }
        statement.run();
    }
}

// Each batch is a serialized job of its own, so other work can run between batches. A full batch
// may have left pages behind, a short one has not: if the batch were 10, then 25 pages would take
// rounds of 10, 10 and 5, and 20 pages a last round that removes none.
QCoro::Task<void> CheckpointStore::pruneStagedPages() {
    std::int64_t removed = 0;
    do {
        auto batch = [](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            db.prepare(kStagedPagesPruning).bindInt64(1, kPruneBatch).run();
            // Read in the same job right after the DELETE, since a later write on the connection
            // would replace the count.
            return db.changes();
        };
        removed = co_await storage_.serialized(std::move(batch));
    } while (removed >= kPruneBatch);
}

}  // namespace tovera
