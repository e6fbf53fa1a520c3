/*
 * Reads an installed checkpoint by joining its installation row to its staged manifest; both
 * lookups share one query and differ only in the clause added to it.
 */
#include "main_runtime/sync/installed_checkpoint.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

namespace {

// The clause becomes part of the SQL text, so it must be a constant; a value goes through the
// placeholder and is bound only when an id is given. The inner join yields none for an
// installation without a stage row.
std::optional<InstalledCheckpoint> installationWhere(SqliteConnection& db, const std::string& clause,
                                                     const std::optional<std::string>& checkpointId) {
    auto row = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id " +
        clause);
    if (checkpointId) row.bindText(1, *checkpointId);
    if (!row.step()) return std::nullopt;
    return InstalledCheckpoint{CheckpointManifest::decode(row.text(0)), ProtocolInstant::parseResponse(row.text(1))};
}

}  // namespace

std::optional<InstalledCheckpoint> checkpointInstallation(SqliteConnection& db, const std::string& checkpointId) {
    return installationWhere(db, "WHERE i.checkpoint_id=?", checkpointId);
}

std::optional<InstalledCheckpoint> currentCheckpointInstallation(SqliteConnection& db) {
    return installationWhere(db, "JOIN main_metadata m ON m.checkpoint_id=i.checkpoint_id WHERE m.id=1", std::nullopt);
}

}  // namespace tovera
