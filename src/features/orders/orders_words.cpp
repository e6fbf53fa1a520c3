/*
 * Decides which orders a filter, a search or a scan picks, and turns an order's fields into the
 * titles, chips and tones the page displays. The functions keep no state beyond a table and a
 * pattern built on first use, so a result depends on the arguments and, for worded results, on the
 * language at the time of the call. Texts already handed out do not follow a language change; the
 * caller has to ask again. Everything that reads an order number goes through orderNumberOf, so a
 * blank number counts as none in titles, search and scans alike.
 */
#include "features/orders/orders_words.h"

#include <QRegularExpression>

#include "features/counter/order_words.h"
#include "features/printing/code128.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

const std::vector<OrdersFilterRow>& ordersFilters() {
    // Each row carries both languages, so the table is built once and stays valid when the
    // language changes.
    static const std::vector<OrdersFilterRow> rows = {
        {OrdersFilter::today, QStringLiteral("orders-filter-today"), {QStringLiteral("Today"), QStringLiteral("اليوم")}},
        {OrdersFilter::open, QStringLiteral("orders-filter-open"), {QStringLiteral("Open"), QStringLiteral("مفتوح")}},
        {OrdersFilter::approved, QStringLiteral("orders-filter-approved"),
         {QStringLiteral("Approved"), QStringLiteral("معتمد")}},
        {OrdersFilter::closed, QStringLiteral("orders-filter-closed"), {QStringLiteral("Closed"), QStringLiteral("مغلق")}},
        {OrdersFilter::declined, QStringLiteral("orders-filter-declined"),
         {QStringLiteral("Declined"), QStringLiteral("مرفوض")}},
        {OrdersFilter::callCenter, QStringLiteral("orders-filter-call-center"),
         {QStringLiteral("Call Center"), QStringLiteral("مركز الاتصال")}},
    };
    return rows;
}

const OrdersFilterRow& ordersFilterRow(OrdersFilter filter) {
    // The enum value is the index, so the rows above must stand in the order of the OrdersFilter
    // enumerators. Moving a row or adding an enumerator in only one place would return another
    // filter's row.
    return ordersFilters()[static_cast<std::size_t>(filter)];
}

bool inOrdersFilter(const CounterOrder& order, OrdersFilter filter, const std::optional<std::string>& businessDate) {
    // An empty status compares unequal to every state, so an order without one can appear under
    // today only.
    const std::optional<OrderState>& status = order.status();
    switch (filter) {
    case OrdersFilter::today:
        return !businessDate || order.businessDate() == businessDate;
    case OrdersFilter::open:
        return status == OrderState::open;
    case OrdersFilter::approved:
        // An order whose payment is still pending stays with the approved ones until it closes.
        return status == OrderState::approved || status == OrderState::paymentPending;
    case OrdersFilter::closed:
        return status == OrderState::closed || status == OrderState::returnedPartially ||
               status == OrderState::returnedFully;
    case OrdersFilter::declined:
        return status == OrderState::declined;
    case OrdersFilter::callCenter:
        // Under this filter the page puts another widget in place of the list, so no order belongs
        // to it.
        return false;
    }
    return false;
}

OrdersFilter filterForStatus(const std::optional<OrderState>& status) {
    if (status == OrderState::open) return OrdersFilter::open;
    if (status == OrderState::approved || status == OrderState::paymentPending) return OrdersFilter::approved;
    if (status == OrderState::declined) return OrdersFilter::declined;
    // Takes whatever is not named above: closed orders, both kinds of return, and a missing
    // status.
    return OrdersFilter::closed;
}

std::optional<QString> orderNumberOf(const CounterOrder& order) {
    // Blankness is only tested here; a number that passes is returned as stored, with any outer
    // spaces.
    if (!order.orderNumber() || isBlankText(fromStd(*order.orderNumber()))) return std::nullopt;
    return fromStd(*order.orderNumber());
}

QString orderTitle(const CounterOrder& order) {
    return orderNumberOf(order).value_or(ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("طلب")));
}

QString shortOrderNumber(const QString& number) {
    // The first group is greedy and the pattern is anchored, so a branch part may itself contain
    // dashes. "A-1-12345678-000042" gives "A-1" and "000042"; the counter loses zeros down to
    // "0042", and the result is "A-1-…0042". A counter such as "123456" has no leading zero and
    // stays whole.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(.+)-\\d{8}-(\\d+)")));
    const QRegularExpressionMatch match = pattern.match(number);
    if (!match.hasMatch()) return number;
    // The day's counter is padded to six digits; four say as much and fit the list's column.
    QString counter = match.captured(2);
    while (counter.size() > 4 && counter.startsWith(u'0')) counter.remove(0, 1);
    return match.captured(1) + QStringLiteral("-…") + counter;
}

bool matchesOrderSearch(const CounterOrder& order, const QString& search) {
    const QString wanted = trimmedText(search).toLower();
    // A search of nothing but spaces filters nothing out.
    if (wanted.isEmpty()) return true;
    const std::optional<QString> number = orderNumberOf(order);
    if (number && number->toLower().contains(wanted)) return true;
    if (order.customerName() && fromStd(*order.customerName()).toLower().contains(wanted)) return true;
    for (const CounterOrderLine& line : order.lines()) {
        for (const std::optional<std::string>& name : {line.name(), line.nameAr()}) {
            if (name && fromStd(*name).toLower().contains(wanted)) return true;
        }
    }
    // Tried last, for a scanned code that is not a plain part of the number. It gets the
    // lower-cased text, not the search as typed.
    return number && matchesReceiptCode(*number, wanted);
}

// Returns a position in the vector passed in, not a row of the filtered list. When several orders
// match, the earliest wins.
std::optional<std::size_t> scannedOrder(const std::vector<CounterOrder>& orders, const QString& code) {
    for (std::size_t at = 0; at < orders.size(); ++at) {
        if (matchesReceiptCode(orderNumberOf(orders[at]).value_or(QString()), code)) return at;
    }
    return std::nullopt;
}


QString orderCustomerWords(const CounterOrder& order) {
    // Tested before the name, so a walk-in order reads as one even if it carries a customer name.
    if (order.walkIn()) return ToveraLanguage::tr(QStringLiteral("Walk-in sale"), QStringLiteral("بيع بدون عميل"));
    if (!order.customerName() || order.customerName()->empty()) return QStringLiteral("—");
    return fromStd(*order.customerName());
}

ToneWords orderStateChip(const std::optional<OrderState>& status) {
    // Open and closed orders and a missing status keep this neutral tone.
    TvTone tone = TvTone::neutral;
    if (status == OrderState::approved) tone = TvTone::info;
    if (status == OrderState::paymentPending) tone = TvTone::ok;
    if (status == OrderState::returnedPartially || status == OrderState::returnedFully) tone = TvTone::warn;
    if (status == OrderState::declined) tone = TvTone::error;
    return {orderStateWord(status), tone};
}

ToneWords orderDetailChip(const std::optional<OrderState>& status) {
    // Only the text differs from the list's chip; the tone is the same info tone.
    if (status == OrderState::approved) {
        return {ToveraLanguage::tr(QStringLiteral("Approved · waiting for payment"),
                                   QStringLiteral("معتمد · بانتظار الدفع")),
                TvTone::info};
    }
    return orderStateChip(status);
}

ToneWords orderSyncChip(const std::optional<std::string>& syncState) {
    if (syncState == "incorporated" || syncState == "applied") {
        return {ToveraLanguage::tr(QStringLiteral("Synced"), QStringLiteral("تمت المزامنة")), TvTone::ok};
    }
    if (syncState == "pending") {
        return {ToveraLanguage::tr(QStringLiteral("Waiting to sync"), QStringLiteral("بانتظار المزامنة")), TvTone::warn};
    }
    if (syncState == "rejected") {
        return {ToveraLanguage::tr(QStringLiteral("Sync refused"), QStringLiteral("رُفضت المزامنة")), TvTone::error};
    }
    if (syncState == "serverTooOld") {
        return {ToveraLanguage::tr(QStringLiteral("Waiting for the server update"),
                                   QStringLiteral("بانتظار تحديث الخادم")),
                TvTone::warn};
    }
    // Reached by a missing state, which equals none of the strings above, and by any state not
    // listed.
    return {ToveraLanguage::tr(QStringLiteral("Unknown"), QStringLiteral("غير معروفة")), TvTone::neutral};
}

}  // namespace tovera
