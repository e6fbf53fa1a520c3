/*
 * Reads the stored texts of one kind for the checkpoint named by metadata row 1; the inner joins
 * make the result empty when that checkpoint has no installation entry.
 */
#include "main_runtime/installed_rows.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"

namespace tovera {

std::vector<Json> installedRows(SqliteConnection& db, std::string_view kind) {
    auto rows = db.prepare(
        "SELECT r.raw_json FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
        "JOIN local_checkpoint_installations i ON i.checkpoint_id=m.checkpoint_id "
        "WHERE m.id=1 AND r.kind=? ORDER BY r.rowid");
    rows.bindText(1, kind);
    std::vector<Json> objects;
    while (rows.step()) objects.push_back(syncObject(rows.text(0)));
    return objects;
}

}  // namespace tovera
