#include "main_runtime/sales/order_sync_status.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"

namespace tovera {

std::string_view orderSyncStateName(OrderSyncState state) {
    switch (state) {
        case OrderSyncState::unknown: return "unknown";
        case OrderSyncState::pending: return "pending";
        case OrderSyncState::applied: return "applied";
        case OrderSyncState::incorporated: return "incorporated";
        case OrderSyncState::rejected: return "rejected";
        case OrderSyncState::serverTooOld: return "serverTooOld";
    }
    return "unknown";
}

QCoro::Task<OrderSyncStatus> OrderSyncStatusReader::read(std::string orderId) const {
    auto job = [orderId](StorageTransaction& transaction) {
        return readInTransaction(transaction.connection(), orderId);
    };
    co_return co_await storage_.read(std::move(job));
}

OrderSyncStatus OrderSyncStatusReader::readInTransaction(SqliteConnection& db, const std::string& orderId) {
    // One row per stored result naming the order in text, so a bound retry counts its operation again.
    auto rows = db.prepare(
        "SELECT o.local_sequence,c.status,json_extract(c.raw_json,'$.error_code') FROM local_requests r "
        "JOIN local_outbox o ON o.operation_id=r.operation_id "
        "LEFT JOIN local_cloud_receipts c ON c.operation_id=r.operation_id "
        "WHERE json_type(r.result_json,'$.order_id')='text' AND json_extract(r.result_json,'$.order_id')=?");
    rows.bindText(1, orderId);
    OrderSyncStatus status;
    std::optional<ProtocolInt64> incorporated;
    bool rejection = false;
    bool tooOld = false;
    bool allIncorporated = true;
    while (rows.step()) {
        if (!incorporated) {
            auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
            metadata.step();
            incorporated = ProtocolInt64::parse(metadata.text(0));
        }
        ++status.syncOperations;
        const std::optional<std::string> receipt = rows.isNull(1) ? std::nullopt : std::optional(rows.text(1));
        if (receipt != "APPLIED") ++status.syncPending;
        if (receipt == "REJECTED") {
            const bool unsupported = !rows.isNull(2) && rows.text(2) == "UNSUPPORTED_OPERATION";
            (unsupported ? tooOld : rejection) = true;
        }
        if (ProtocolInt64::parse(rows.text(0)).compareTo(*incorporated) > 0) allIncorporated = false;
    }
    if (status.syncOperations == 0) return status;
    if (rejection) {
        status.state = OrderSyncState::rejected;
    } else if (tooOld) {
        status.state = OrderSyncState::serverTooOld;
    } else if (status.syncPending > 0) {
        status.state = OrderSyncState::pending;
    } else {
        status.state = allIncorporated ? OrderSyncState::incorporated : OrderSyncState::applied;
    }
    return status;
}

}  // namespace tovera
