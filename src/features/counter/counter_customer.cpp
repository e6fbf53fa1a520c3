/*
 * Carries the customer and order-type part of the counter, as coroutines that do the steps and
 * widgets that offer the choices. The widgets write what the user picks into the shared
 * CounterScreenState and call notify, and render brings them back in line with that state. Opening
 * an order and changing its type go to the controller as one CounterStep, while a change to a
 * customer goes straight to the backend and is followed by a refresh. A coroutine here can outlive
 * its owner, so it holds a QPointer to it and checks shown after a wait before it touches the
 * state again.
 */
#include "features/counter/counter_customer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/sale_notice.h"
#include "features/credit/customer_form_dialog.h"
#include "main_runtime/counter/counter_product_rows.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/problem_details.h"
#include "transport/lan_failures.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// A missing key and a value that is not a string, JSON null included, both read as nullopt, so
// callers have one case for "not entered".
std::optional<std::string> textField(const Json& fields, const char* key) {
    const auto found = fields.find(key);
    if (found == fields.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// Buttons side by side where they all fit, else one under the other, so that
// they never widen the order panel past its share of the counter.
class FoldingButtons final : public QWidget {
public:
    FoldingButtons() : row_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        // The stretch stays the last item and takes the spare width, which keeps the buttons
        // together at the leading edge.
        row_->addStretch(1);
    }

    // Inserting at count - 1 puts each button just before the stretch: the first goes to index 0,
    // the second to index 1, so they keep the order in which they were added.
    void add(QWidget* button) { row_->insertWidget(row_->count() - 1, button, 0, Qt::AlignLeading); }
    // Picks the row or the column for the width given and the buttons shown now.
    void fold() {
        // The sum starts one spacing below zero because the loop adds a spacing for every button,
        // one more than there are gaps. Two buttons of 100 and 120 with spacing 8 give -8 + 108 +
        // 128 = 228, and a width of exactly 228 still takes the row.
        int sideBySide = -row_->spacing();
        for (const QWidget* button : shownButtons()) sideBySide += button->sizeHint().width() + row_->spacing();
        const auto direction = sideBySide <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (row_->direction() != direction) row_->setDirection(direction);
    }
    // As narrow as the widest button, one under the other.
    QSize minimumSizeHint() const override {
        // The layout's own minimum in a row is about the sum of the buttons, which would stop the
        // parent from ever making this widget narrow enough to fold. Only the width is replaced;
        // the height still follows the present direction.
        int widest = 0;
        for (const QWidget* button : shownButtons()) widest = std::max(widest, button->sizeHint().width());
        return {widest, QWidget::minimumSizeHint().height()};
    }

protected:
    // Covers changes of width only. A button that changes its text or is shown or hidden needs its
    // own call to fold, as render makes.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fold();
    }

private:
    std::vector<QWidget*> shownButtons() const {
        std::vector<QWidget*> shown;
        // The stretch is an item without a widget, hence the null check. isHidden is asked rather
        // than isVisible because a button in a panel not yet on screen is not visible but must
        // still be measured.
        for (int i = 0; i < row_->count(); ++i)
            if (QWidget* button = row_->itemAt(i)->widget(); button != nullptr && !button->isHidden()) shown.push_back(button);
        return shown;
    }

    QBoxLayout* row_;
};

namespace {

// The fee field's money in the view's currency.
DeliveryFeeField::Money moneyIn(const CounterView& view) {
    // The currency is copied into the closure, so the fee field can go on formatting prices after
    // this view has been replaced.
    return [currency = fromStd(view.currency)](const QString& price) {
        return CounterScreenState::money(currency, price);
    };
}

}  // namespace

CounterOrderStart::CounterOrderStart(CounterScreenState& state, QObject* parent) : QObject(parent), state_(state) {}

// Static so that it can be asked when the object is already gone: the pointer is tested first, and
// only then is state_ reached through it.
bool CounterOrderStart::shown(const QPointer<CounterOrderStart>& self) { return self && self->state_.mounted(); }

void CounterOrderStart::say(const QString& text) const {
    if (state_.mounted()) showSaleNotice(state_.screen, text);
}

bool CounterOrderStart::canChangeCustomers() const { return !state_.config().paymentTerminal; }

// Rethrows the stored exception to learn its type. A problem with status 0 counts as offline while
// one with status 422 does not, and a refusal counts only with the code MAIN_OFFLINE. No failure
// at all is not offline.
bool CounterOrderStart::offline(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        return problem.problem().status() == 0;
    } catch (const MainLanRefused& refused) {
        return refused.code() == "MAIN_OFFLINE";
    } catch (const MainLanDisconnected&) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> CounterOrderStart::startOrder() {
    QPointer<CounterOrderStart> self = this;
    const CounterView* view = state_.view();
    // The walk-in fallback goes into a local copy, so the state still says that the user chose no
    // customer.
    std::optional<std::string> customer = state_.customerId;
    if (!customer && view != nullptr) customer = walkInCustomerId(view->customers);
    std::optional<std::string> feeId;
    // A fee is sent for DELIVERY only; one left in the state from an earlier choice is ignored for
    // other types. feeFor settles the fee just as renderFee does for the field, so what is sent is
    // what the field showed.
    if (state_.orderType == "DELIVERY" && view != nullptr)
        if (auto fee = feeFor(*view, state_.deliveryFeeId)) feeId = fee->id();
    CounterStep step;
    step.kind = "OPEN";
    step.customerId = customer;
    step.orderType = state_.orderType;
    step.deliveryFeeId = feeId;
    co_await state_.controller().perform(std::move(step));
    // perform returns nothing, so success is read from the view, fetched anew because the earlier
    // pointer may be stale after the wait. Without an order in it the chosen type and fee stay,
    // and the user can try again without entering them twice.
    if (!shown(self) || state_.view() == nullptr || !state_.view()->order) co_return;
    state_.orderType.reset();
    state_.deliveryFeeId.reset();
    state_.notify();
}

QCoro::Task<void> CounterOrderStart::newCustomer() {
    QPointer<CounterOrderStart> self = this;
    if (!state_.mounted()) co_return;
    const auto form = co_await showCustomerForm(state_.screen, CustomerFormUse{});
    // No form result means nothing was entered, and the step ends without a message.
    if (!form || !shown(self)) co_return;
    CounterCustomerEntry entry;
    entry.name = textField(form->fields, "name").value_or("");
    entry.addresses = form->addresses;
    entry.idNumber = textField(form->fields, "id_number");
    entry.phone = textField(form->fields, "phone_normalized");
    const auto id = co_await state_.controller().addCustomer(std::move(entry));
    if (!shown(self)) co_return;
    // The new customer becomes the chosen one at once, so the next startOrder uses it. Without an
    // id the reason is looked up in the controller's error, which only decides between the two
    // messages below.
    if (id) {
        state_.customerId = id;
        state_.notify();
        co_return;
    }
    say(offline(state_.controller().error())
            ? ToveraLanguage::tr(
                  "Adding a customer needs the internet. Choose an existing customer, or try again when online.",
                  "إضافة عميل تحتاج إلى الإنترنت. اختر عميلًا موجودًا أو حاول مرة أخرى عند الاتصال.")
            : ToveraLanguage::tr("The customer was not added. Check the name and phone, then try again.",
                                 "لم تتم إضافة العميل. راجع الاسم والهاتف ثم حاول مرة أخرى."));
}

// Picks the text in three steps: the offline advice, then the detail sent with the failure, then a
// general sentence if that detail is empty or the type is another one. The failure must not be
// null, since it is rethrown; both callers pass std::current_exception() from a catch block.
QString CounterOrderStart::changeFailureText(const std::exception_ptr& failure) const {
    if (offline(failure))
        return ToveraLanguage::tr("Changing a customer needs the internet. Try again when online.",
                                  "تعديل العميل يحتاج إلى الإنترنت. حاول مرة أخرى عند الاتصال.");
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        if (!problem.problem().detail().empty()) return fromStd(problem.problem().detail());
    } catch (const MainLanRefused& refused) {
        if (!refused.detail().empty()) return fromStd(refused.detail());
    } catch (...) {
    }
    return ToveraLanguage::tr("The customer was not changed. Check the phone and ID number, then try again.",
                              "لم يتم تعديل العميل. راجع الهاتف ورقم الهوية ثم حاول مرة أخرى.");
}

// The id is taken by value so that the coroutine keeps its own copy across the waits, even if the
// choice in the state changes meanwhile.
QCoro::Task<void> CounterOrderStart::changeCustomer(std::string customerId) {
    QPointer<CounterOrderStart> self = this;
    if (!state_.mounted()) co_return;
    CounterBackend& backend = state_.controller().backend();
    Json customer;
    try {
        // The customer is read before the form opens, so the form starts from the backend's data
        // and not from the shorter entry in the view. If the read fails, no form is shown.
        QCoro::Task<Json> reading = backend.readCustomer(customerId);
        customer = co_await withSpinner(state_.screen.data(), std::move(reading));
    } catch (...) {
        if (shown(self)) say(changeFailureText(std::current_exception()));
        co_return;
    }
    if (!shown(self)) co_return;
    const auto form = co_await showCustomerForm(state_.screen, CustomerFormUse{.customer = customer, .phoneAndIdOnly = true});
    if (!form || !shown(self)) co_return;
    // Only these two fields are taken from the form, in keeping with phoneAndIdOnly; one that is
    // absent is passed on as nullopt.
    const auto phone = textField(form->fields, "phone_normalized");
    const auto idNumber = textField(form->fields, "id_number");
    CounterController& counter = state_.controller();
    try {
        // The refresh starts only once the change went through.
        QCoro::Task<void> changing = [](CounterBackend& to, CounterController& from, std::string id,
                                        std::optional<std::string> number,
                                        std::optional<std::string> phoneNumber) -> QCoro::Task<void> {
            // An exception here skips the refresh and comes out of the awaited task below, where
            // it is turned into a message. Both calls run under one spinner.
            co_await to.changeCustomer(std::move(id), std::move(number), std::move(phoneNumber));
            co_await from.refresh();
        }(backend, counter, customerId, idNumber, phone);
        co_await withSpinner(state_.screen.data(), std::move(changing));
    } catch (...) {
        if (shown(self)) say(changeFailureText(std::current_exception()));
        co_return;
    }
    if (shown(self)) say(ToveraLanguage::tr("Customer saved.", "تم حفظ العميل."));
}

QCoro::Task<void> CounterOrderStart::changeType(CounterOrder order, std::string type,
                                                std::optional<std::string> feeId) {
    const CounterView* view = state_.view();
    // Switching to DELIVERY when feeFor cannot settle on a fee by itself sends nothing yet. The
    // order's id is remembered instead, and counterOrderTypeOf then shows DELIVERY with no fee
    // selected; picking one calls this method again with a fee id, which goes on to the EDIT. An
    // order that is already DELIVERY does not wait here.
    if (type == "DELIVERY" && !feeId && view != nullptr && order.orderType() != "DELIVERY" &&
        !feeFor(*view, std::nullopt)) {
        state_.feePendingOrderId = order.orderId();
        state_.notify();
        co_return;
    }
    // Cleared before the step is sent, so the section shows the order's own type again. Choosing
    // another type instead of a fee also ends the wait this way.
    state_.feePendingOrderId.reset();
    state_.notify();
    CounterStep step;
    step.kind = "EDIT";
    step.customerId = order.customerId();
    // The edit carries the whole cart and the customer, not just the new type. The version beside
    // them is that of the order the cart was built from.
    step.lines = CounterEdits::cartOf(order);
    step.reviewedVersion = order.version();
    step.orderType = type;
    step.deliveryFeeId = feeId;
    co_await state_.controller().perform(std::move(step));
}

// The switch has no default, so a compiler that checks enum switches can point out a state added
// later. A declined order has no note, and the last return serves values outside the enum.
std::optional<QString> CounterOrderStart::orderNote(const std::optional<OrderState>& status) {
    if (!status) return std::nullopt;
    switch (*status) {
        case OrderState::open:
            return ToveraLanguage::tr("Add more by scanning. Quantities and units can be edited until approval.",
                                      "أضف المزيد بالمسح. يمكن تعديل الكميات والوحدات حتى الاعتماد.");
        case OrderState::approved:
        case OrderState::paymentPending:
            return ToveraLanguage::tr(
                "Lines are locked. Decline is no longer possible; use a paid return after payment.",
                "السطور مقفلة. لم يعد الرفض ممكنًا؛ استخدم مرتجعًا مدفوعًا بعد الدفع.");
        case OrderState::closed:
        case OrderState::returnedPartially:
        case OrderState::returnedFully:
            return ToveraLanguage::tr(
                "Closed orders can be looked up under Orders and returned with the original order number.",
                "يمكن البحث عن الطلبات المغلقة في الطلبات وإرجاعها برقم الطلب الأصلي.");
        case OrderState::declined:
            return std::nullopt;
    }
    return std::nullopt;
}

CounterCustomerChoice::CounterCustomerChoice(CounterScreenState& state, CounterOrderStart& start, QWidget* parent)
    : QWidget(parent), state_(state), start_(start) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    customers_ = new QComboBox;
    customers_->setObjectName(QStringLiteral("counter-customer"));
    customers_->setMinimumHeight(48);
    // activated fires only when the user picks an entry, not when renderCustomers clears or sets
    // the box, so filling it does not write back into the state.
    connect(customers_, &QComboBox::activated, this, [this](int index) {
        const QString id = customers_->itemData(index).toString();
        if (id.isEmpty()) return;
        state_.customerId = id.toStdString();
        state_.notify();
    });
    QWidget* field = labeledField(ToveraLanguage::tr("Customer", "العميل"), customers_);
    // Its words follow a change of language in render.
    label_ = field->findChild<TextView*>(QString(), Qt::FindDirectChildrenOnly);
    column->addWidget(field);
    buttons_ = new FoldingButtons;
    newCustomer_ = new TvButton(tvButton(TvButtonKind::secondary), ToveraLanguage::tr("New customer", "عميل جديد"));
    newCustomer_->setObjectName(QStringLiteral("counter-new-customer"));
    newCustomer_->setLeading(new IconGlyph(QStringLiteral("person_add"), 20, &ToveraColors::text));
    connect(newCustomer_, &QPushButton::clicked, this, [this] { runCounterStep(start_.newCustomer()); });
    buttons_->add(newCustomer_);
    changeCustomer_ =
        new TvButton(tvButton(TvButtonKind::ghost), ToveraLanguage::tr("Change phone and ID", "تعديل الهاتف والهوية"));
    changeCustomer_->setObjectName(QStringLiteral("counter-change-customer"));
    changeCustomer_->setLeading(new IconGlyph(QStringLiteral("badge"), 20, &ToveraColors::brand));
    connect(changeCustomer_, &QPushButton::clicked, this, [this] {
        // The id is read at the moment of the click and copied into the coroutine's argument.
        if (state_.customerId) runCounterStep(start_.changeCustomer(*state_.customerId));
    });
    buttons_->add(changeCustomer_);
    column->addWidget(buttons_);
    help_ = new TextView(QString(), CounterScreenState::style(13, &ToveraColors::mutedText));
    column->addWidget(help_);
    type_ = new OrderTypeField(state_.orderType ? std::optional(QString::fromStdString(*state_.orderType)) : std::nullopt,
                               [this](const QString& type) {
                                   state_.orderType = type.toStdString();
                                   state_.notify();
                               });
    column->addWidget(type_);
    // An empty layout that keeps the place below the type field, so renderFee can take the fee
    // field out and put a new one in without disturbing the rest.
    feeHolder_ = new QVBoxLayout;
    feeHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(feeHolder_);
}

void CounterCustomerChoice::render(const CounterView& view, bool locked) {
    renderCustomers(view);
    const bool walkIn = walkInCustomerId(view.customers).has_value();
    customers_->setEnabled(!locked);
    const QString label = ToveraLanguage::tr("Customer", "العميل");
    if (label_ != nullptr) label_->setText(label);
    customers_->setAccessibleName(label);
    newCustomer_->setText(ToveraLanguage::tr("New customer", "عميل جديد"));
    newCustomer_->setEnabled(!locked && !state_.config().paymentTerminal);
    changeCustomer_->setText(ToveraLanguage::tr("Change phone and ID", "تعديل الهاتف والهوية"));
    changeCustomer_->setVisible(state_.customerId.has_value());
    changeCustomer_->setEnabled(!locked && start_.canChangeCustomers());
    // Must come after the texts and the visibility are set, because fold measures the size hints
    // of the buttons that are not hidden. A change of language alone can turn the row into a
    // column.
    buttons_->fold();
    help_->setText(walkIn ? ToveraLanguage::tr("Leave it empty for a walk-in sale, choose a saved customer, or add a "
                                               "new one (this needs the internet).",
                                               "اتركه فارغاً للبيع بدون عميل، أو اختر عميلاً محفوظاً، أو أضف عميلاً "
                                               "جديداً (يحتاج ذلك إلى الإنترنت).")
                          : ToveraLanguage::tr("Choose a saved customer, or add a new one (this needs the internet).",
                                               "اختر عميلاً محفوظاً، أو أضف عميلاً جديداً (يحتاج ذلك إلى الإنترنت)."));
    // Puts the field back in line with the state, for instance to no type after startOrder has
    // reset it.
    type_->setValue(state_.orderType ? std::optional(fromStd(*state_.orderType)) : std::nullopt);
    renderFee(view);
}

void CounterCustomerChoice::renderCustomers(const CounterView& view) {
    const bool walkIn = walkInCustomerId(view.customers).has_value();
    // Everything the box shows goes into one signature: the chosen id, the walk-in flag, the
    // language and each listed id and name. With "c1" chosen, a walk-in customer and English it
    // begins "c1", "w", "en". Anything new that the box displays must be added here, or a change
    // to it will not appear.
    QStringList shown{fromStd(state_.customerId.value_or("")), walkIn ? "w" : "", ToveraLanguage::tr("en", "ar")};
    for (const auto& customer : view.customers)
        if (!customer.walkIn() && customer.id()) shown << fromStd(*customer.id()) << fromStd(customer.name().value_or(""));
    const QString signature = shown.join(QChar(0x1f));
    // An equal signature leaves the box alone, so a render that changes nothing here does not
    // rebuild the list while the user is in it.
    if (signature == customersShown_) return;
    customersShown_ = signature;
    customers_->clear();
    customers_->setPlaceholderText(walkIn ? ToveraLanguage::tr("Walk-in sale", "بيع بدون عميل") : QString());
    for (const auto& customer : view.customers)
        if (!customer.walkIn() && customer.id())
            customers_->addItem(fromStd(customer.name().value_or("")), fromStd(*customer.id()));
    // findData gives -1 for an id that is not listed, as for the walk-in customer, and the box
    // then shows its placeholder. The state keeps its id either way.
    customers_->setCurrentIndex(state_.customerId ? customers_->findData(fromStd(*state_.customerId)) : -1);
}

void CounterCustomerChoice::renderFee(const CounterView& view) {
    const bool delivery = state_.orderType == "DELIVERY";
    QStringList shown{delivery ? "d" : "", fromStd(state_.deliveryFeeId.value_or("")), fromStd(view.currency),
                      ToveraLanguage::tr("en", "ar")};
    // The full JSON of each fee is part of the signature, so a new price under the same id also
    // rebuilds the field.
    for (const auto& fee : view.deliveryFees) shown << fromStd(plainJsonText(fee.toJson()));
    const QString signature = shown.join(QChar(0x1f));
    if (signature == feeShown_) return;
    feeShown_ = signature;
    if (fee_ != nullptr) {
        // The old field is hidden at once but deleted later: its own callback calls notify, which
        // may lead back here, and deleting it directly could destroy it while its code is still
        // running.
        fee_->hide();
        fee_->deleteLater();
    }
    fee_ = nullptr;
    if (!delivery) return;
    fee_ = new DeliveryFeeField(view.deliveryFees, feeFor(view, state_.deliveryFeeId), moneyIn(view),
                                [this](const DeliveryFee& fee) {
                                    state_.deliveryFeeId = fee.id();
                                    state_.notify();
                                });
    feeHolder_->addWidget(fee_);
}

QWidget* counterOrderTypeOf(CounterScreenState& state, CounterOrderStart& start, const CounterOrder& order,
                            bool editable) {
    const bool canChange = editable && start.canChangeCustomers();
    // The first test on feePendingOrderId matters: without it, an empty pending id would equal the
    // empty id of an order that has none.
    const bool feePending = canChange && state.feePendingOrderId && state.feePendingOrderId == order.orderId();
    // While a fee is awaited the section shows DELIVERY ahead of the order, whose own type has not
    // changed yet.
    const QString type = feePending ? QStringLiteral("DELIVERY") : fromStd(order.orderType());
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The callbacks hold a guarded pointer and a copy of the order, so they stay valid if the
    // section outlives the start object or the view moves on.
    QPointer<CounterOrderStart> owner = &start;
    OrderTypeField::OnChanged onType;
    if (canChange)
        onType = [owner, order](const QString& chosen) {
            if (owner) runCounterStep(owner->changeType(order, chosen.toStdString(), std::nullopt));
        };
    column->addWidget(new OrderTypeField(type, onType));
    const CounterView* view = state.view();
    const std::optional<DeliveryFee> own = DeliveryFee::of(order.order());
    // When the type cannot be changed, the fee field appears only if the order carries a fee of
    // its own to show.
    if (type == QStringLiteral("DELIVERY") && view != nullptr && (canChange || own)) {
        DeliveryFeeField::OnChanged onFee;
        if (canChange)
            onFee = [owner, order](const DeliveryFee& fee) {
                if (owner) runCounterStep(owner->changeType(order, "DELIVERY", fee.id()));
            };
        // During the wait no fee is preselected, so the user has to pick one, and that pick is
        // what sends the edit.
        column->addWidget(new DeliveryFeeField(view->deliveryFees, feePending ? std::nullopt : own, moneyIn(*view), onFee));
    }
    return section;
}

QWidget* counterWarnings(const CounterView& view, bool compact) {
    // Returns null when there is nothing to show, so the caller must test the result before adding
    // it to a layout.
    if (!InteractionBanner::shows(view.warnings, view.warningsNeedMedicalData)) return nullptr;
    auto* banner = new InteractionBanner(view.warnings, view.warningsNeedMedicalData, compact);
    const QString orderId = view.order && view.order->orderId() ? fromStd(*view.order->orderId()) : QString();
    banner->setObjectName(QStringLiteral("interaction-banner-") + orderId);
    return banner;
}

StatusChip* counterStatusChip(const CounterScreenState& state, const std::optional<OrderState>& status) {
    const auto [label, tone] = state.chip(status);
    auto* chip = new StatusChip(label, tone, false);
    chip->setObjectName(QStringLiteral("counter-order-status"));
    return chip;
}

}  // namespace tovera
