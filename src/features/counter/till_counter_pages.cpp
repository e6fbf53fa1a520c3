/*
 * Lays out the till's payment page and its secondary page and fills them from the current
 * CounterView. Each page picks an arrangement by its size, detaches its long-lived panels from the
 * old one, deletes that and places them in the new one, then renders them. Controls act through
 * CounterScreenState: they set or clear payingOrderId, call notify, and where needed start a
 * controller step. On the payment page the list chooses the order, and the payment panel rebuilds
 * its body and foot when the order, the open step or the language changes.
 */
#include "features/counter/till_counter_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <set>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_order_actions.h"
#include "features/counter/counter_order_panel.h"
#include "features/counter/counter_paid_panel.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_money.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/order_words.h"
#include "features/counter/payment_step.h"
#include "frames/pharmacy_time.h"
#include "features/printing/receipt_document.h"
#include "main_runtime/sales/order_payments.h"
#include "protocol/core/plain_json.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// A missing text and an empty one come out the same, so an isEmpty test covers both.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// An order without a status equals neither value and is not payable.
bool payableState(const std::optional<OrderState>& status) {
    return status == OrderState::approved || status == OrderState::paymentPending;
}

TvButtonStyle tillButton(TvButtonKind kind) {
    TvButtonStyle style = tvButton(kind);
    style.minimumHeight = 52;
    style.fontSize = 15;
    return style;
}

// A scroll area whose content keeps clear of the vertical bar while the bar
// shows, so the cards' end edge is not drawn under it.
class ClearOfBarScroll final : public QScrollArea {
public:
    ClearOfBarScroll() { verticalScrollBar()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The bar comes and goes with the content's height, so its own show and hide events tell
        // when the gap has to change.
        if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) clearBar();
        return QScrollArea::eventFilter(watched, event);
    }

    void changeEvent(QEvent* event) override {
        // The bar changes sides with the layout direction, and the gap must follow it.
        if (event->type() == QEvent::LayoutDirectionChange) clearBar();
        QScrollArea::changeEvent(event);
    }

private:
    static constexpr int kBarGap = 8;

    // The margins are not mirrored: the gap goes on the bar's side.
    void clearBar() {
        // isVisibleTo asks whether the bar would show if this scroll area did, so the gap also
        // comes out right while the page is hidden.
        const int gap = verticalScrollBar()->isVisibleTo(this) ? kBarGap : 0;
        setViewportMargins(isRightToLeft() ? gap : 0, 0, isRightToLeft() ? 0 : gap, 0);
    }
};

QScrollArea* plainScroll() {
    auto* scroll = new ClearOfBarScroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The scroll area fills what it holds; the panel under it shows through instead.
void scrollOver(QScrollArea* scroll, QWidget* content) {
    scroll->setWidget(content);
    // setWidget turns the content's background fill on, so it can be turned off only after that
    // call.
    content->setAutoFillBackground(false);
}

// Takes the kept widgets out of an arrangement that is about to go.
void detach(std::initializer_list<QWidget*> kept) {
    // Deleting an arrangement deletes its child widgets; a widget without a parent survives it.
    // Null entries stand for parts the page was not given.
    for (QWidget* widget : kept)
        if (widget != nullptr) widget->setParent(nullptr);
}

}  // namespace


// The column is the one layout that arrange empties and refills. The scroll area is made once and
// used only in fill mode, so it starts outside the column.
FootedPanel::FootedPanel(QWidget* parent) : QWidget(parent), scroll_(plainScroll()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(20, 24, 20, 20);
    column_->setSpacing(0);
    outer->addWidget(new ToveraPanel(inner, EdgeInsets::all(0), 12));
}

void FootedPanel::setFill(bool fill) {
    if (fill == fill_) return;
    fill_ = fill;
    arrange();
}

// Takes the body over and deletes the one held before, so the argument must be a new widget and
// not the current one. Null leaves the panel without a body.
void FootedPanel::setBody(QWidget* body) {
    delete body_;
    body_ = body;
    arrange();
}

void FootedPanel::setFoot(QWidget* foot) {
    delete foot_;
    foot_ = foot;
    arrange();
}

// Puts body and foot into the column for the current mode. In fill mode the body scrolls and the
// foot stays in view under it; otherwise both stand at their natural height and scrolling is left
// to the page around the panel.
void FootedPanel::arrange() {
    // Everything kept is released before the column is emptied. The items deleted below are only
    // the layout's wrappers and spacers, not the widgets they held.
    if (body_ != nullptr) body_->setParent(nullptr);
    if (foot_ != nullptr) foot_->setParent(nullptr);
    // takeWidget makes the scroll area forget the body without deleting it.
    scroll_->takeWidget();
    scroll_->setParent(nullptr);
    while (QLayoutItem* item = column_->takeAt(0)) delete item;
    if (fill_) {
        if (body_ != nullptr) scrollOver(scroll_, body_);
        column_->addWidget(scroll_, 1);
        if (foot_ != nullptr) {
            column_->addSpacing(16);
            column_->addWidget(foot_);
        }
        return;
    }
    if (body_ != nullptr) column_->addWidget(body_);
    if (foot_ != nullptr) {
        column_->addSpacing(24);
        column_->addWidget(foot_);
    }
}

// Builds the fixed parts once and leaves their texts empty. Render sets the texts each time, so a
// change of language shows without building the panel again.
CounterApprovedPanel::CounterApprovedPanel(CounterScreenState& state, QWidget* parent)
    : QWidget(parent), state_(state), panel_(new FootedPanel), empty_(new TextView({}, TvTextStyle{14})), note_(noteText({})) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    setObjectName(QStringLiteral("payment-approved"));
    refresh_ = counterRefreshButton(state_, QStringLiteral("payment-refresh"), &ToveraColors::mutedText);
    heading_ = new PanelHeading({}, {}, refresh_);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(heading_);
    auto* cards = new QWidget;
    cards_ = new QVBoxLayout(cards);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(12);
    column->addWidget(cards);
    column->addWidget(empty_);
    column->addSpacing(4);
    column->addWidget(note_);
    column->addStretch(1);
    panel_->setBody(body);
}

// Brings the cards in line with the payable orders of the view. A card is kept in shown_ under its
// order's id and updated in place, new ids get a new card, and cards whose order has left the list
// are deleted at the end.
void CounterApprovedPanel::render(const CounterView& view, bool fill) {
    panel_->setFill(fill);
    const bool busy = state_.locked();
    // These pointers lead into view.orders and hold only for this call, which is why the tap
    // handler below captures the id and not the row.
    std::vector<const CounterOrder*> rows;
    for (const CounterOrder& order : view.orders)
        if (payableState(order.status())) rows.push_back(&order);
    heading_->setTitle(ToveraLanguage::tr(QStringLiteral("Approved · waiting for payment"), QStringLiteral("معتمد · بانتظار الدفع")));
    heading_->setSubtitle(ordersCount(static_cast<std::int64_t>(rows.size())));
    refresh_->setToolTip(ToveraLanguage::tr(QStringLiteral("Refresh counter"), QStringLiteral("تحديث نقطة البيع")));
    refresh_->setEnabled(!state_.controller().busy());
    const std::optional<std::string> shownId = view.order ? view.order->orderId() : std::nullopt;
    std::set<std::string> kept;
    int index = 0;
    for (const CounterOrder* row : rows) {
        const std::string id = row->orderId().value_or(std::string());
        kept.insert(id);
        // For a new id the map adds a null entry, and the reference lets the new card be stored
        // straight into it.
        ListItemCard*& card = shown_[id];
        if (card == nullptr) {
            card = new ListItemCard({}, {}, new FittedText({}, TvTextStyle{15, QFont::DemiBold}));
            card->setObjectName(QStringLiteral("payment-order-") + q(id));
            card->setMinimumHeight(72);
        }
        // Inserting a card that is already in the layout moves it, so the cards follow the order
        // of the rows even when that changes between renders.
        cards_->insertWidget(index++, card);
        const bool isShown = shownId == row->orderId();
        // The selected card takes its status from the opened order, not from its list row, so it
        // agrees with the payment panel beside it.
        const std::optional<OrderState> status = isShown ? view.order->status() : row->status();
        QStringList detail;
        if (!q(row->customerName()).isEmpty()) detail << q(row->customerName());
        detail << orderTypeWord(q(row->orderType()));
        detail << (status == OrderState::approved ? orderStateWord(status) : state_.chip(status).first);
        card->setTitle(counterNumberOf(*row).value_or(ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("طلب"))));
        card->setDetail(detail.join(QStringLiteral(" · ")));
        card->setSelected(isShown);
        auto* total = card->findChild<FittedText*>();
        total->setText(CounterScreenState::money(q(view.currency), q(row->grandTotal())));
        total->setTextDirection(moneyDirection());
        // While the screen is locked a tap does nothing, so the order cannot be switched under a
        // step that is still running.
        if (busy) {
            card->setOnTap({});
        } else {
            card->setOnTap([this, id] {
                // Cleared before the new order is selected, so a payment step open for the
                // previous order closes first and does not open by itself on coming back to it.
                state_.payingOrderId.reset();
                state_.notify();
                runCounterStep(state_.controller().selectOrder(id));
            });
        }
    }
    // The card is deleted before its entry goes, as shown_ is where its pointer is kept. erase
    // returns the next entry, so the loop has no step of its own.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = shown_.erase(it);
    }
    empty_->setVisible(rows.empty());
    empty_->setText(ToveraLanguage::tr(QStringLiteral("No approved order is waiting."), QStringLiteral("لا يوجد طلب معتمد بانتظار الدفع.")));
    note_->setText(ToveraLanguage::tr(QStringLiteral("Orders appear here once they are approved."),
                                      QStringLiteral("تظهر الطلبات هنا بعد اعتماد المحطة الرئيسية لها.")));
}

CounterTillPaymentPanel::CounterTillPaymentPanel(CounterScreenState& state, CounterPaymentActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), panel_(new FootedPanel) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    setObjectName(QStringLiteral("payment-side"));
}

// Works in two parts: body and foot are built again when the text in shown differs from the last
// one, and the enabled states are then set on every call. Only the second part depends on busy, so
// a lock that comes and goes leaves a payment step and what was entered in it standing.
void CounterTillPaymentPanel::render(const CounterView& view, const bool fill) {
    panel_->setFill(fill);
    const CounterController& controller = state_.controller();
    const bool busy = state_.locked();
    const std::optional<CounterOrder>& order = view.order;
    // The three flags narrow in turn. An order with a receipt is not payable whatever its status,
    // covered needs payable, and stepOpen also needs payingOrderId to match this order, so a step
    // asked for on another order does not open here.
    const bool payable = order && !order->receipt() && payableState(order->status());
    const bool covered = payable && OrderMoney(*order).covered();
    const bool stepOpen = payable && !covered && state_.payingOrderId && state_.payingOrderId == order->orderId();
    // The panel is built again only when what it shows changes; busy only disables it.
    const QString shown = QString::fromStdString((order ? plainJsonText(order->order()) : std::string()) + view.currency +
                                                 (view.paymentMethods ? "m" : "-") + (view.paysHere ? "p" : "-")) +
                          (stepOpen ? u's' : u'-') + (ToveraLanguage::isArabic() ? u'a' : u'e');
    if (shown != shown_) {
        shown_ = shown;
        // These lists and pointers refer to widgets of the old body and foot, which setBody and
        // setFoot delete below. They are emptied before building, because foot and nextOrder fill
        // them again for the new widgets.
        busyButtons_.clear();
        pendingButtons_.clear();
        close_ = nullptr;
        step_ = nullptr;
        if (!order) {
            panel_->setBody(new PanelHeading(
                ToveraLanguage::tr(QStringLiteral("Take payment"), QStringLiteral("تحصيل الدفع")),
                ToveraLanguage::tr(QStringLiteral("Choose an approved order from the list to take payment."),
                                   QStringLiteral("اختر طلباً معتمداً من القائمة لتحصيل الدفع."))));
            // Removes the foot of the order shown before; without an order there is nothing to act
            // on.
            panel_->setFoot(nullptr);
        } else {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(head(view, *order, payable));
            QWidget* footing = nullptr;
            // A step cannot be built without payment methods, so until they are there the panel
            // shows the lines and the foot even when the step was asked for.
            if (stepOpen && view.paymentMethods) {
                PaymentStepConfig config;
                config.methods = *view.paymentMethods;
                config.due = OrderMoney(*order).due();
                config.currency = q(view.currency);
                config.busy = busy;
                config.credit = view.credit;
                config.customerName = q(order->customerName());
                config.points = view.points;
                // The step keeps the callbacks, so each checks that its target still exists before
                // using it.
                QPointer<CounterTillPaymentPanel> self(this);
                config.onCancel = [self] {
                    if (!self) return;
                    self->state_.payingOrderId.reset();
                    self->state_.notify();
                };
                // A copy, since order refers into the view and the view may be replaced while the
                // step is open. The payment is taken for the order the step was opened on.
                const CounterOrder paying = *order;
                QPointer<CounterPaymentActions> actions(&actions_);
                config.onConfirm = [actions, paying](std::vector<PaymentLine> lines) -> QCoro::Task<void> {
                    if (!actions) co_return;
                    QCoro::Task<void> closing = actions->payAndClose(paying, std::move(lines));
                    co_await std::move(closing);
                };
                auto* step = new PaymentStep(std::move(config));
                step->setObjectName(QStringLiteral("payment-step-") + q(order->orderId()));
                step_ = step;
                column->addWidget(step);
            } else if (!order->receipt()) {
                column->addWidget(thinDivider());
                column->addWidget(lines(view, *order));
                footing = foot(view, *order, payable, covered);
            } else {
                column->addWidget(receiptRows(view, *order));
                footing = foot(view, *order, payable, covered);
            }
            column->addStretch(1);
            panel_->setBody(body);
            // Null while the payment step is open, which removes the foot with its take and close
            // buttons.
            panel_->setFoot(footing);
        }
    }
    // step_ is null unless the last build made a payment step, and the cast then gives null as
    // well.
    if (auto* step = qobject_cast<PaymentStep*>(step_)) step->setBusy(busy);
    // A button is enabled only when the screen is free and it was marked ready when built.
    for (TvButton* button : busyButtons_) button->setEnabled(!busy && button->property("ready").toBool());
    // The next order button follows the controller's own busy and pending states, not the screen's
    // lock.
    for (TvButton* button : pendingButtons_) button->setEnabled(!controller.busy() && !controller.pending());
    if (close_ != nullptr && order) close_->render(*order, busy, closeLarge_);
}

// Builds the top of the panel: order number, status, type, delivery fee if there is one, and the
// amount. It keeps no pointer to what it builds, so these widgets change only when render rebuilds
// the body.
QWidget* CounterTillPaymentPanel::head(const CounterView& view, const CounterOrder& order, bool payable) const {
    const QString currency = q(view.currency);
    auto* head = new QWidget;
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const std::optional<QString> number = counterNumberOf(order);
    QLabel* title = selectableValue(number.value_or(ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("طلب"))),
                                    QStringLiteral("payment-order-number"), number.has_value());
    title->setFont(TvTextStyle{18, QFont::DemiBold}.font());
    // A number reads left to right but still stands at the start of an Arabic page.
    if (number && ToveraLanguage::isArabic()) title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    column->addWidget(title);
    column->addWidget(counterStatusChip(state_, order.status()), 0, Qt::AlignLeading);
    column->addWidget(new OrderTypeField(q(order.orderType()), {}));
    if (const auto fee = DeliveryFee::of(order.order()))
        column->addWidget(new DeliveryFeeField({}, fee, [currency](const QString& amount) { return CounterScreenState::money(currency, amount); },
                                               {}));
    column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Amount due"), QStringLiteral("المبلغ المستحق")),
                                   TvTextStyle{13, QFont::Medium, &ToveraColors::mutedText}));
    // A payable order shows what is still owed, while any other, such as a closed one, shows its
    // full total.
    const QString due = payable ? q(OrderMoney(order).due()) : q(order.grandTotal());
    auto* amount = new FittedText(CounterScreenState::money(currency, due), TvTextStyle{36, QFont::Bold});
    amount->setObjectName(QStringLiteral("payment-due"));
    amount->setTextDirection(moneyDirection());
    column->addWidget(amount);
    // Only an order already in payment has a part paid that is worth setting beside the amount
    // due.
    if (order.status() == OrderState::paymentPending)
        column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Paid so far"), QStringLiteral("المدفوع حتى الآن")) +
                                           QStringLiteral(": ") + CounterScreenState::money(currency, q(order.capturedTotal())),
                                       TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    return head;
}

// Makes one row for each order line, with quantity and name at the start and the line total at the
// end.
QWidget* CounterTillPaymentPanel::lines(const CounterView& view, const CounterOrder& order) const {
    const bool arabic = ToveraLanguage::isArabic();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const CounterOrderLine& line : order.lines()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QString quantity = displayDecimal(q(line.saleQuantity()), 0);
        if (arabic) quantity = ltrIsolate(quantity);
        // The name is isolated by the direction of its own first strong letter, so a Latin name in
        // an Arabic row, or the reverse, does not move the quantity or the × sign.
        row->addWidget(new TextView(quantity + QStringLiteral(" × ") + firstStrongIsolate(q(line.shownName(arabic))), TvTextStyle{14}), 1);
        auto* total = new TextView(CounterScreenState::money(q(view.currency), q(line.lineTotal())), TvTextStyle{14, QFont::DemiBold});
        total->setTextDirection(moneyDirection());
        // Keeps the total beside the first line of a name that takes several.
        row->addWidget(total, 0, Qt::AlignTop);
        column->addLayout(row);
    }
    return holder;
}

// Lists how a closed order was paid, with change and closing time where the receipt has them. The
// order must have a receipt, as it is read without a check; render calls this only in the branch
// where there is one.
QWidget* CounterTillPaymentPanel::receiptRows(const CounterView& view, const CounterOrder& order) const {
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = q(view.currency);
    const Json& receipt = *order.receipt();
    std::vector<Json> payments;
    // A receipt whose payments are missing or not an array leaves the list empty, and entries that
    // are not objects are skipped, so an odd receipt still gives a panel.
    if (const auto found = receipt.find("payments"); found != receipt.end() && found->is_array())
        for (const Json& payment : *found)
            if (payment.is_object()) payments.push_back(payment);
    std::vector<KeyValueRows::Row> rows;
    for (const OrderPaymentLine& line : orderPaymentLines(payments, order.grandTotal().value_or("0"))) {
        // The payment's own name is used first, then the label of its method. A payment with
        // neither is labelled as CASH.
        const QString label = line.name ? q(*line.name) : paymentLabel(q(line.method.value_or("CASH")), arabic);
        rows.push_back({label, isolatedText(CounterScreenState::money(currency, q(line.amount)))});
    }
    const std::optional<std::string> over = snapshotText(order.receipt(), "overpayment");
    // No row for change when nothing was overpaid.
    if (OrderMoney::units(over) > 0)
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Change"), QStringLiteral("الباقي")),
                        isolatedText(CounterScreenState::money(currency, q(over)))});
    if (const auto closed = receipt.find("closed_at"); closed != receipt.end() && closed->is_string()) {
        try {
            const ProtocolInstant at = ProtocolInstant::parse(closed->get<std::string>());
            rows.push_back({ToveraLanguage::tr(QStringLiteral("Closed at"), QStringLiteral("أُغلق في")),
                            isolatedText(pharmacyTime(pharmacyClockOf(view.pharmacyClock), at))});
        } catch (const std::exception&) {
            // A closing time that does not read is left out.
        }
    }
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(cappedWidth(new KeyValueRows(std::move(rows), 140, 0), 360, false));
    column->addWidget(new NoticeBanner(TvTone::ok,
                                       ToveraLanguage::tr(QStringLiteral("Order closed on Main"), QStringLiteral("أُغلق الطلب على المحطة الرئيسية")),
                                       ToveraLanguage::tr(QStringLiteral("Stock was not consumed again."), QStringLiteral("لم يُستهلك المخزون مرة أخرى."))));
    return holder;
}

// Chooses the actions under the order. The receipt is tested first, then the open state, then
// whether this till takes payment at all. Covered comes before payable because in render a covered
// order is payable too; the other way round, a fully paid order would be offered another payment.
// An order that fits none of these gets only the next order button.
QWidget* CounterTillPaymentPanel::foot(const CounterView& view, const CounterOrder& order, bool payable, bool covered) {
    auto* foot = new QWidget;
    auto* column = new QVBoxLayout(foot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (order.receipt()) {
        if (CounterPaymentActions::prints()) {
            auto* print = new PrintReceiptButton(actions_, state_);
            print->render(order);
            column->addWidget(print);
        }
        column->addWidget(nextOrder());
        return foot;
    }
    if (order.status() == OrderState::open) {
        column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Waiting for approval before payment."),
                                                          QStringLiteral("بانتظار الاعتماد قبل الدفع.")),
                                       TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    } else if ((covered || payable) && !view.paysHere) {
        column->addWidget(actions_.notPayingHere());
    } else if (covered) {
        close_ = new CloseOrderButton(state_, actions_);
        // Closing is the only action here, so its button is drawn large; beside the take payment
        // button below it is not. Render passes the flag on each time it updates close_.
        closeLarge_ = true;
        column->addWidget(close_);
    } else if (payable) {
        auto* take = new TvButton(tillButton(TvButtonKind::primary), ToveraLanguage::tr(QStringLiteral("Take payment"), QStringLiteral("تحصيل الدفع")));
        take->setObjectName(QStringLiteral("counter-take-payment"));
        // Fixed at build time and read by render, which keeps the button disabled while there are
        // no payment methods. Their arrival changes the text in shown, and the rebuild sets this
        // anew.
        take->setProperty("ready", view.paymentMethods.has_value());
        // The click comes after this call has returned, so the id and the amount are copied out of
        // the order for it.
        const std::string id = order.orderId().value_or(std::string());
        const QString due = plainAmount(q(OrderMoney(order).due()));
        connect(take, &QPushButton::clicked, this, [this, id, due] {
            // With this id set, stepOpen turns true at the next render, and the payment step takes
            // the place of the lines and the foot. The amount field starts with all that is due.
            state_.payingOrderId = id;
            state_.payAmount.setText(due);
            state_.notify();
        });
        busyButtons_.push_back(take);
        column->addWidget(take);
        if (!view.paymentMethods) column->addWidget(actions_.noMethods());
        close_ = new CloseOrderButton(state_, actions_);
        closeLarge_ = false;
        column->addWidget(close_);
    } else {
        column->addWidget(nextOrder());
    }
    return foot;
}

// Used both after a receipt and for an order that can take no payment. It registers the button in
// pendingButtons_, so it must be called only while render is rebuilding, after that list was
// emptied.
QWidget* CounterTillPaymentPanel::nextOrder() {
    auto* next = new TvButton(tillButton(TvButtonKind::primary), ToveraLanguage::tr(QStringLiteral("Next order"), QStringLiteral("الطلب التالي")));
    next->setObjectName(QStringLiteral("counter-next-sale"));
    connect(next, &QPushButton::clicked, this, [this] {
        // Ends an open payment step before the new draft is started, so none carries over to the
        // next order.
        state_.payingOrderId.reset();
        state_.notify();
        runCounterStep(state_.controller().newDraft());
    });
    pendingButtons_.push_back(next);
    return next;
}

// The two panels get no place here; the first render with a view arranges them.
CounterPaymentPage::CounterPaymentPage(CounterScreenState& state, CounterPaymentActions& actions, QWidget* notices, QWidget* parent)
    : QWidget(parent),
      state_(state),
      notices_(notices),
      approved_(new CounterApprovedPanel(state)),
      payment_(new CounterTillPaymentPanel(state, actions)),
      outer_(new QVBoxLayout(this)) {
    outer_->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("counter-payment-page"));
}

// Both limits count: a page of 1024 by 460 is wide enough but too low, so it is stacked.
bool CounterPaymentPage::fills() const { return width() >= 720 && height() >= 480; }

void CounterPaymentPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Within one arrangement the layouts follow the size by themselves; only crossing a limit
    // needs a render.
    if (arranged_ != fills()) render();
}

void CounterPaymentPage::render() {
    const CounterView* view = state_.view();
    if (view == nullptr) return;
    const bool fill = fills();
    // Done before the panels render, so each is already in its new place when it takes on the
    // matching fill mode.
    arrange(fill);
    approved_->render(*view, fill);
    payment_->render(*view, fill);
}

void CounterPaymentPage::arrange(bool fill) {
    // Returning here keeps the arrangement, and with it the scroll position, across renders that
    // do not change the mode.
    if (arranged_ == fill) return;
    arranged_ = fill;
    // Must come before the delete, which would otherwise take the notices and both panels with it.
    detach({notices_, approved_, payment_});
    delete arrangement_;
    if (fill) {
        arrangement_ = new QWidget;
        auto* column = new QVBoxLayout(arrangement_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        if (notices_ != nullptr) column->addWidget(notices_);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        // 440 and 520 are stretch factors, not pixels: of 960 px to share, the list gets 440 and
        // the payment 520, and a wider row is split in the same ratio.
        row->addWidget(approved_, 440);
        row->addWidget(payment_, 520);
        column->addLayout(row, 1);
    } else {
        // Stacked, the panels do not scroll by themselves, so this one scroll area moves the whole
        // page. The payment stands above the list, so the chosen order is seen first.
        auto* scroll = plainScroll();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(0);
        if (notices_ != nullptr) column->addWidget(notices_);
        column->addWidget(payment_);
        column->addSpacing(20);
        column->addWidget(approved_);
        column->addStretch(1);
        scrollOver(scroll, content);
        arrangement_ = scroll;
    }
    outer_->addWidget(arrangement_);
}

// Gathers search field, catalogue and paid panel in main_, which then moves between arrangements
// as one piece. A part that is null is left out.
CounterSecondaryPage::CounterSecondaryPage(CounterScreenState& state, Parts parts, QWidget* parent)
    : QWidget(parent), state_(state), parts_(std::move(parts)), main_(new QWidget), outer_(new QVBoxLayout(this)) {
    outer_->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("counter-secondary-page"));
    auto* column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (parts_.searchField != nullptr) {
        column->addWidget(parts_.searchField);
        column->addSpacing(16);
    }
    if (parts_.catalogue != nullptr) column->addWidget(parts_.catalogue);
    if (parts_.paidPanel != nullptr) column->addWidget(parts_.paidPanel);
    column->addStretch(1);
}

void CounterSecondaryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Renders on every resize, not just when the arrangement changes, because the column height
    // and the catalogue's width are worked out from the page's size.
    render();
}

void CounterSecondaryPage::render() {
    const CounterView* view = state_.view();
    if (view == nullptr) return;
    const bool isWide = wide();
    arrange(isWide);
    const bool notices = parts_.noticesShown && parts_.noticesShown();
    // Side by side and without notices, a page 800 high gives columns of 777. Otherwise 0 is
    // passed on, meaning that no height is set from the page.
    const int columnHeight = isWide && !notices ? std::max(0, height() - 23) : 0;
    const bool receipted = view->order && view->order->receipt();
    // A receipt puts the paid panel in the place of search and catalogue; all three stay in main_
    // and only their visibility changes.
    if (parts_.searchField != nullptr) parts_.searchField->setVisible(!receipted);
    if (parts_.catalogue != nullptr) parts_.catalogue->setVisible(!receipted);
    if (parts_.paidPanel != nullptr) parts_.paidPanel->setVisible(receipted);
    if (receipted && parts_.paidPanel != nullptr) {
        parts_.paidPanel->render(*view, *view->order, columnHeight);
    } else if (parts_.renderCatalogue) {
        // Narrow by the width the catalogue gets: beside the order panel it has only its share of the row.
        const int catalogueWidth = isWide ? (width() - 16) * 600 / 960 : width();
        // A column of 777 leaves the catalogue 709. A height of 0 is passed on as it is, and a
        // column lower than 68 gives 0 as well.
        parts_.renderCatalogue(columnHeight == 0 ? 0 : std::max(0, columnHeight - 68), catalogueWidth < 640);
    }
    if (parts_.orderPanel != nullptr) parts_.orderPanel->render(columnHeight);
}

// Moves notices, main_ and the order panel into a new scroll area when the width class changes,
// and does nothing otherwise.
void CounterSecondaryPage::arrange(bool isWide) {
    if (arranged_ == isWide) return;
    arranged_ = isWide;
    // The parts leave the old arrangement first, or the delete would destroy them with it.
    detach({parts_.notices, main_, parts_.orderPanel});
    delete arrangement_;
    auto* scroll = plainScroll();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    if (parts_.notices != nullptr) column->addWidget(parts_.notices);
    if (isWide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        // Top alignment lets each column keep its own height instead of being stretched to the
        // taller one.
        row->addWidget(main_, 600, Qt::AlignTop);
        row->addWidget(parts_.orderPanel, 360, Qt::AlignTop);
        column->addLayout(row);
    } else {
        // In a narrow window the order stands above search and catalogue, so it is in view without
        // scrolling past them.
        column->addWidget(parts_.orderPanel);
        column->addSpacing(20);
        column->addWidget(main_);
    }
    column->addStretch(1);
    scrollOver(scroll, content);
    arrangement_ = scroll;
    outer_->addWidget(arrangement_);
}

}  // namespace tovera
