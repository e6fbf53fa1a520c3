/*
 * Builds the order part of the call centre page: a summary, warnings, the cart lines with their
 * total, the send button and a card for each sent request. callCenterOrderPanel reads the
 * controller from top to bottom and keeps nothing, so the panel shows the moment it was built and
 * has to be built again to follow a change. Buttons call back into the controller, where sending
 * and checking run as tasks. A request's state string decides both the wording of its card,
 * through callCenterRequestState, and which button it offers.
 */
#include <QBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/call_center/call_center_insurance_field.h"
#include "features/call_center/call_center_panels.h"
#include "features/call_center/call_center_screen.h"
#include "features/call_center/call_center_words.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_type_fields.h"
#include "protocol/sales/call_center_order.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

const QString kDot = QStringLiteral(" · ");

QString q(const std::string& text) { return QString::fromStdString(text); }

// Joins what has been chosen so far in a fixed order: customer, branch, order type, insurance. A
// part that is not chosen, or whose id is not in the controller's list, is left out without a gap,
// and with none of them the result is empty and the panel adds no summary line.
QString summary(const HumanCallCenterController& controller) {
    QStringList parts;
    for (const CallCenterCustomer& customer : controller.customers()) {
        if (customer.id == controller.customerId()) {
            parts << q(customer.name);
            break;
        }
    }
    for (const auto& [id, name] : controller.branchChoices()) {
        if (id == controller.branchId()) {
            parts << q(name);
            break;
        }
    }
    if (controller.orderType()) parts << orderTypeWord(q(*controller.orderType()));
    if (const CreditCompany* company = controller.insuranceCompany()) {
        // This is the text as typed, not a checked number. An empty or blank co-pay is shown as 0,
        // like the placeholder of the input, so the line reads "Co-pay 0%" and not "Co-pay %".
        const QString typed = q(controller.copay()).trimmed();
        const QString copay = typed.isEmpty() ? QStringLiteral("0") : typed;
        parts << L::tr(QStringLiteral("Insurance · ") + q(company->nameEn) + QStringLiteral(" · Co-pay ") + copay + u'%',
                       QStringLiteral("التأمين · ") + q(company->name(true)) + QStringLiteral(" · نسبة التحمل ") + copay + u'%');
    }
    return parts.join(kDot);
}

QString moneyOf(const HumanCallCenterController& controller, const Money& amount) {
    return shownMoney(q(controller.currency()), amount, L::isArabic());
}

// The trailing side follows the layout direction, so amounts end up at the right in English and at
// the left in Arabic.
TextView* amountText(const QString& text, const QString& key) {
    TextView* amount = callCenterText(text, 15, &ToveraColors::text, QFont::DemiBold, key);
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return amount;
}

// A label at the start and an amount at the end, under the lines.
QWidget* sumRow(const QString& key, const QString& label, const QString& amount) {
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(callCenterText(label, 15, &ToveraColors::text, QFont::DemiBold), 1);
    layout->addWidget(amountText(amount, key + QStringLiteral("-amount")));
    return row;
}

// What the lines come to at the branch's prices, with the delivery fee; Main prices the order itself when it approves.
void addTotal(const HumanCallCenterController& controller, std::vector<QWidget*>& children) {
    // The fee gets its own row only if the order has one. It is converted through its units, so it
    // is formatted in the same way as the other amounts.
    if (const std::optional<DeliveryFee> fee = controller.deliveryFee()) {
        children.push_back(sumRow(QStringLiteral("cc-order-fee"), L::tr(QStringLiteral("Delivery fee"), QStringLiteral("رسوم التوصيل")),
                                  moneyOf(controller, Money::fromUnits(fee->units()))));
    }
    // The total comes from the controller and is not added up here. It is absent when a batch in
    // the order has no price; the row then shows a dash, and the note below changes to say why.
    const std::optional<Money> total = controller.total();
    children.push_back(sumRow(QStringLiteral("cc-order-total"), L::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                              total ? moneyOf(controller, *total) : QStringLiteral("—")));
    children.push_back(noteText(total ? L::tr(QStringLiteral("At the branch's prices, before any discount. Main sets the final total when it approves."),
                                              QStringLiteral("بأسعار الفرع قبل أي خصم. تحدد المحطة الرئيسية الإجمالي النهائي عند الاعتماد."))
                                      : L::tr(QStringLiteral("The branch has no price for a batch in the order, so there is no total yet."),
                                              QStringLiteral("لا يوجد لدى الفرع سعر لإحدى تشغيلات الطلب، لذا لا يوجد إجمالي بعد.")),
                                QStringLiteral("cc-order-total-note")));
}

QWidget* lineRow(HumanCallCenterController& controller, std::size_t index) {
    const CallCenterCartLine& line = controller.lines()[index];
    const CallCenterLineLabel& label = line.label;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("cc-line-") + QString::number(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The label has a single unit text, which serves as both code and name. The isolate keeps a
    // unit in the other script from changing the order of the quantity and the × sign.
    const QString unit = firstStrongIsolate(unitWord(L::isArabic(), q(label.unit), q(label.unit)));
    layout->addWidget(userColumn({callCenterText(q(label.medicine), 15, &ToveraColors::text, QFont::DemiBold),
                                  callCenterText(q(label.quantity) + QStringLiteral(" × ") + unit, 13, &ToveraColors::mutedText)},
                                 2),
                      1);
    // A line without a price stays in the cart and says so in words, in contrast to the dash used
    // for the total.
    layout->addWidget(amountText(line.amount ? moneyOf(controller, *line.amount) : L::tr(QStringLiteral("No price"), QStringLiteral("بلا سعر")),
                                 QStringLiteral("cc-line-") + QString::number(index) + QStringLiteral("-amount")));
    layout->addWidget(callCenterTextButton(QStringLiteral("cc-line-") + QString::number(index) + QStringLiteral("-remove"),
                                           L::tr(QStringLiteral("Remove"), QStringLiteral("إزالة")), &ToveraColors::red,
                                           !controller.busy(), [&controller, index] { controller.removeLine(index); }));
    return row;
}

// Absent and null both count as no value. A string is returned without its quotes, and another
// type as its JSON text, so "110.00" gives 110.00 and the number 110 gives 110.
std::optional<QString> textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return found->is_string() ? q(found->get<std::string>()) : q(found->dump());
}

// "Order 1042 · total EGP 110.00 · patient pays EGP 35.00 · company pays EGP 75.00"; empty without an order.
QString approvalSummary(const CallCenterOrderView& view, const std::string& currency) {
    // Held in a local because the iterators below point into it and must not outlive it.
    const Json json = view.toJson();
    const auto order = json.find("order");
    if (order == json.end() || !order->is_object()) return {};
    QStringList parts;
    // Each part is added on its own: a missing order number does not hide the total. A number that
    // is not a JSON string is left out.
    if (const auto number = order->find("order_number"); number != order->end() && number->is_string()) {
        parts << L::tr(QStringLiteral("Order "), QStringLiteral("الطلب ")) + q(number->get<std::string>());
    }
    if (const std::optional<QString> total = textOf(*order, "grand_total")) {
        parts << L::tr(QStringLiteral("total "), QStringLiteral("الإجمالي ")) + shownMoney(q(currency), *total, L::isArabic());
        // The split uses the intent inside the view, which belongs to the same answer as the
        // total, and it is left out for an order without insurance. It depends on the total, so
        // without one there is no split either.
        if (const std::optional<CallCenterShares> shares = callCenterShares(view.intent(), *total, currency)) {
            parts << L::tr(QStringLiteral("patient pays ") + shares->patient + QStringLiteral(" · company pays ") + shares->company,
                           QStringLiteral("يدفع المريض ") + shares->patient + QStringLiteral(" · تدفع الشركة ") + shares->company);
        }
    }
    return parts.join(kDot);
}

// In both states the outcome of the send is not known. The test decides which cards offer "Send
// again" and whether the panel explains that button below them.
bool inDoubt(const std::string& state) { return state == "UNKNOWN" || state == "SENDING"; }

// Draws one sent request. The index only names the widgets, for example cc-request-0 and
// cc-request-0-state, while the buttons keep the request's id, so they still act on the right
// request if the list shifts.
QWidget* requestCard(CallCenterPageState& state, const SentCallCenterRequest& request, std::size_t index) {
    HumanCallCenterController& controller = state.controller;
    const QString key = QStringLiteral("cc-request-") + QString::number(index);
    const bool arabic = L::isArabic();
    auto* card = new CallCenterCard(10);
    card->setObjectName(key);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    const QString name = q(request.customerName());
    column->addWidget(callCenterText((name.isEmpty() ? L::tr(QStringLiteral("Call Center order"), QStringLiteral("طلب مركز الاتصال")) : name) +
                                         kDot + callCenterTime(request.sentAt()),
                                     15, &ToveraColors::text, QFont::DemiBold));
    const CallCenterOrderIntent intent = request.intent();
    QStringList second{callCenterLinesWords(static_cast<int>(request.labels().size())), orderTypeWord(q(intent.orderType()))};
    const std::optional<CallCenterOrderView> view = request.view();
    // The view's intent is preferred once there is one, since the label needs the company's data
    // and gives nothing without it. In that case the insurance is simply not mentioned.
    if (intent.insurance()) {
        if (const std::optional<QString> label = callCenterInsuranceLabel(arabic, view ? view->intent() : intent)) second << *label;
    }
    column->addWidget(callCenterText(second.join(kDot), 13, &ToveraColors::mutedText));

    // Two things are read from the request: this one holds the words and tone to show, while the
    // stored string below picks the button. A new state has to be handled in both places.
    const CallCenterRequestState saved = callCenterRequestState(request, controller.currencyOf(request.branchId()));
    auto* controls = new QWidget;
    auto* flow = new WrapLayout(controls, 8);
    auto* chip = new StatusChip(saved.chip, saved.tone);
    chip->setObjectName(key + QStringLiteral("-state"));
    flow->addWidget(chip);
    const std::string stored = request.state();
    const std::string id = request.id();
    // A waiting request can be checked and one in doubt can be sent again. Other states get no
    // button, just their chip and, where there is one, a note.
    if (stored == "PENDING") {
        flow->addWidget(callCenterTextButton(key + QStringLiteral("-check"), L::tr(QStringLiteral("Check now"), QStringLiteral("تحقق الآن")),
                                             &ToveraColors::brand, !controller.busy(), [&controller, id] {
                                                 // The task handle is dropped at the end of the
                                                 // click; a QCoro task goes on without it. The same
                                                 // holds for the other buttons that start a task.
                                                 QCoro::Task<void> checking = controller.checkRequest(id);
                                             }));
    } else if (inDoubt(stored)) {
        flow->addWidget(callCenterOutlinedButton(key + QStringLiteral("-again"), L::tr(QStringLiteral("Send again"), QStringLiteral("أرسل مرة أخرى")),
                                                 true, !controller.busy(), [&controller, id] {
                                                     QCoro::Task<void> sending = controller.sendAgain(id);
                                                 }));
    }
    // The request step is shared by all the cards, so the id is passed along to tell which card a
    // problem belongs to.
    column->addWidget(state.withProblemUnder(controls, CallCenterStep::request, QMargins(0, 6, 0, 0), id));
    if (saved.note) column->addWidget(noteText(*saved.note, key + QStringLiteral("-note")));
    return card;
}

}  // namespace

// Arabic needs four forms where English needs two. One and two are words without a digit, 3 to 10
// take the plural after the number, and the rest take the singular form, so 11 and also 0 end up
// in the last branch.
QString callCenterLinesWords(int count) {
    const QString n = QString::number(count);
    const QString en = count == 1 ? QStringLiteral("1 line") : n + QStringLiteral(" lines");
    QString ar;
    if (count == 1) {
        ar = QStringLiteral("سطر واحد");
    } else if (count == 2) {
        ar = QStringLiteral("سطران");
    } else if (count >= 3 && count <= 10) {
        ar = n + QStringLiteral(" سطور");
    } else {
        ar = n + QStringLiteral(" سطرًا");
    }
    return L::tr(en, ar);
}

// Turns a stored state into a chip text, an optional note and a tone, in that order. The currency
// matters only for an approved request, whose note contains amounts. The states are compared as
// exact strings, so another spelling falls through to the last return.
CallCenterRequestState callCenterRequestState(const SentCallCenterRequest& request, const std::string& currency) {
    const std::string state = request.state();
    if (state == "PENDING") {
        return {L::tr(QStringLiteral("Waiting for Main"), QStringLiteral("بانتظار المحطة الرئيسية")),
                L::tr(QStringLiteral("Checks every 15 s"), QStringLiteral("يتحقق كل 15 ث")), TvTone::warn};
    }
    if (state == "APPROVED") {
        const std::optional<CallCenterOrderView> view = request.view();
        // An approved request may have no view, or a view without an order. Both lead to an empty
        // summary, which is turned into no note at all, so the card does not get a blank row.
        const QString note = view ? approvalSummary(*view, currency) : QString();
        return {L::tr(QStringLiteral("Approved by Main"), QStringLiteral("اعتمدته المحطة الرئيسية")),
                note.isEmpty() ? std::nullopt : std::optional(note), TvTone::ok};
    }
    if (state == "REJECTED") {
        return {L::tr(QStringLiteral("Not approved: not enough stock"), QStringLiteral("غير معتمد: المخزون غير كافٍ")),
                L::tr(QStringLiteral("Not approved: not enough stock at the branch"), QStringLiteral("لم تتم الموافقة: المخزون غير كافٍ في الفرع")),
                TvTone::error};
    }
    if (state == "REFUSED") {
        // When the refusal names a batch to sell first, the note says so; otherwise it falls back
        // to a general sentence.
        const std::optional<SellFirstBatch> sellFirst = request.sellFirst();
        return {L::tr(QStringLiteral("Refused"), QStringLiteral("مرفوض")),
                sellFirst ? sellFirstText(*sellFirst)
                          : L::tr(QStringLiteral("The server refused this request"), QStringLiteral("رفض الخادم هذا الطلب")),
                TvTone::error};
    }
    // Reached by SENDING and UNKNOWN, and by a state not listed above. The tone is neutral because
    // a missing answer is neither a success nor a failure.
    return {L::tr(QStringLiteral("No answer received"), QStringLiteral("لم يصل رد")), std::nullopt, TvTone::neutral};
}

// The widgets are collected in the order they appear and handed to the panel at the end. Parts
// that do not apply, such as the summary, the warnings or the total, are not added, so no empty
// space is left for them.
QWidget* callCenterOrderPanel(CallCenterPageState& state) {
    HumanCallCenterController& controller = state.controller;
    std::vector<QWidget*> children;
    const QString line = summary(controller);
    if (!line.isEmpty()) children.push_back(callCenterText(line, 14, &ToveraColors::mutedText, QFont::Normal, QStringLiteral("cc-order-summary")));
    if (!controller.warnings().empty()) {
        auto* banner = new InteractionBanner(controller.warnings(), false, state.phone);
        banner->setObjectName(QStringLiteral("cc-warnings"));
        children.push_back(banner);
    }
    if (controller.lines().empty()) {
        children.push_back(noteText(L::tr(QStringLiteral("No medicines added yet."), QStringLiteral("لم تُضف أدوية بعد.")),
                                    QStringLiteral("cc-no-lines")));
    }
    for (std::size_t index = 0; index < controller.lines().size(); ++index) children.push_back(lineRow(controller, index));
    // An empty cart shows the "No medicines added yet" note in place of a total, and a fee by
    // itself is not shown either.
    if (!controller.lines().empty()) addTotal(controller, children);
    children.push_back(thinDivider());
    auto* send = new TvButton(tvButton(TvButtonKind::primary, true),
                              L::tr(QStringLiteral("Send order to Main"), QStringLiteral("إرسال الطلب للمحطة الرئيسية")));
    send->setObjectName(QStringLiteral("cc-send"));
    // Read once, while building. The button follows a later change only through a new panel, and
    // so does the list of needs below, which tests the same condition.
    send->setEnabled(controller.canSend());
    QObject::connect(send, &QPushButton::clicked, send, [&controller] { QCoro::Task<void> sending = controller.send(); });
    children.push_back(state.withProblemUnder(send, CallCenterStep::send));
    // A send in doubt is told by its request card and the "Send again" note, not by what the form lacks.
    if (!controller.canSend() && !controller.lines().empty() && !controller.sendInDoubt()) {
        children.push_back(noteText(
            L::tr(QStringLiteral("To send: choose a customer and the order type, fill in the insurance if chosen, check stock "
                                 "now, and make sure Main is taking orders."),
                  QStringLiteral("للإرسال: اختر عميلاً ونوع الطلب، وأكمل بيانات التأمين إن اخترته، وافحص المخزون، وتأكد أن "
                                 "المحطة الرئيسية تستقبل الطلبات.")),
            QStringLiteral("cc-send-needs")));
    }
    children.push_back(noteText(L::tr(QStringLiteral("Nothing is reserved. The request is saved on this computer before it is sent."),
                                      QStringLiteral("لا شيء محجوز. يُحفظ الطلب على هذا الجهاز قبل إرساله."))));
    children.push_back(thinDivider());
    children.push_back(subheading(L::tr(QStringLiteral("Requests sent from this computer"), QStringLiteral("الطلبات المرسلة من هذا الجهاز"))));
    const std::vector<SentCallCenterRequest>& requests = controller.requests();
    if (requests.empty()) {
        children.push_back(noteText(L::tr(QStringLiteral("None yet."), QStringLiteral("لا يوجد بعد.")), QStringLiteral("cc-requests-none")));
    }
    // Collected while the cards are drawn, so the explanation of "Send again" appears once under
    // the whole list and not on each card.
    bool anyInDoubt = false;
    for (std::size_t index = 0; index < requests.size(); ++index) {
        children.push_back(requestCard(state, requests[index], index));
        anyInDoubt = anyInDoubt || inDoubt(requests[index].state());
    }
    if (anyInDoubt) {
        children.push_back(noteText(L::tr(QStringLiteral("\"Send again\" sends the very same request, never a new one."),
                                          QStringLiteral("\"أرسل مرة أخرى\" يرسل الطلب نفسه تمامًا، وليس طلبًا جديدًا أبدًا.")),
                                    QStringLiteral("cc-same-request")));
    }
    auto* panel = new UserPanel(UserPanelSetup{.title = L::tr(QStringLiteral("Order"), QStringLiteral("الطلب")), .children = children});
    panel->setObjectName(QStringLiteral("cc-order-panel"));
    return panel;
}

}  // namespace tovera
