#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "main_runtime/counter/counter_read_inputs.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/order_sync_status.h"
#include "main_runtime/storage/connection_stamp.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/sales/counter_order_view.h"

namespace tovera {

// Which local orders a counter view holds: every one, or those of one
// business day together with the order it shows.
struct CounterOrderChoice {
    // None: every order.
    std::optional<std::string> businessDate;
    std::optional<std::string> shownId;
    friend bool operator==(const CounterOrderChoice&, const CounterOrderChoice&) = default;
};

// The counter view's order rows as last made on one connection. While the
// connection changes nothing and no other one commits, the same rows are
// handed out again without a read; after a write each row is made again only
// when its document or its sync status moved, or the catalogue its names and
// customer come from may have. When only this connection wrote since, a view
// of every order reads only the orders its journal of row writes names.
// Rows read inside a write are made afresh and not kept.
class HeldCounterOrders {
public:
    // One order's row, from its stored document and its sync status.
    using Make = std::function<CounterOrder(const LocalDocument&, const OrderSyncStatus&)>;

    // A row for every chosen local order, newest first.
    static std::vector<CounterOrder> of(SqliteConnection& db, const CounterOrderChoice& choice, const Make& make);

private:
    struct Row {
        std::int64_t rowid = 0;
        std::string rawJson;
        OrderSyncStatus sync;
        CounterOrder row;
    };
    struct Moves;

    // Every row made again from the stored orders, keeping those that did not move.
    void readAll(SqliteConnection& db, const CounterOrderChoice& choice, const Make& make);
    // The rows of every order, after reading only the orders moved since the last read: false, with
    // nothing changed, when the moves cannot be told.
    bool readMoved(SqliteConnection& db, const Make& make);
    // The row of one stored order, made again when its document or sync status moved.
    const CounterOrder& rowOf(const LocalDocument& document, OrderSyncStatus sync, const Make& make);

    std::optional<ConnectionStamp> stamp_;
    std::optional<CounterOrderChoice> choice_;
    std::optional<CounterReadInputs> catalogue_;
    // Where the connection's journal stood at the last kept read, with the highest rowids of the
    // results and operations then.
    SqliteConnection::WriteMark mark_;
    std::int64_t lastResult_ = 0;
    std::int64_t lastOperation_ = 0;
    std::unordered_map<std::string, Row> byId_;
    // The listed orders' ids by rowid, newest first, and their rows in that order.
    std::map<std::int64_t, std::string, std::greater<>> listed_;
    std::vector<CounterOrder> rows_;
};

}  // namespace tovera
