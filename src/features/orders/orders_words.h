#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/sales/counter_order_view.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

// The rules and words of the Main's orders page: which orders a filter and a
// search show, what a scan finds, and how an order is named.
namespace tovera {

enum class OrdersFilter { today, open, approved, closed, declined, callCenter };

struct OrdersFilterRow {
    OrdersFilter filter;
    QString key;
    Words label;
};

// In the page's order.
const std::vector<OrdersFilterRow>& ordersFilters();
const OrdersFilterRow& ordersFilterRow(OrdersFilter filter);

// Today: the Main's business date, or every order without one; Call Center never.
bool inOrdersFilter(const CounterOrder& order, OrdersFilter filter, const std::optional<std::string>& businessDate);
// The filter a found order moves the page to.
OrdersFilter filterForStatus(const std::optional<OrderState>& status);

// The order number when it is not blank.
std::optional<QString> orderNumberOf(const CounterOrder& order);
// The number, or "Order".
QString orderTitle(const CounterOrder& order);
// "<branch>-…<sequence>" for "<branch>-<8 digits>-<sequence>", else the number.
QString shortOrderNumber(const QString& number);
// The trimmed, lower-cased search in the number, the customer or a line's names, or the number as a receipt code.
bool matchesOrderSearch(const CounterOrder& order, const QString& search);
// The first order whose number matches the code as a receipt code.
std::optional<std::size_t> scannedOrder(const std::vector<CounterOrder>& orders, const QString& code);

QString orderCustomerWords(const CounterOrder& order);

struct ToneWords {
    QString text;
    TvTone tone;
};
ToneWords orderStateChip(const std::optional<OrderState>& status);
// The detail's chip: "Approved · waiting for payment" for an approved order.
ToneWords orderDetailChip(const std::optional<OrderState>& status);
ToneWords orderSyncChip(const std::optional<std::string>& syncState);

}  // namespace tovera
