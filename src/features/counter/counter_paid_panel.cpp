/*
 * Shows a sale that carries a receipt: its figures, a preview of the receipt and, where the device
 * prints, a print button. render() joins what the panel depends on into one text key and keeps the
 * present panel while that key is unchanged. Otherwise it builds a complete new panel, moves the
 * print button into it and retires the old one. The button therefore outlives the panels, and it
 * is refreshed on every render, before the key is compared.
 */
#include "features/counter/counter_paid_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_receipt.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_money.h"
#include "protocol/core/plain_json.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/status_chip.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// An absent text reads as empty. The sync state and business date are therefore tested first, so
// that absence gets its own handling.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

QLabel* moneyValue(const QString& text, const QString& key) {
    return selectableValue(text, key, !ToveraLanguage::isArabic());
}

}  // namespace

CounterPaidPanel::CounterPaidPanel(const CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("counter-paid"));
    // Stays null on a device that does not print, so each use tests it. Until the first render
    // places the button it is a plain child of this widget.
    if (CounterPaymentActions::prints()) print_ = new PrintReceiptButton(actions, state, this);
}

void CounterPaidPanel::render(const CounterView& view, const CounterOrder& order, int minHeight) {
    // Must come before the early return below. The button keeps its own order and shows whether a
    // print is running, and both can change while the key does not.
    if (print_ != nullptr) print_->render(order);
    // The key holds the order's JSON, the currency, the names and address for the receipt heading,
    // the language and the height. A value that the panel shows but the key lacks would not be
    // redrawn when it changes.
    const QString shown = QString::fromStdString(plainJsonText(order.order()) + view.currency + view.pharmacyName.value_or("") +
                                                 view.branchName.value_or("") + view.branchAddress.value_or("")) +
                          (ToveraLanguage::isArabic() ? u'a' : u'e') + QString::number(minHeight);
    // Skipping the rebuild keeps the widgets on screen, along with any text selected in them.
    if (shown == shown_ && panel_ != nullptr) return;
    shown_ = shown;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(0);
    column->addWidget(figures(view, order));
    column->addSpacing(18);
    column->addWidget(thinDivider());
    column->addSpacing(18);
    // An order without a sync state is previewed as "unknown" and not as an empty text.
    column->addWidget(cappedWidth(new CounterReceipt(order.order(), QString::fromStdString(view.currency),
                                                     order.syncState() ? q(order.syncState()) : QStringLiteral("unknown"),
                                                     CounterPaymentActions::heading(view), CounterPaymentActions::prints()),
                                  520, false));
    if (print_ != nullptr) {
        // The kept button moves into the new panel, so a print under way keeps its busy state.
        column->addSpacing(16);
        column->addWidget(print_, 0, Qt::AlignLeading);
    }
    // Takes up the height left over, so the content stays at the top when `minHeight` is more than
    // it needs.
    column->addStretch(1);
    QWidget* next = counterPanel(
        content,
        ToveraLanguage::tr(QStringLiteral("The stock left the shelf when the order was approved. Paying and closing do not "
                                          "take it again."),
                           QStringLiteral("خرج المخزون من الرف عند اعتماد الطلب. الدفع والإغلاق لا يأخذانه مرة أخرى.")),
        ToveraLanguage::tr(QStringLiteral("Payment recorded"), QStringLiteral("الدفع مسجل")), minHeight);
    // The print button has already been taken over by the new content, so it does not go down with
    // the old panel. Hiding comes first because deleteLater only destroys the panel once control
    // is back in the event loop, and until then both would show.
    if (panel_ != nullptr) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = next;
    column_->addWidget(panel_);
}

// Builds the rows in display order. The business day and the change get a row only when the order
// has them, while number, state and paid amount always appear.
QWidget* CounterPaidPanel::figures(const CounterView& view, const CounterOrder& order) const {
    const QString currency = QString::fromStdString(view.currency);
    const auto [chipLabel, chipTone] = state_.chip(order.status());
    std::vector<KeyValueRows::Row> rows;
    // An order without a number shows the plain word instead. A real number is isolated left to
    // right, so Arabic text around it cannot reorder its parts.
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("الطلب")),
                    selectableValue(counterNumberOf(order) ? ltrIsolate(*counterNumberOf(order))
                                                            : ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("طلب")),
                                    QStringLiteral("counter-paid-number"), false)});
    rows.push_back({ToveraLanguage::tr(QStringLiteral("State"), QStringLiteral("الحالة")), new StatusChip(chipLabel, chipTone)});
    if (order.businessDate())
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Business day"), QStringLiteral("يوم العمل")),
                        selectableValue(formatBusinessDate(q(order.businessDate()), ToveraLanguage::isArabic()), {}, false)});
    const OrderMoney::PaidAndChange paidAndChange = OrderMoney(order).paidAndChange();
    // The paid amount worked out from the order's money wins, and the captured total stands in
    // when there is none. If that is absent too, the amount passed on is an empty text.
    const QString paid = paidAndChange.paid ? QString::fromStdString(*paidAndChange.paid) : q(order.capturedTotal());
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Paid"), QStringLiteral("المدفوع")),
                    moneyValue(CounterScreenState::money(currency, paid), QStringLiteral("counter-paid-amount"))});
    if (paidAndChange.change)
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Change"), QStringLiteral("الباقي")),
                        moneyValue(CounterScreenState::money(currency, QString::fromStdString(*paidAndChange.change)),
                                   QStringLiteral("counter-paid-change"))});
    return new KeyValueRows(std::move(rows), 140, 360);
}

}  // namespace tovera
