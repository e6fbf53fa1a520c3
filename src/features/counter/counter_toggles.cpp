/*
 * Lays out a row of four buttons that work on one shared CounterScreenState. A click changes that
 * state and notifies, starts a controller step or calls a function from the config; it does not
 * restyle the buttons itself. Their enabled state, words and selection are set by render, which
 * reads the same state together with the view, so the three toggles have blank labels until render
 * has run.
 */
#include "features/counter/counter_toggles.h"

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen_state.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {

CounterToggles::CounterToggles(CounterScreenState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* row = new WrapLayout(this, 8);
    const ToggleButton::Size size{.height = 40, .width = state_.config().onTill ? 48 : 150};
    newSale_ = new ToggleButton(true, QStringLiteral("counter-new-sale"), QString(), [this] {
        // The flag is changed and notified before the step starts, so the screen has already left
        // the saved orders whatever the step then does.
        state_.showSavedOrders = false;
        state_.notify();
        runCounterStep(state_.controller().newDraft());
    }, size);
    orders_ = new ToggleButton(false, QStringLiteral("counter-orders"), QString(), [this] {
        // On the Main the config's function takes over and the flag stays as it is. It is called
        // without a test, so a Main's config must set it.
        if (state_.onMain()) {
            state_.config().onOrders();
            return;
        }
        state_.showSavedOrders = !state_.showSavedOrders;
        state_.notify();
    }, size);
    customerPayment_ = new ToggleButton(false, QStringLiteral("counter-customer-payment"), QString(), [this] {
        if (state_.config().onCustomerPayment) state_.config().onCustomerPayment();
    }, size);
    refresh_ = counterRefreshButton(state_, QStringLiteral("counter-refresh"), &ToveraColors::text);
    row->addWidget(newSale_);
    row->addWidget(orders_);
    row->addWidget(customerPayment_);
    row->addWidget(refresh_);
}

int CounterToggles::ordersCounted(const CounterView& view, const std::optional<QString>& businessDate) {
    // Without a date every order counts. With one, three orders of which two carry that date give
    // 2.
    if (!businessDate) return static_cast<int>(view.orders.size());
    const std::string day = businessDate->toStdString();
    return static_cast<int>(std::count_if(view.orders.begin(), view.orders.end(),
                                          [&](const CounterOrder& order) { return order.businessDate() == day; }));
}

void CounterToggles::render(const CounterView& view) {
    const CounterController& counter = state_.controller();
    const bool busy = counter.busy();
    const std::optional<QString>& day = state_.config().businessDate;
    newSale_->setText(ToveraLanguage::tr("New sale", "بيعة جديدة"));
    newSale_->setSelected(!state_.showSavedOrders);
    newSale_->setEnabled(!busy && !counter.pending());
    const QString label = day ? ToveraLanguage::tr("Orders today", "طلبات اليوم") : ToveraLanguage::tr("Orders", "الطلبات");
    orders_->setText(label + QStringLiteral(" · ") + QString::number(ordersCounted(view, day)));
    orders_->setSelected(state_.showSavedOrders);
    orders_->setEnabled(!busy);
    customerPayment_->setText(ToveraLanguage::tr("Customer payment", "دفعة عميل"));
    // Either one missing, the config's function or the view's credit snapshot, hides the button.
    customerPayment_->setVisible(static_cast<bool>(state_.config().onCustomerPayment) && view.creditSnapshot);
    customerPayment_->setSelected(false);
    customerPayment_->setEnabled(!busy);
    refresh_->setToolTip(ToveraLanguage::tr("Refresh counter", "تحديث نقطة البيع"));
    refresh_->setEnabled(!busy);
}

}  // namespace tovera
