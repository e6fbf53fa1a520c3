/*
 * Runs one query over the stored return orders and turns each row into a list entry, taking its
 * values from the row's columns.
 */
#include "main_runtime/returns/listed_return_orders.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

namespace {

std::optional<std::string> columnText(const SqliteStatement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.text(column);
}

}  // namespace

std::vector<ListedReturnOrder> listedReturnOrders(SqliteConnection& db) {
    // A closed sale is listed only while its approval command can be restored.
    auto rows = db.prepare(
        "SELECT id,coalesce(status,''),problem,receipt_order,order_number,business_date FROM local_return_orders "
        "WHERE problem IS NOT NULL OR (status<>'RETURNED_FULLY' AND approval_kept) ORDER BY document_rowid DESC");
    std::vector<ListedReturnOrder> orders;
    while (rows.step()) {
        // The column numbers follow the order of the SELECT list, so the two must change together.
        // The status was coalesced to empty text, while the problem, order number and business
        // date keep null apart from empty.
        orders.push_back({rows.text(0), rows.text(1), columnText(rows, 2), rows.int64(3) != 0, columnText(rows, 4),
                          columnText(rows, 5)});
    }
    return orders;
}

}  // namespace tovera
