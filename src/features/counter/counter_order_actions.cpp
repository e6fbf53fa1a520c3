/*
 * Decides which buttons and notes stand under the order and carries out their clicks.
 * counterControls is a plain function from order state and terminal role to a list of controls;
 * CounterOrderActions::render sets words and enabled state on widgets made once, then shows those
 * in the list. The order of the last render is kept for the click handlers, which therefore act on
 * what the user saw. Closing is a step of its own, in which CLOSE has to finish before the print
 * is tried.
 */
#include "features/counter/counter_order_actions.h"

#include <QVBoxLayout>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_money.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// The button is returned without a parent; adding it to a widget's layout gives it one, and with
// that an owner. The key becomes the object name and must be Latin-1.
TvButton* button(TvButtonKind kind, bool large, const char* key) {
    auto* made = new TvButton(tvButton(kind, large));
    made->setObjectName(QString::fromLatin1(key));
    return made;
}

QString newSaleWords() { return ToveraLanguage::tr(QStringLiteral("New sale"), QStringLiteral("بيعة جديدة")); }

}  // namespace

// The tests run from the most specific case to the rest, and their order matters: the paysHere
// test stands before the covered test, so a terminal that takes no payments is not offered a close
// button. For example, a payment-pending order that is fully covered gives closeLarge where
// paysHere is true and notPayingHere where it is false.
std::vector<CounterControl> counterControls(const std::optional<CounterOrder>& order, bool onTill, bool paysHere) {
    using enum CounterControl;
    if (!order) return {startOrder};
    const auto status = order->status();
    if (status == OrderState::open) {
        if (onTill) return {approve, decline, approveHereNote};
        return {approve, decline};
    }
    const bool payable = status == OrderState::approved || status == OrderState::paymentPending;
    if (payable && !paysHere) {
        if (onTill) return {notPayingHere, newSaleElsewhere};
        return {notPayingHere};
    }
    // Applies to payment-pending orders alone. An approved order goes on to the takePayment cases
    // even if nothing is left to pay.
    if (status == OrderState::paymentPending && OrderMoney(*order).covered()) return {closeLarge};
    // On a till the second button depends on the state: an approved order can still be sent to the
    // payment terminal, while one with payment pending gets close instead.
    if (payable && onTill)
        return {takePayment, status == OrderState::paymentPending ? close : payOnPaymentTerminal, consumedNote};
    if (payable) return {takePayment, close};
    // Reached by each state that is not open, approved or payment pending; the sale is over for
    // this screen and a new one can begin.
    return {nextSale};
}

CloseOrderButton::CloseOrderButton(CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), button_(button(TvButtonKind::secondary, false, "counter-close")) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (!order_) return;
        // A copy, because a render during the waits below may replace order_ while this step still
        // needs the id and version that were clicked.
        const CounterOrder order = *order_;
        // Captures nothing and takes its values as parameters on purpose. Parameters are copied
        // into the coroutine's frame, whereas captures live in the lambda object, which is gone
        // when the click handler returns while the coroutine may still be suspended.
        const auto closing = [](CounterScreenState* state, CounterPaymentActions* actions, CounterOrder order) -> QCoro::Task<void> {
            // The payment actions can be destroyed while CLOSE is under way; the guarded pointer
            // then ends the step before the print.
            QPointer<CounterPaymentActions> alive(actions);
            QCoro::Task<void> closing = state->controller().perform({.kind = "CLOSE", .reviewedVersion = order.version()});
            // If CLOSE fails, the exception leaves here and the print below is not reached.
            co_await std::move(closing);
            if (!alive) co_return;
            QCoro::Task<void> printing = alive->printIfClosed(order.orderId().value_or(std::string()));
            co_await std::move(printing);
        };
        runCounterStep(closing(&state_, &actions_, order));
    });
}

void CloseOrderButton::render(const CounterOrder& order, bool locked, bool large) {
    // The click handler reads order_, so without this the button would close an earlier order or
    // send an old version.
    order_.keep(state_, order);
    button_->setButtonStyle(large ? tvButton(TvButtonKind::primary, true) : tvButton(TvButtonKind::secondary));
    button_->setText(ToveraLanguage::tr(QStringLiteral("Close order"), QStringLiteral("إغلاق الطلب")));
    button_->setEnabled(!locked);
}

// Makes each control once, hidden. Two buttons share the name counter-pay-elsewhere and two share
// counter-close; counterControls never returns both of a pair, so one of each name at most is
// visible after a render.
CounterOrderActions::CounterOrderActions(CounterScreenState& state, CounterPaymentActions& actions, Start start, QWidget* parent)
    : QWidget(parent),
      state_(state),
      actions_(actions),
      start_(std::move(start)),
      startOrder_(button(TvButtonKind::primary, true, "counter-new-order")),
      approve_(button(TvButtonKind::primary, true, "counter-approve")),
      decline_(button(TvButtonKind::ghost, false, "counter-decline")),
      approveHereNote_(noteText({})),
      notPayingHere_(actions.notPayingHere()),
      newSaleElsewhere_(button(TvButtonKind::secondary, false, "counter-pay-elsewhere")),
      closeLarge_(new CloseOrderButton(state, actions)),
      takePayment_(new TakePaymentButton(actions)),
      close_(new CloseOrderButton(state, actions)),
      payOnPaymentTerminal_(button(TvButtonKind::secondary, false, "counter-pay-elsewhere")),
      consumedNote_(noteText({})),
      nextSale_(button(TvButtonKind::primary, true, "counter-next-sale")) {
    auto* column = new QVBoxLayout(this);
    // Tight under the totals and above the panel's end: the order's lines have the room.
    column->setContentsMargins(24, 4, 24, 8);
    column->setSpacing(4);
    // This list sets the order on screen from top to bottom. render merely asks whether a control
    // is in the result of counterControls, so a new control needs its place here as well.
    for (QWidget* control : std::initializer_list<QWidget*>{startOrder_, approve_, decline_, approveHereNote_, notPayingHere_,
                                                            newSaleElsewhere_, closeLarge_, takePayment_, close_,
                                                            payOnPaymentTerminal_, consumedNote_, nextSale_}) {
        column->addWidget(control);
        control->hide();
    }
    connect(startOrder_, &QPushButton::clicked, this, [this] {
        if (start_.startOrder) start_.startOrder();
    });
    connect(approve_, &QPushButton::clicked, this, [this] {
        if (order_) runCounterStep(actions_.approve(*order_));
    });
    connect(decline_, &QPushButton::clicked, this, [this] {
        if (order_) runCounterStep(actions_.decline(*order_));
    });
    // Three buttons with different words do the same thing: they leave the current order as it is
    // and begin a new draft.
    for (TvButton* draft : {newSaleElsewhere_, payOnPaymentTerminal_, nextSale_})
        connect(draft, &QPushButton::clicked, this, [this] { runCounterStep(state_.controller().newDraft()); });
}

void CounterOrderActions::render(const CounterView& view, const std::optional<CounterOrder>& order, bool locked) {
    using enum CounterControl;
    order_.keep(state_, order);
    const CounterController& controller = state_.controller();
    // The buttons that start a new draft follow this and not locked, so they can work on a locked
    // screen as long as no step runs and no action is pending.
    const bool drafting = !controller.busy() && !controller.pending();
    const std::vector<CounterControl> controls = counterControls(order, state_.config().onTill, view.paysHere);
    const auto shows = [&](CounterControl control) { return std::find(controls.begin(), controls.end(), control) != controls.end(); };

    startOrder_->setText(ToveraLanguage::tr(QStringLiteral("Start open order"), QStringLiteral("بدء طلب مفتوح")));
    // A delivery needs a fee that the view still knows under the chosen id. An unset order type
    // also passes this test, as it differs from DELIVERY, so the check of orderType below is what
    // keeps the button off in that case.
    const bool deliveryReady = state_.orderType != "DELIVERY" || feeFor(view, state_.deliveryFeeId).has_value();
    startOrder_->setEnabled(!locked && start_.customerFor && start_.customerFor(view).has_value() && state_.orderType &&
                            deliveryReady);
    approve_->setText(ToveraLanguage::tr(QStringLiteral("Review and approve"), QStringLiteral("مراجعة واعتماد")));
    // An order without lines cannot be approved. The test of order comes first because this runs
    // even when there is none.
    approve_->setEnabled(!locked && order && !order->lines().empty());
    decline_->setText(ToveraLanguage::tr(QStringLiteral("Decline before approval"), QStringLiteral("رفض قبل الاعتماد")));
    decline_->setEnabled(!locked);
    approveHereNote_->setText(ToveraLanguage::tr(
        QStringLiteral("Approving here checks the stock on Main at once; nobody on Main needs to act."),
        QStringLiteral("الاعتماد من هنا يفحص المخزون على المحطة الرئيسية فورًا؛ لا يلزم أي إجراء على المحطة الرئيسية.")));
    newSaleElsewhere_->setText(newSaleWords());
    newSaleElsewhere_->setEnabled(drafting);
    payOnPaymentTerminal_->setText(ToveraLanguage::tr(QStringLiteral("Pay on Payment terminal"), QStringLiteral("الدفع على محطة الدفع")));
    payOnPaymentTerminal_->setEnabled(drafting);
    consumedNote_->setText(ToveraLanguage::tr(QStringLiteral("Stock was consumed on Main. Payment closes the order."),
                                              QStringLiteral("استُهلك المخزون على المحطة الرئيسية. الدفع يغلق الطلب.")));
    actions_.wordNotPayingHere(*notPayingHere_);
    nextSale_->setText(newSaleWords());
    nextSale_->setEnabled(drafting);
    // Without an order these three keep their last content, which is not seen because
    // counterControls then returns startOrder alone.
    if (order) {
        closeLarge_->render(*order, locked, true);
        close_->render(*order, locked, false);
        takePayment_->render(view, *order, locked, tvButton(TvButtonKind::primary, true));
    }

    // Visibility comes last, so a control that appears already has its current words and enabled
    // state.
    startOrder_->setVisible(shows(startOrder));
    approve_->setVisible(shows(approve));
    decline_->setVisible(shows(decline));
    approveHereNote_->setVisible(shows(approveHereNote));
    notPayingHere_->setVisible(shows(notPayingHere));
    newSaleElsewhere_->setVisible(shows(newSaleElsewhere));
    closeLarge_->setVisible(shows(closeLarge));
    takePayment_->setVisible(shows(takePayment));
    close_->setVisible(shows(close));
    payOnPaymentTerminal_->setVisible(shows(payOnPaymentTerminal));
    consumedNote_->setVisible(shows(consumedNote));
    nextSale_->setVisible(shows(nextSale));
}

}  // namespace tovera
