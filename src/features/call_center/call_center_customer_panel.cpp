/*
 * Builds the customer panel of the call-center page: the search and its results, the remembered
 * customers, loyalty points, order type, delivery fee, insurance and the form for a new customer.
 * Each build reads the controller's values as they are at that moment and makes new widgets around
 * them. The text inputs and the insurance field are the exception: they live in the page state and
 * are placed into every new panel. What the user picks or types goes back to the controller
 * through callbacks, so the state and its controller must outlive the panel.
 */
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "features/call_center/call_center_insurance_field.h"
#include "features/call_center/call_center_panels.h"
#include "features/call_center/call_center_screen.h"
#include "features/counter/order_type_fields.h"
#include "features/loyalty/loyalty_words.h"
#include "ui/controls/content_width_combo_box.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

const QString kDot = QStringLiteral(" · ");

QString q(const std::string& text) { return QString::fromStdString(text); }

// Caps a field at 460 pixels in the wide layout; in the narrow one it may take the full width.
QWidget* narrowed(QWidget* part, bool wide) {
    if (wide) part->setMaximumWidth(460);
    return part;
}

// Before the points arrive, the chip's room alone: its answer, whenever it comes, moves nothing under the
// pointer, and a failed read leaves the room empty.
QWidget* pointsChip(const std::optional<CustomerLoyalty>& read, bool wide) {
    QString text;
    TvTone tone = TvTone::info;
    // Two cases share this text. A customer whose points are inactive sees it, while for points
    // not yet read it only gives the hidden chip a size.
    if (!read || !read->active()) {
        text = L::tr(QStringLiteral("Loyalty points: off"), QStringLiteral("نقاط الولاء: موقوفة"));
        tone = TvTone::neutral;
    } else {
        const CustomerLoyalty& points = *read;
        text = L::tr(QStringLiteral("Loyalty points: "), QStringLiteral("نقاط الولاء: ")) +
               groupDigits(QString::number(points.balance())) + kDot + pointsMoney(q(points.moneyValue()));
        // The expiry is added only in the wide layout and only when there is one, so the narrow
        // chip stays at balance and money value.
        if (wide && points.expiry()) {
            text += L::tr(QStringLiteral(" · expires "), QStringLiteral(" · تنتهي ")) + pointsDate(q(*points.expiry()));
        }
    }
    auto* chip = new StatusChip(text, tone, true);
    chip->setLabelKey(QStringLiteral("cc-customer-points-label"));
    auto* holder = userColumn({chip, callCenterText(L::tr(QStringLiteral("Points are earned and spent when Main takes payment for the order."),
                                                          QStringLiteral("تُكسب النقاط وتُستخدم عندما تأخذ المحطة الرئيسية الدفع للطلب.")),
                                                    14, &ToveraColors::mutedText)},
                              6);
    holder->setObjectName(QStringLiteral("cc-customer-points"));
    if (!read) {
        keepRoomWhenHidden(holder);
        holder->hide();
    }
    return holder;
}

// Offers the customers the controller already knows as a drop-down list, with the chosen one
// selected and marked by a chip.
QWidget* remembered(CallCenterPageState& state) {
    HumanCallCenterController& controller = state.controller;
    auto* list = new ContentWidthComboBox;
    list->setObjectName(QStringLiteral("cc-customer"));
    // As wide as the longest name and phone, so the chosen customer's number shows whole.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const CallCenterCustomer& customer : controller.customers()) {
        list->addItem(q(customer.name) + (customer.phone ? kDot + ltrIsolate(q(*customer.phone)) : QString()), q(customer.id));
    }
    // A filled combo box selects its first entry by itself. Clearing that first means a customer
    // appears chosen only if the controller's id matches an entry; without an id the box stays
    // blank.
    list->setCurrentIndex(-1);
    for (int index = 0; index < list->count(); ++index) {
        if (controller.customerId() == list->itemData(index).toString().toStdString()) list->setCurrentIndex(index);
    }
    list->setEnabled(!controller.busy());
    // activated comes only from the user's own choice, so setting the index in code does not
    // select a customer in the controller.
    QObject::connect(list, &QComboBox::activated, list, [&controller, list](int index) {
        controller.selectCustomer(list->itemData(index).toString().toStdString());
    });
    QWidget* field = narrowed(labeledField(L::tr(QStringLiteral("Customer for this order"), QStringLiteral("عميل هذا الطلب")), list), state.wide);
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, state.wide, state.wide ? 16 : 8);
    row->addWidget(field, 1);
    if (controller.customerId()) {
        auto* chip = new StatusChip(L::tr(QStringLiteral("Selected"), QStringLiteral("محدد")), TvTone::info);
        chip->setObjectName(QStringLiteral("cc-customer-selected"));
        row->addWidget(chip, 0, state.wide ? Qt::AlignBottom : Qt::AlignLeading);
    }
    if (state.wide) row->addStretch(1);
    return holder;
}

// Sends the typed name and phone, then empties both inputs if that worked. The texts are read
// before the wait, so typing in the meantime does not change what is sent.
QCoro::Task<void> addCustomer(CallCenterPageState& state) {
    QPointer<QLineEdit> name = state.newName;
    QPointer<QLineEdit> phone = state.newPhone;
    QPointer<HumanCallCenterController> controller = &state.controller;
    QCoro::Task<void> adding = state.controller.addCustomer(name->text().toStdString(), phone->text().toStdString());
    co_await std::move(adding);
    // After the wait only these guarded pointers are used, since the page may be gone by then. On
    // a problem the typed text stays, so the user can correct it and try again.
    if (!controller || controller->problem() || !name || !phone) co_return;
    name->clear();
    phone->clear();
}

QWidget* newCustomer(CallCenterPageState& state) {
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, state.wide, 16);
    // Qt hides a widget when it gets a new parent, and these inputs move from panel to panel, so
    // they are shown explicitly.
    state.newName->show();
    state.newPhone->show();
    // 300 and 220 are stretch factors, not pixels: of 520 spare pixels the name gets 300 and the
    // phone 220, while the button, at 0, takes none.
    row->addWidget(labeledField(L::tr(QStringLiteral("New customer name"), QStringLiteral("اسم عميل جديد")), state.newName), 300);
    row->addWidget(labeledField(L::tr(QStringLiteral("Phone (optional)"), QStringLiteral("الهاتف (اختياري)")), state.newPhone), 220);
    TvButton* add = callCenterOutlinedButton(QStringLiteral("cc-add-customer"), L::tr(QStringLiteral("Add customer"), QStringLiteral("إضافة عميل")),
                                             false, !state.controller.busy(), [&state] {
                                                 // The task handle is dropped at the end of the
                                                 // click, but the coroutine has already started and
                                                 // goes on by itself. The button is disabled while
                                                 // the controller is busy.
                                                 QCoro::Task<void> adding = addCustomer(state);
                                             });
    add->setMinimumWidth(140);
    row->addWidget(add, 0, state.wide ? Qt::AlignBottom : Qt::Alignment());
    return holder;
}

}  // namespace

QWidget* callCenterCustomerPanel(CallCenterPageState& state) {
    HumanCallCenterController& controller = state.controller;
    // The search and what it found, with the problem of a search or a pick under them.
    std::vector<QWidget*> found;
    state.customerSearch->show();
    found.push_back(narrowed(labeledField(L::tr(QStringLiteral("Find a customer by name or phone"), QStringLiteral("ابحث عن عميل بالاسم أو الهاتف")),
                                          state.customerSearch),
                             state.wide));
    const std::optional<std::string>& query = controller.customerQuery();
    // An empty result alone is not enough: without a query nothing has been searched yet, and the
    // note would be wrong.
    if (controller.foundCustomers().empty() && query) {
        const QString asked = q(*query);
        TextView* none = noteText(L::tr(QStringLiteral("No customer of this pharmacy matches \"") + asked + QStringLiteral("\". Add them below."),
                                        QStringLiteral("لا يوجد عميل في هذه الصيدلية يطابق «") + asked + QStringLiteral("». أضفه أدناه.")),
                                  QStringLiteral("cc-customer-none"));
        // Shown again as the field comes back to the searched text.
        if (*query != state.customerSearch->text().trimmed().toStdString()) none->hide();
        found.push_back(none);
    }
    for (const CallCenterCustomer& customer : controller.foundCustomers()) {
        auto* row = new ListItemCard(q(customer.name), customer.phone ? ltrIsolate(q(*customer.phone)) : QString());
        row->setObjectName(QStringLiteral("cc-customer-found-") + q(customer.id));
        // While the controller is busy the rows are still listed but get no tap handler, so a
        // second pick cannot start from them.
        if (!controller.busy()) {
            // The customer is captured by value, because the loop's reference points into the
            // controller's result list, which a later search may replace.
            row->setOnTap([&controller, customer] { QCoro::Task<void> picking = controller.pickCustomer(customer); });
        }
        found.push_back(row);
    }
    // A problem appears under the step that caused it: search and pick problems here, those of
    // adding a customer under the form further down.
    std::vector<QWidget*> children{state.withProblemUnder(userColumn(found, 10), CallCenterStep::findCustomer)};
    if (!controller.customers().empty()) children.push_back(remembered(state));
    // Points belong to a chosen customer, so without one there is no chip and no room kept for it.
    if (controller.customerId()) children.push_back(pointsChip(controller.points(), state.wide));
    // No choice yet is passed on as an empty optional, not as an empty string, so the field can
    // tell the two apart.
    const std::optional<QString> orderType = controller.orderType() ? std::optional(q(*controller.orderType())) : std::nullopt;
    auto* type = new OrderTypeField(orderType, [&controller](const QString& chosen) { controller.chooseOrderType(chosen.toStdString()); });
    children.push_back(narrowed(type, state.wide));
    // An order type that is not set compares unequal, so the fee field appears only once delivery
    // has been chosen.
    if (controller.orderType() == "DELIVERY") {
        // The currency is copied into the callback, while the language is looked up on each call,
        // so a price is always written for the language then in use.
        DeliveryFeeField::Money money = [currency = q(controller.currency())](const QString& price) {
            return shownMoney(currency, price, L::isArabic());
        };
        auto* fee = new DeliveryFeeField(controller.deliveryFees(), controller.deliveryFee(), std::move(money),
                                         [&controller](const DeliveryFee& chosen) {
                                             // A fee without an id cannot be named to the
                                             // controller, so choosing it sends nothing.
                                             if (chosen.id()) controller.chooseDeliveryFee(*chosen.id());
                                         });
        children.push_back(narrowed(fee, state.wide));
    }
    if (!controller.insuranceCompanies().empty()) {
        children.push_back(thinDivider());
        // The insurance field is reused between builds, so it must be told the present layout
        // width before it is shown again.
        state.insurance->refresh(state.wide);
        state.insurance->show();
        children.push_back(state.insurance);
    }
    children.push_back(thinDivider());
    children.push_back(callCenterText(L::tr(QStringLiteral("Or add a new customer"), QStringLiteral("أو أضف عميلًا جديدًا")), 13,
                                      &ToveraColors::mutedText, QFont::Medium));
    children.push_back(state.withProblemUnder(newCustomer(state), CallCenterStep::addCustomer));
    children.push_back(noteText(L::tr(QStringLiteral("If the customer is not found, add them here. Customers you used are kept on this computer "
                                                     "for the next call."),
                                      QStringLiteral("إذا لم تجد العميل فأضفه هنا. يُحفظ العملاء الذين استخدمتهم على هذا الجهاز للمكالمة التالية."))));
    auto* panel = new UserPanel(UserPanelSetup{.title = L::tr(QStringLiteral("Customer"), QStringLiteral("العميل")), .children = children});
    panel->setObjectName(QStringLiteral("cc-customer-panel"));
    return panel;
}

}  // namespace tovera
