/*
 * Derives how far an order's local operations have travelled by joining stored command results to
 * their outbox rows and cloud receipts. One order, a list of orders and the whole database are all
 * served by the same SELECT, narrowed or grouped as needed. Each row is fed to a tally together
 * with the checkpoint's incorporated sequence, and the state is chosen only after the last row.
 * The static functions work on the caller's connection, while read() opens its own storage job.
 */
#include "main_runtime/sales/order_sync_status.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"

#include <algorithm>
#include <optional>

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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state has no name.
    return "unknown";
}

QCoro::Task<OrderSyncStatus> OrderSyncStatusReader::read(std::string orderId) const {
    auto job = [orderId](StorageTransaction& transaction) {
        return readInTransaction(transaction.connection(), orderId);
    };
    co_return co_await storage_.read(std::move(job));
}

namespace {

// One row per stored result naming an order in text, so a bound retry counts its operation again.
constexpr std::string_view kResultsOfOrders =
    "SELECT json_extract(r.result_json,'$.order_id'),o.local_sequence,c.status,"
    "json_extract(c.raw_json,'$.error_code') FROM local_requests r "
    "JOIN local_outbox o ON o.operation_id=r.operation_id "
    "LEFT JOIN local_cloud_receipts c ON c.operation_id=r.operation_id "
    "WHERE json_type(r.result_json,'$.order_id')='text'";

// The stored results of one order, added one by one.
class SyncTally {
public:
    // Columns 1 to 3 of kResultsOfOrders.
    void add(const SqliteStatement& row, const ProtocolInt64& incorporated) {
        ++status_.syncOperations;
        // The LEFT JOIN yields a null status when no receipt exists. The empty optional differs
        // from both names below, so such an operation counts as pending and sets no flag.
        const std::optional<std::string> receipt = row.isNull(2) ? std::nullopt : std::optional(row.text(2));
        // A rejected operation is counted here too. Results with receipts APPLIED, REJECTED and
        // none give syncOperations 3 and syncPending 2.
        if (receipt != "APPLIED") ++status_.syncPending;
        if (receipt == "REJECTED") {
            const bool unsupported = !row.isNull(3) && row.text(3) == "UNSUPPORTED_OPERATION";
            (unsupported ? tooOld_ : rejection_) = true;
        }
        // One sequence above the checkpoint's clears the flag for good: with 40 incorporated, rows
        // at 38 and 41 leave it false.
        if (ProtocolInt64::parse(row.text(1)).compareTo(incorporated) > 0) allIncorporated_ = false;
    }

    // Picks the gravest finding first: a plain rejection outranks an unsupported operation, which
    // outranks a missing receipt. With no rows the state stays unknown.
    OrderSyncStatus status() const {
        OrderSyncStatus status = status_;
        if (status.syncOperations == 0) return status;
        if (rejection_) {
            status.state = OrderSyncState::rejected;
        } else if (tooOld_) {
            status.state = OrderSyncState::serverTooOld;
        } else if (status.syncPending > 0) {
            status.state = OrderSyncState::pending;
        } else {
            // Every counted row has an APPLIED receipt by now, so only the checkpoint's reach is
            // left to decide.
            status.state = allIncorporated_ ? OrderSyncState::incorporated : OrderSyncState::applied;
        }
        return status;
    }

private:
    OrderSyncStatus status_;
    bool rejection_ = false;
    bool tooOld_ = false;
    bool allIncorporated_ = true;
};

// Read only once some result is found, as an order without one needs no checkpoint.
class IncorporatedSequence {
public:
    explicit IncorporatedSequence(SqliteConnection& db) : db_(db) {}
    const ProtocolInt64& get() {
        if (!sequence_) {
            auto metadata = db_.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
            metadata.step();
            sequence_ = ProtocolInt64::parse(metadata.text(0));
        }
        return *sequence_;
    }

private:
    SqliteConnection& db_;
    std::optional<ProtocolInt64> sequence_;
};

}  // namespace

OrderSyncStatus OrderSyncStatusReader::readInTransaction(SqliteConnection& db, const std::string& orderId) {
    // The shared SELECT ends inside its WHERE clause, which is why a further condition can simply
    // be appended with AND.
    auto rows = db.prepare(std::string(kResultsOfOrders) + " AND json_extract(r.result_json,'$.order_id')=?");
    rows.bindText(1, orderId);
    IncorporatedSequence incorporated(db);
    SyncTally tally;
    while (rows.step()) tally.add(rows, incorporated.get());
    return tally.status();
}

namespace {

// Tallied per order over the rows of kResultsOfOrders the statement gives.
void tallyInto(std::map<std::string, SyncTally>& tallies, SqliteStatement& rows, IncorporatedSequence& incorporated) {
    while (rows.step()) tallies[rows.text(0)].add(rows, incorporated.get());
}

std::map<std::string, OrderSyncStatus> statusesOf(const std::map<std::string, SyncTally>& tallies) {
    std::map<std::string, OrderSyncStatus> statuses;
    for (const auto& [orderId, tally] : tallies) statuses.emplace(orderId, tally.status());
    return statuses;
}

}  // namespace

std::map<std::string, OrderSyncStatus> OrderSyncStatusReader::allInTransaction(SqliteConnection& db) {
    auto rows = db.prepare(kResultsOfOrders);
    IncorporatedSequence incorporated(db);
    std::map<std::string, SyncTally> tallies;
    tallyInto(tallies, rows, incorporated);
    return statusesOf(tallies);
}

std::map<std::string, OrderSyncStatus> OrderSyncStatusReader::ofInTransaction(SqliteConnection& db,
                                                                               const std::vector<std::string>& orderIds) {
    // SQLite limits the parameters of one statement, so the ids go in batches: 1200 ids are read
    // as 500, 500 and 200.
    constexpr std::size_t kIdsPerRead = 500;
    IncorporatedSequence incorporated(db);
    // The tallies outlive the batches and are turned into statuses once at the end. An empty list
    // runs no statement, and an order without stored results has no entry in the map.
    std::map<std::string, SyncTally> tallies;
    for (std::size_t from = 0; from < orderIds.size(); from += kIdsPerRead) {
        const std::size_t count = std::min(kIdsPerRead, orderIds.size() - from);
        std::string sql = std::string(kResultsOfOrders) + " AND json_extract(r.result_json,'$.order_id') IN (";
        // Builds one placeholder per id, so three ids give "?,?,?". The binding below counts from
        // 1, as SQLite does.
        for (std::size_t at = 0; at < count; ++at) sql += at == 0 ? "?" : ",?";
        auto rows = db.prepare(sql + ")");
        for (std::size_t at = 0; at < count; ++at) rows.bindText(static_cast<int>(at + 1), orderIds[from + at]);
        tallyInto(tallies, rows, incorporated);
    }
    return statusesOf(tallies);
}

}  // namespace tovera
