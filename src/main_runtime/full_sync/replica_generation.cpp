#include "main_runtime/full_sync/replica_generation.h"

#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

void replaceReplicaGeneration(SqliteConnection& db) {
    // The table before its indexes and triggers; the primary key's own index
    // has no text and comes back with the table.
    auto definitions = db.prepare("SELECT sql FROM sqlite_schema WHERE tbl_name='local_replica_rows' AND "
                                  "sql IS NOT NULL ORDER BY type<>'table',rowid");
    std::vector<std::string> remade;
    while (definitions.step()) remade.push_back(definitions.text(0));
    definitions.reset();
    db.exec("DROP TABLE local_replica_rows");
    for (const std::string& sql : remade) db.exec(sql);
}

}  // namespace tovera
