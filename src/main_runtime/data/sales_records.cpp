/*
 * Finds local orders by age, day, rowid or id, and tells which requests have a stored row. Orders
 * are documents of one kind, so the plain lookups go through LocalDocuments, while the narrower
 * ones run their own SQL on the same table.
 */
#include "main_runtime/data/sales_records.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {
constexpr std::string_view orderKind = "MAIN_LOCAL_ORDER";
}  // namespace

std::vector<LocalDocument> SalesRecords::ordersNewestFirst() const {
    return LocalDocuments(connection_).newestFirst(orderKind);
}

std::vector<LocalDocument> SalesRecords::ordersOfDayNewestFirst(const std::string& businessDate,
                                                               const std::optional<std::string>& alsoId) const {
    // A report row has the day '' when its document lacks a business date or does not decode.
    auto statement = connection_.prepare(
        "SELECT d.rowid,d.id,d.raw_json FROM local_report_orders r JOIN local_documents d ON d.kind=r.kind AND "
        "d.id=r.id WHERE r.kind='MAIN_LOCAL_ORDER' AND r.day IN (?1,'') AND "
        "(r.day<>'' OR r.problem IN ('document','commercial','json','order')) "
        "UNION SELECT rowid,id,raw_json FROM local_documents WHERE kind='MAIN_LOCAL_ORDER' AND id=?2 "
        "ORDER BY 1 DESC");
    // A row with a blank day passes if its problem is one of the four listed. UNION drops
    // duplicates, so an order of the day that is also the extra one comes back once.
    statement.bindText(1, businessDate);
    // Left unbound, the parameter is NULL in SQLite, and id=NULL matches no row, so the second
    // half adds nothing.
    if (alsoId) statement.bindText(2, *alsoId);
    std::vector<LocalDocument> documents;
    while (statement.step()) documents.push_back({statement.text(1), statement.text(2), statement.int64(0)});
    return documents;
}

std::vector<LocalDocument> SalesRecords::ordersAt(const std::vector<std::int64_t>& rowids) const {
    auto statement = connection_.prepare("SELECT id,raw_json FROM local_documents WHERE rowid=?1 AND kind=?2");
    // The kind is bound once for the whole loop. It keeps out a rowid that now belongs to a
    // document of another kind.
    statement.bindText(2, orderKind);
    std::vector<LocalDocument> documents;
    // Results follow the order of the given rowids, not age, and a rowid without an order is
    // passed over.
    for (const std::int64_t rowid : rowids) {
        statement.bindInt64(1, rowid);
        if (statement.step()) documents.push_back({statement.text(0), statement.text(1), rowid});
        // A stepped statement must be reset before its parameter can be bound again for the next
        // rowid.
        statement.reset();
    }
    return documents;
}

std::optional<std::string> SalesRecords::order(std::string_view orderId) const {
    return LocalDocuments(connection_).one(orderKind, orderId);
}

std::set<std::string> SalesRecords::committed(const std::vector<std::string>& requestIds) const {
    std::set<std::string> found;
    if (requestIds.empty()) return found;
    std::string sql = "SELECT request_id FROM local_requests WHERE request_id IN (";
    // One placeholder is written per id, so three ids give "?,?,?" and the values are bound rather
    // than put into the SQL.
    for (std::size_t i = 0; i < requestIds.size(); ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    auto statement = connection_.prepare(sql);
    for (std::size_t i = 0; i < requestIds.size(); ++i) {
        statement.bindText(static_cast<int>(i + 1), requestIds[i]);
    }
    while (statement.step()) found.insert(statement.text(0));
    return found;
}

}  // namespace tovera
