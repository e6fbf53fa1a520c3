/*
 * Collects the product ids of one kind of installed row with a single query that filters by
 * checkpoint, pharmacy and branch inside SQLite, so whole rows are never decoded here. The query
 * is wrapped in a function and handed to the connection's held answers together with a key.
 */
#include "main_runtime/sales/installed_initializations.h"

#include "main_runtime/sales/decoded_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

std::shared_ptr<const std::set<std::string>> installedInitializedProducts(SqliteConnection& db,
                                                                          const MainStoreScope& scope) {
    const std::function<std::set<std::string>()> read = [&] {
        // Rows are visited in stored order: their keys are hashes, so the key's order would read
        // and decrypt a page per row.
        auto statement = db.prepare(
            "SELECT json_extract(raw_json,'$.pharmacy_product_id') FROM local_replica_rows WHERE rowid IN "
            "(SELECT rowid FROM local_replica_rows WHERE "
            "checkpoint_id=(SELECT checkpoint_id FROM main_metadata WHERE id=1) AND kind=?) "
            "AND json_type(raw_json,'$.pharmacy_product_id')='text' AND json_extract(raw_json,'$.pharmacy_id')=? "
            "AND json_extract(raw_json,'$.branch_id')=?");
        statement.bindText(1, "inventory.item_initializations")
            .bindText(2, scope.pharmacyId())
            .bindText(3, scope.branchId());
        // A set, so a product named by several rows counts once.
        std::set<std::string> products;
        while (statement.step()) products.insert(statement.text(0));
        return products;
    };
    // The pharmacy and branch are part of the key because the query filters by both; without them
    // one scope could be given another's products.
    return DecodedRows::held(db, "initialized/" + scope.pharmacyId() + "/" + scope.branchId(), read);
}

}  // namespace tovera
