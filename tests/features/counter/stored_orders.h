/*
 * Checks a Main's stored orders and outbox numbering with three queries on the connection of the
 * caller's transaction. Broken rules are collected as text in faults instead of being thrown, so
 * an empty faults means both checks held.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera::test {

// The Main's orders and outbox as the crash tests check them: every order
// once under a number of its own, and an outbox without a gap.
struct StoredOrders {
    std::int64_t outbox = 0;
    std::vector<std::string> faults;
    std::set<std::string> orders;
};

inline StoredOrders storedOrdersOf(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    StoredOrders stored;
    // Distinct positive numbers have no gap when their count equals their maximum: 1, 2, 4 gives 3
    // against 4 and a fault. The CAST makes max compare numbers, as text would put '9' above '10'.
    // An empty outbox passes as 0, 0 and '0'.
    auto sequences = db.prepare(
        "SELECT count(*),coalesce(max(CAST(local_sequence AS INTEGER)),0),"
        "(SELECT coalesce(last_sequence,'0') FROM main_metadata WHERE id=1) FROM local_outbox");
    sequences.step();
    stored.outbox = sequences.int64(0);
    if (sequences.int64(0) != sequences.int64(1) || std::to_string(sequences.int64(1)) != sequences.text(2)) {
        stored.faults.push_back("outbox of " + sequences.text(0) + " up to " + sequences.text(1) + ", last " +
                                sequences.text(2));
    }
    // count(DISTINCT) skips NULL, so an order without a number raises this fault as well.
    auto numbers = db.prepare(
        "SELECT count(*),count(DISTINCT json_extract(json_extract(raw_json,'$.commercial'),'$.order.order_number')) "
        "FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'");
    numbers.step();
    if (numbers.int64(0) != numbers.int64(1)) stored.faults.push_back("an order number used twice");
    auto orders = db.prepare("SELECT id FROM local_documents WHERE kind='MAIN_LOCAL_ORDER'");
    while (orders.step()) stored.orders.insert(orders.text(0));
    return stored;
}

}  // namespace tovera::test
