#include "features/counter/counter_paid_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_receipt.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_money.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/status_chip.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

QLabel* moneyValue(const QString& text, const QString& key) {
    return selectableValue(text, key, !ToveraLanguage::isArabic());
}

}  // namespace

CounterPaidPanel::CounterPaidPanel(const CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), panel_(new CounterSectionPanel) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    setObjectName(QStringLiteral("counter-paid"));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 0, 24, 24);
    column_->setSpacing(0);
    panel_->setContent(content);
    if (CounterPaymentActions::prints()) print_ = new PrintReceiptButton(actions, state);
}

void CounterPaidPanel::render(const CounterView& view, const CounterOrder& order, int minHeight) {
    panel_->setHeading(ToveraLanguage::tr(QStringLiteral("Payment recorded"), QStringLiteral("الدفع مسجل")),
                       ToveraLanguage::tr(QStringLiteral("The stock left the shelf when the order was approved. Paying and "
                                                         "closing do not take it again."),
                                          QStringLiteral("خرج المخزون من الرف عند اعتماد الطلب. الدفع والإغلاق لا يأخذانه "
                                                         "مرة أخرى.")));
    panel_->setMinimumPanelHeight(minHeight);
    if (print_ != nullptr) print_->render(order);
    const QString shown = QString::fromStdString(order.order().dump() + view.currency + view.pharmacyName.value_or("") +
                                                 view.branchName.value_or("") + view.branchAddress.value_or("")) +
                          (ToveraLanguage::isArabic() ? u'a' : u'e');
    if (shown == shown_) return;
    shown_ = shown;
    // Rebuilt in order: figures, the receipt, then the kept print button.
    if (print_ != nullptr) column_->removeWidget(print_);
    clearLayout(column_);
    figures_ = figures(view, order);
    column_->addWidget(figures_);
    column_->addSpacing(18);
    column_->addWidget(thinDivider());
    column_->addSpacing(18);
    receipt_ = new CounterReceipt(order.order(), QString::fromStdString(view.currency),
                                  order.syncState() ? q(order.syncState()) : QStringLiteral("unknown"),
                                  CounterPaymentActions::heading(view), CounterPaymentActions::prints());
    column_->addWidget(cappedWidth(receipt_, 520, false));
    if (print_ != nullptr) {
        column_->addSpacing(16);
        column_->addWidget(print_, 0, Qt::AlignLeading);
    }
    column_->addStretch(1);
}

QWidget* CounterPaidPanel::figures(const CounterView& view, const CounterOrder& order) const {
    const QString currency = QString::fromStdString(view.currency);
    const auto [chipLabel, chipTone] = state_.chip(order.status());
    std::vector<KeyValueRows::Row> rows;
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("الطلب")),
                    selectableValue(counterNumberOf(order).value_or(ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("طلب"))),
                                    QStringLiteral("counter-paid-number"))});
    rows.push_back({ToveraLanguage::tr(QStringLiteral("State"), QStringLiteral("الحالة")), new StatusChip(chipLabel, chipTone)});
    if (order.businessDate())
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Business day"), QStringLiteral("يوم العمل")),
                        selectableValue(formatBusinessDate(q(order.businessDate()), ToveraLanguage::isArabic()), {}, false)});
    const OrderMoney::PaidAndChange paidAndChange = OrderMoney(order).paidAndChange();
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
