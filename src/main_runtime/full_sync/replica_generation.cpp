#include "main_runtime/full_sync/replica_generation.h"

#include <string_view>
#include <utility>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

namespace {

constexpr std::string_view kListingTrigger = "unmarked_order_row";

// What the trigger does for each inserted order row, for all of the
// generation's at once. In key order, off the key's index alone, so the list
// grows at its end; a key listed already stays as it is.
constexpr std::string_view kListOrderRows =
    "INSERT OR IGNORE INTO local_unmarked_order_rows(checkpoint_id,kind,record_key) "
    "SELECT checkpoint_id,kind,record_key FROM local_replica_rows "
    "WHERE checkpoint_id=? AND kind IN ('pos.pos_orders','pos.orders') ORDER BY kind,record_key";

}  // namespace

ReplicaGeneration ReplicaGeneration::replace(SqliteConnection& db) {
    // The table before its indexes and triggers; the primary key's own index
    // has no text and comes back with the table.
    auto definitions = db.prepare("SELECT name,sql FROM sqlite_schema WHERE tbl_name='local_replica_rows' AND "
                                  "sql IS NOT NULL ORDER BY type<>'table',rowid");
    std::vector<std::string> remade;
    std::optional<std::string> listingTrigger;
    while (definitions.step()) {
        if (definitions.text(0) == kListingTrigger) {
            listingTrigger = definitions.text(1);
        } else {
            remade.push_back(definitions.text(1));
        }
    }
    definitions.reset();
    db.exec("DROP TABLE local_replica_rows");
    for (const std::string& sql : remade) db.exec(sql);
    return ReplicaGeneration(db, std::move(listingTrigger));
}

void ReplicaGeneration::complete(const std::string& checkpointId) {
    if (!listingTrigger_) return;
    db_.prepare(kListOrderRows).bindText(1, checkpointId).run();
    db_.exec(*listingTrigger_);
    listingTrigger_.reset();
}

}  // namespace tovera
