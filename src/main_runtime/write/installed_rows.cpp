/*
 * Reads replica rows out of the local database, either for the checkpoint that is installed now or
 * for one named by the caller. Each stored text goes through syncObject before it is returned, and
 * single-row lookups turn the id into a record key first.
 */
#include "main_runtime/write/installed_rows.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Row 1 of main_metadata names the current checkpoint, and the second join demands that it was
// also installed, so without both there are no rows. The text ends inside its WHERE clause because
// callers append an ORDER BY or a further AND.
constexpr std::string_view kInstalledRows =
    "SELECT r.raw_json FROM local_replica_rows r JOIN main_metadata m ON m.checkpoint_id=r.checkpoint_id "
    "JOIN local_checkpoint_installations i ON i.checkpoint_id=m.checkpoint_id WHERE m.id=1 AND r.kind=?";

// The id "AB-1" becomes the key ["ab-1"].
std::string recordKeyOf(std::string_view id) { return WireJson::javascript(Json::array({lowerAscii(id)})); }

}  // namespace

std::vector<Json> installedRows(SqliteConnection& db, std::string_view kind) {
    auto rows = db.prepare(std::string(kInstalledRows) + " ORDER BY r.rowid");
    rows.bindText(1, kind);
    std::vector<Json> objects;
    while (rows.step()) objects.push_back(syncObject(rows.text(0)));
    return objects;
}

std::optional<Json> installedRow(SqliteConnection& db, std::string_view kind, std::string_view id) {
    auto row = db.prepare(std::string(kInstalledRows) + " AND r.record_key=?");
    row.bindText(1, kind).bindText(2, recordKeyOf(id));
    if (!row.step()) return std::nullopt;
    return syncObject(row.text(0));
}

std::optional<Json> checkpointRow(SqliteConnection& db, std::string_view checkpointId, std::string_view kind,
                                  std::string_view id) {
    auto row = db.prepare("SELECT raw_json FROM local_replica_rows WHERE checkpoint_id=? AND kind=? AND record_key=?");
    row.bindText(1, checkpointId).bindText(2, kind).bindText(3, recordKeyOf(id));
    if (!row.step()) return std::nullopt;
    return syncObject(row.text(0));
}

}  // namespace tovera
