#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

class MainStorage;
class SqliteConnection;

// How far an order's local operations have travelled to the cloud service.
// Only the names are published; the order of the members means nothing.
enum class OrderSyncState { unknown, pending, applied, incorporated, rejected, serverTooOld };

// "unknown", "pending", "applied", "incorporated", "rejected" or "serverTooOld".
std::string_view orderSyncStateName(OrderSyncState state);

struct OrderSyncStatus {
    OrderSyncState state = OrderSyncState::unknown;
    // The stored results that name the order, each counted with its operation.
    int syncOperations = 0;
    // How many of them have no APPLIED receipt.
    int syncPending = 0;
    friend bool operator==(const OrderSyncStatus&, const OrderSyncStatus&) = default;
};

// Works out an order's sync status from the Main's database alone: the stored
// command results that name the order, their outbox sequences, the cloud's
// receipts and the sequence the installed checkpoint already contains.
class OrderSyncStatusReader {
public:
    explicit OrderSyncStatusReader(MainStorage& storage) : storage_(storage) {}

    QCoro::Task<OrderSyncStatus> read(std::string orderId) const;
    static OrderSyncStatus readInTransaction(SqliteConnection& db, const std::string& orderId);
    // The status of every order that some stored result names, in one pass;
    // an order named by none is unknown.
    static std::map<std::string, OrderSyncStatus> allInTransaction(SqliteConnection& db);
    // The same for the given orders alone, found through the results' index of orders.
    static std::map<std::string, OrderSyncStatus> ofInTransaction(SqliteConnection& db,
                                                                  const std::vector<std::string>& orderIds);

private:
    MainStorage& storage_;
};

}  // namespace tovera
