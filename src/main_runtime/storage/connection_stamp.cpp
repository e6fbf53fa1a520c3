/*
 * Pairs the connection's own write count with SQLite's data_version, which moves when another
 * connection commits.
 */
#include "main_runtime/storage/connection_stamp.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

ConnectionStamp ConnectionStamp::of(SqliteConnection& db) {
    auto commits = db.prepare("PRAGMA data_version");
    commits.step();
    return {db.rowWrites(), commits.int64(0)};
}

}  // namespace tovera
