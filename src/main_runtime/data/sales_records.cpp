#include "main_runtime/data/sales_records.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {
constexpr std::string_view orderKind = "MAIN_LOCAL_ORDER";
}  // namespace

std::vector<LocalDocument> SalesRecords::ordersNewestFirst() const {
    return LocalDocuments(connection_).newestFirst(orderKind);
}

std::optional<std::string> SalesRecords::order(std::string_view orderId) const {
    return LocalDocuments(connection_).one(orderKind, orderId);
}

std::set<std::string> SalesRecords::committed(const std::vector<std::string>& requestIds) const {
    std::set<std::string> found;
    if (requestIds.empty()) return found;
    std::string sql = "SELECT request_id FROM local_requests WHERE request_id IN (";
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
