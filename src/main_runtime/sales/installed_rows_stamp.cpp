/*
 * Gathers into one comparable value what can move the installed rows: the connection's own write
 * counts, the catalogue version, the checkpoint in force and the commits of others.
 */
#include "main_runtime/sales/installed_rows_stamp.h"

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

std::optional<std::string> installedCheckpoint(SqliteConnection& db) {
    auto statement = db.prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
    return statement.step() ? statement.optionalText(0) : std::nullopt;
}

// SQLite changes data_version only for commits made by other connections, so it complements the
// write counts, which cover this connection.
std::int64_t otherConnectionsCommits(SqliteConnection& db) {
    auto statement = db.prepare("PRAGMA data_version");
    statement.step();
    return statement.int64(0);
}

}  // namespace

InstalledRowsStamp InstalledRowsStamp::of(SqliteConnection& db) {
    return {db.rowWrites("local_replica_rows"), db.rowWrites("local_catalogue_rows"), tovera::catalogueVersion(db),
            installedCheckpoint(db), otherConnectionsCommits(db)};
}

}  // namespace tovera
