/*
 * Builds the counter's order column once and afterwards updates it in place from the controller's
 * current view. The constructor stacks heading, customer, insurance, type, warnings, lines and
 * notes into one scrolling body and puts the totals and action buttons in a footer outside it.
 * render() reads the view and the lock and edit state from the shared CounterScreenState, hands
 * them to the heading and body steps, then decides whether the scroll should follow a new line.
 * hold() runs within render and can also run alone when only the height changes. The type and
 * warnings sections are made on first need, and the type section is replaced when its text key
 * changes.
 */
#include "features/counter/counter_order_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_insurance_panel.h"
#include "features/counter/counter_order_lines.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/counter_totals.h"
#include "features/counter/held_scroll.h"
#include "features/counter/interaction_banner.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/plain_json.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// An absent text becomes an empty one, so a caller that must tell the two apart has to test the
// optional first.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

// A part of the body inside the panel's side margins.
QWidget* inset(QWidget* child, int top = 0, int bottom = 0) {
    // The margins belong to the holder, not to the child. To hide a padded part without leaving
    // its gap, hide the part's parentWidget(), which is this holder.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, top, 24, bottom);
    column->addWidget(child);
    return holder;
}

}  // namespace

// The order's parts above its totals, heading and body: held, they scroll above the footer.
class CounterOrderPanel::OrderScroll final : public HeldScroll {
public:
    OrderScroll() : HeldScroll(QStringLiteral("counter-order-scroll")) {
        // The lines are laid out after they render: the end shows once the range has grown to it.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scrollToEnd(); });
        // actionTriggered comes from the user's own moves of the bar. ensureVisible sets the value
        // directly and does not raise it, so following the end does not switch itself off.
        connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { end_ = nullptr; });
    }
    // Keeps the end of `part`, the line just added, in view as the lines grow, until the
    // pharmacist scrolls by hand.
    void showEndOf(QWidget* part) {
        // Set before the scroll below, which reads it. Installing the same filter again moves it
        // instead of adding a second one, so repeated calls for one part still give one event
        // each.
        end_ = part;
        // A line can be added while the lines are hidden, and the range need not move as they show again.
        part->installEventFilter(this);
        // Scrolls now as well, since rangeChanged does not fire when the new line leaves the range
        // as it was.
        scrollToEnd();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After a scroll by hand end_ is null and matches nothing, so showing the lines again
        // leaves the pharmacist's position alone.
        if (watched == end_ && event->type() == QEvent::Show) {
            // Once the layouts the showing asked for have placed the lines.
            QMetaObject::invokeMethod(this, [this] { scrollToEnd(); }, Qt::QueuedConnection);
        }
        return HeldScroll::eventFilter(watched, event);
    }

private:
    void scrollToEnd() {
        // There is nothing to follow while the panel is not held, after a scroll by hand, once the
        // part is destroyed, or while it is hidden and its geometry may be out of date.
        if (!held() || end_ == nullptr || !end_->isVisible()) return;
        // Maps the part's bottom edge into the scrolled widget and moves just far enough to show
        // it. A part that starts at y 300 and is 200 tall gives a target of y 500.
        ensureVisible(0, end_->mapTo(widget(), QPoint(0, end_->height())).y(), 0, 0);
    }

    // Guarded, so it turns null by itself if the followed widget is destroyed first.
    QPointer<QWidget> end_;
};

// The initialisers make the parts without a parent, and the layouts built below take them over. A
// new part must therefore be placed in a layout here as well, or it has no place in the panel and
// no owner.
CounterOrderPanel::CounterOrderPanel(CounterScreenState& state, CounterOrderStart& start, CounterPaymentActions& actions,
                                     CounterOrderActions::Start starting, QWidget* parent)
    : QWidget(parent),
      state_(state),
      start_(start),
      panel_(new QWidget),
      title_(new TextView({}, TvTextStyle{18, QFont::DemiBold})),
      number_(selectableValue({}, QStringLiteral("counter-order-number"))),
      chip_(new StatusChip({}, TvTone::neutral)),
      draft_(new CounterCustomerChoice(state, start)),
      customer_(new QWidget),
      customerLabel_(new TextView({}, TvTextStyle{13, QFont::Medium, &ToveraColors::mutedText})),
      customerName_(new TextView({}, TvTextStyle{15, QFont::DemiBold})),
      changeCustomer_(new TvButton(tvButton(TvButtonKind::ghost))),
      points_(new StatusChip({}, TvTone::info)),
      insuranceDivider_(thinDivider()),
      insurance_(new CounterInsuranceSection(state)),
      typeHolder_(new QVBoxLayout),
      typeDivider_(thinDivider()),
      warningsHolder_(new QVBoxLayout),
      lines_(new CounterOrderLines(state)),
      insuranceNote_(noteText({})),
      noteDivider_(thinDivider(0, 24)),
      orderNote_(noteText({})),
      totals_(new CounterTotals),
      actions_(new CounterOrderActions(state, actions, std::move(starting))),
      scroll_(new OrderScroll),
      footerDivider_(thinDivider()) {
    setObjectName(QStringLiteral("counter-order-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Zero padding lets parts added straight to the body reach both edges, while the others bring
    // their own side margins of 24.
    auto* surface = new ToveraPanel(panel_, EdgeInsets::all(0), 12);
    outer->addWidget(surface);
    // Heading and body scroll together above the footer once the panel is held.
    auto* scrolled = new QWidget;
    auto* body = new QVBoxLayout(scrolled);
    body->setContentsMargins(0, 20, 0, 0);
    // Gaps come from the parts' own margins instead of the layout, so hiding an inset part through
    // its holder removes its gap too.
    body->setSpacing(0);

    // The number goes under the title when the panel is too narrow for both on one line.
    auto* heading = new QWidget;
    auto* headingFlow = new WrapLayout(heading, 8);
    headingFlow->addWidget(title_);
    QFont numberFont = TvTextStyle{14, QFont::DemiBold}.font();
    number_->setFont(numberFont);
    number_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    headingFlow->addWidget(number_);
    body->addWidget(inset(heading));
    chip_->setObjectName(QStringLiteral("counter-order-status"));
    // The status keeps its room while there is no order, so the parts under it stand where an order puts them,
    // from the first layout on.
    keepRoomWhenHidden(chip_);
    body->addWidget(inset(chip_, 8, 12), 0, Qt::AlignLeading);
    body->addWidget(thinDivider());

    // The draft choice shares the body with the order's parts. renderBody shows one or the other,
    // never both.
    body->addWidget(inset(draft_, 16, 16));
    // This block carries its margins itself, so it is shown and hidden directly and not through a
    // holder.
    auto* customerColumn = new QVBoxLayout(customer_);
    customerColumn->setContentsMargins(24, 16, 24, 8);
    customerColumn->setSpacing(4);
    customerColumn->addWidget(customerLabel_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(customerName_, 1);
    changeCustomer_->setObjectName(QStringLiteral("counter-change-customer"));
    nameRow->addWidget(changeCustomer_, 0, Qt::AlignVCenter);
    customerColumn->addLayout(nameRow);
    points_->setObjectName(QStringLiteral("counter-customer-points"));
    customerColumn->addWidget(points_, 0, Qt::AlignLeading);
    body->addWidget(customer_);
    body->addWidget(insuranceDivider_);
    // renderBody hides this section itself and leaves its holder in place. That costs no room,
    // because the holder's top and bottom margins are 0.
    body->addWidget(inset(insurance_));
    // A nested layout marks the section's place in the column, so the type section can be
    // destroyed and made again without disturbing the order of the parts around it.
    typeHolder_->setContentsMargins(24, 12, 24, 12);
    body->addLayout(typeHolder_);
    body->addWidget(typeDivider_);
    body->addSpacing(16);
    warningsHolder_->setContentsMargins(24, 0, 24, 0);
    body->addLayout(warningsHolder_);
    body->addWidget(lines_);
    body->addWidget(inset(insuranceNote_, 8, 0));
    body->addSpacing(8);
    body->addWidget(noteDivider_);
    body->addWidget(inset(orderNote_, 8, 8));
    // setWidget turns on background filling for the widget it takes, so turning it off has to come
    // after this call.
    scroll_->setWidget(scrolled);
    // The panel's own surface, border and corners show behind what scrolls.
    scrolled->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll_);
    // Body and footer are pushed apart to the panel's ends.
    column->addStretch(1);
    column->addWidget(footerDivider_);
    column->addWidget(totals_);
    column->addWidget(actions_);

    // Reads the id that the last renderCustomer kept, so the connection is made once and still
    // follows the order. Without an id the click does nothing.
    connect(changeCustomer_, &QPushButton::clicked, this, [this] {
        if (customerId_) runCounterStep(start_.changeCustomer(*customerId_));
    });
}

// `minHeight` is stored first because hold() reads it, and hold() comes before the view check so
// the height is right even while there is no view. Without a view the method stops there and what
// was shown stays.
void CounterOrderPanel::render(int minHeight, int heldHeight) {
    minHeight_ = minHeight;
    hold(heldHeight);
    const CounterView* view = state_.view();
    if (view == nullptr) return;
    const std::optional<CounterOrder>& order = view->order;
    const bool locked = state_.locked();
    const bool editable = state_.editable();
    renderHeading(order);
    renderBody(*view, order, locked, editable);
    // A scanned or added line shows at once, though the heading and customer scroll away for it.
    const std::size_t lines = order ? order->lines().size() : 0;
    // Only a higher count moves the view. Going from 2 lines to 3 follows the end, while going
    // from 3 to 2 or changing a line in place does not. With no order the count falls to 0, so the
    // first line of the next order counts as growth again.
    if (lines > shownLines_) scroll_->showEndOf(lines_);
    shownLines_ = lines;
    totals_->setVisible(order.has_value());
    if (order) totals_->render(counterTotals(*view, *order, state_.config().onTill, insuranceOf(*view)));
    // Takes the optional order as it is and runs without one too, unlike the totals, which are
    // hidden then.
    actions_->render(*view, order, locked);
}

// Works out the height limits from the kept minimum. With a minimum of 600, holding to 400 fixes
// both limits at 400, holding to 800 allows 600 to 800, and 0 keeps the minimum of 600 with no
// upper limit.
void CounterOrderPanel::hold(int heldHeight) {
    // Held, the panel is never taller than the height it is held to, whatever it would fill.
    setMinimumHeight(heldHeight > 0 ? std::min(minHeight_, heldHeight) : minHeight_);
    setMaximumHeight(heldHeight > 0 ? heldHeight : QWIDGETSIZE_MAX);
    scroll_->setHeld(heldHeight > 0);
    // Held, what scrolls ends at a line over the footer.
    footerDivider_->setVisible(heldHeight > 0);
}

// Without an order only the title shows. The method returns before it touches the number or
// status, so their old content stays behind, hidden.
void CounterOrderPanel::renderHeading(const std::optional<CounterOrder>& order) {
    title_->setText(ToveraLanguage::tr(QStringLiteral("Current order"), QStringLiteral("الطلب الحالي")));
    number_->setVisible(order.has_value());
    chip_->setVisible(order.has_value());
    if (!order) return;
    const std::optional<QString> number = counterNumberOf(*order);
    // The till shows the short form of the number and Main the full one. An order that has no
    // number yet is called a new order.
    number_->setText(number ? (state_.config().onTill ? shortCounterNumber(*number) : *number)
                            : ToveraLanguage::tr(QStringLiteral("New order"), QStringLiteral("طلب جديد")));
    // A number reads left to right even in Arabic, while the words that stand in for it follow the
    // panel's own direction.
    number_->setLayoutDirection(number ? Qt::LeftToRight : layoutDirection());
    // The label's own palette is copied and set back, so only its text colour differs from the
    // rest of its look.
    QPalette palette = number_->palette();
    palette.setColor(QPalette::WindowText, ToveraColors::of().mutedText);
    number_->setPalette(palette);
    const auto [label, tone] = state_.chip(order->status());
    chip_->setLabel(label);
    chip_->setTone(tone);
}

// Switches the body between the draft choice and an order's parts. Main shows all the parts, while
// the till leaves out the customer, the insurance and both notes.
void CounterOrderPanel::renderBody(const CounterView& view, const std::optional<CounterOrder>& order, bool locked,
                                   bool editable) {
    const bool onMain = !state_.config().onTill;
    draft_->parentWidget()->setVisible(!order);
    if (!order) {
        draft_->render(view, locked);
        // The notes are hidden through their holders, so their margins go as well. The other parts
        // here are hidden directly.
        for (QWidget* part : {customer_, insuranceDivider_, typeDivider_, static_cast<QWidget*>(lines_),
                              insuranceNote_->parentWidget(), noteDivider_, orderNote_->parentWidget()})
            part->hide();
        insurance_->hide();
        // Hidden and not deleted, so renderTypeOf can show the same section again if its key still
        // matches. Both pointers are null until an order first needs them.
        if (type_ != nullptr) type_->hide();
        if (warnings_ != nullptr) warnings_->hide();
        return;
    }
    customer_->setVisible(onMain);
    insuranceDivider_->setVisible(onMain);
    if (onMain) {
        renderCustomer(view, *order);
        // Nothing here calls show() as is done for the lines, so whether the section appears is
        // left to its own render.
        insurance_->render(view, *order, editable);
    } else {
        insurance_->hide();
    }
    renderTypeOf(*order, editable);
    typeDivider_->show();
    renderWarnings(view);
    // When the lines were hidden, this raises the show event that OrderScroll waits for to bring a
    // followed line into view.
    lines_->show();
    lines_->render(view, *order, editable);
    // The note needs all four: Main, a credit on the view, a company price on that credit, and an
    // order that is still open.
    const bool note = onMain && view.credit && view.credit->pricedCompany && order->status() == OrderState::open;
    insuranceNote_->parentWidget()->setVisible(note);
    insuranceNote_->setText(ToveraLanguage::tr(QStringLiteral("Insurance and co-pay can be changed until approval."),
                                               QStringLiteral("يمكن تغيير التأمين ونسبة التحمل حتى الاعتماد.")));
    noteDivider_->setVisible(onMain);
    // Empty on the till and for a status that has no note. The holder is then hidden and the old
    // text is left in place.
    const std::optional<QString> orderNote = onMain ? CounterOrderStart::orderNote(order->status()) : std::nullopt;
    orderNote_->parentWidget()->setVisible(orderNote.has_value());
    if (orderNote) orderNote_->setText(*orderNote);
}

// Runs only on Main, so on the till customerId_ keeps its earlier value.
void CounterOrderPanel::renderCustomer(const CounterView& view, const CounterOrder& order) {
    const QString currency = QString::fromStdString(view.currency);
    customerLabel_->setText(ToveraLanguage::tr(QStringLiteral("Customer"), QStringLiteral("العميل")));
    // A walk-in sale is tested first, so its label wins whatever customer name the order carries.
    customerName_->setText(order.walkIn() ? ToveraLanguage::tr(QStringLiteral("Walk-in sale"), QStringLiteral("بيع بدون عميل"))
                                          : q(order.customerName()));
    customerId_ = order.customerId();
    // Needs a customer id as well as a sale that is not walk-in, since the click has nothing to
    // pass on without one.
    changeCustomer_->setVisible(!order.walkIn() && order.customerId().has_value());
    changeCustomer_->setText(ToveraLanguage::tr(QStringLiteral("Change phone and ID"), QStringLiteral("تعديل الهاتف والهوية")));
    // At the payment terminal the button stays visible but cannot be pressed.
    changeCustomer_->setEnabled(!state_.config().paymentTerminal);
    const bool points = view.points && !order.walkIn();
    points_->setVisible(points);
    if (points) {
        // One balance feeds both halves of the label, the count of points and what that count is
        // worth. It stays a BigInteger and is turned straight into text, so a large balance is not
        // cut to a smaller integer type.
        const BigInteger available = view.points->fields().available;
        points_->setLabel(ToveraLanguage::tr(QStringLiteral("%1 points · %2"), QStringLiteral("%1 نقطة · %2"))
                              .arg(QString::fromStdString(available.str()),
                                   CounterScreenState::money(currency, QString::fromStdString(moneyText(view.points->money(available))))));
    }
}

// The key joins the order's full JSON, the id of the order with a pending fee and two letters: 'e'
// or 'r' for editable or read-only, then 'a' or 'n' for Arabic or not. Editable in Arabic ends in
// "ea". Anything new that the section shows must join the key, or it will go stale.
void CounterOrderPanel::renderTypeOf(const CounterOrder& order, bool editable) {
    // The section is made again only when what it shows changes.
    const QString shown = QString::fromStdString(plainJsonText(order.order()) + state_.feePendingOrderId.value_or("")) +
                          (editable ? u'e' : u'r') + (ToveraLanguage::isArabic() ? u'a' : u'n');
    // A matching key still needs show(), because renderBody hides the section while there is no
    // order.
    if (type_ != nullptr && shown == typeShown_) {
        type_->show();
        return;
    }
    typeShown_ = shown;
    // On the first pass the pointer is null and the delete does nothing. Later it also takes the
    // old section out of typeHolder_, so the holder never has two.
    delete type_;
    type_ = counterOrderTypeOf(state_, start_, order, editable);
    typeHolder_->addWidget(type_);
}

// Makes the banner when there is first something to warn about, then keeps it. Later renders
// refill it or hide it.
void CounterOrderPanel::renderWarnings(const CounterView& view) {
    if (!InteractionBanner::shows(view.warnings, view.warningsNeedMedicalData)) {
        if (warnings_ != nullptr) warnings_->hide();
        return;
    }
    if (warnings_ == nullptr) {
        // The phone layout is read only here, so the kept banner does not follow a later change of
        // it. The cast relies on counterWarnings returning an InteractionBanner.
        warnings_ = static_cast<InteractionBanner*>(counterWarnings(view, phoneLayout(this)));
        warningsHolder_->addWidget(warnings_);
    } else {
        warnings_->setWarnings(view.warnings, view.warningsNeedMedicalData);
    }
    warnings_->show();
}

}  // namespace tovera
