#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "main_runtime/counter/counter_read_inputs.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/order_sync_status.h"
#include "main_runtime/storage/connection_stamp.h"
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
// customer come from may have. Rows read inside a write are made afresh and
// not kept.
class HeldCounterOrders {
public:
    // One order's row, from its stored document and its sync status.
    using Make = std::function<CounterOrder(const LocalDocument&, const OrderSyncStatus&)>;

    // A row for every chosen local order, newest first.
    static std::vector<CounterOrder> of(SqliteConnection& db, const CounterOrderChoice& choice, const Make& make);

private:
    struct Row {
        std::string rawJson;
        OrderSyncStatus sync;
        CounterOrder row;
    };

    std::optional<ConnectionStamp> stamp_;
    std::optional<CounterOrderChoice> choice_;
    std::optional<CounterReadInputs> catalogue_;
    std::unordered_map<std::string, Row> byId_;
    std::vector<CounterOrder> rows_;
};

}  // namespace tovera
