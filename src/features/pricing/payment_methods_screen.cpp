/*
 * Draws the payment methods page from the controller's state and turns presses into controller
 * calls. PageBody asks content() for a slot, and render() fills that slot with a whole new page
 * each time the controller emits `changed`, so what is shown follows the getters alone. The page
 * is put together from notices(), methodList() and actions(). edit() and remove() are coroutines
 * that ask in a dialog first and go to the controller only with a confirmed answer; the outcome
 * comes back through `changed`, not through their return. A new look goes through rebuild(), which
 * replaces the body itself.
 */
#include "features/pricing/payment_methods_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/pricing/payment_method_dialog.h"
#include "features/pricing/payment_methods_controller.h"
#include "protocol/core/members.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/widget_stacks.h"

#include <QCoro/QCoroSignal>

namespace tovera {

namespace {

using L = ToveraLanguage;

// Handed to PageBody as wideWidth; the `wide` flag that comes back chooses between the table and
// the cards.
constexpr int kTableFrom = 640;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString nameOf(const Json& method) { return q(textMemberOrEmpty(method, "name")); }
QString idOf(const Json& method) { return q(textMemberOrEmpty(method, "id")); }
bool active(const Json& method) { return memberIs(method, "status", "ACTIVE"); }

// A slot cannot co_await, so the Task is dropped here and the QCoro coroutine goes on to its end
// by itself. Nothing is lost for the page: the controller keeps a failed operation in problem()
// and redraws.
void run(QCoro::Task<void> task) { Q_UNUSED(task); }

StatusChip* statusChip(const Json& method) {
    return active(method) ? new StatusChip(L::tr(QStringLiteral("In use"), QStringLiteral("مفعّلة")), TvTone::ok)
                          : new StatusChip(L::tr(QStringLiteral("Stopped"), QStringLiteral("موقوفة")), TvTone::neutral);
}

NoticeBanner* notice(TvTone tone, const QString& headline, const QString& line, const QString& key) {
    auto* banner = new NoticeBanner(tone, headline, line);
    banner->setObjectName(key);
    return banner;
}

}  // namespace

// The controller is held by reference and has to outlive the screen. Both callbacks only answer
// later changes, so the first body is made by calling rebuild() directly.
PaymentMethodsScreen::PaymentMethodsScreen(PaymentMethodsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("payment-methods-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &PaymentMethodsController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
}

void PaymentMethodsScreen::rebuild() {
    // Deleting the old body also takes it out of layout_, so the new one is not added beside it.
    // The title and subtitle are put into words once per body; render() leaves them alone and
    // renews only what is in the slot.
    delete body_;
    body_ = new PageBody(PageBodySetup{
        .title = L::tr(QStringLiteral("Payment methods"), QStringLiteral("طرق الدفع")),
        .subtitle = L::tr(QStringLiteral("The ways customers pay. Main, Secondary and Payment terminals offer the ones in "
                                         "use at payment; one order can be split across several."),
                          QStringLiteral("طرق دفع العملاء. تعرض المحطة الرئيسية والمحطات الفرعية ومحطة الدفع المفعّل منها "
                                         "عند الدفع، ويمكن تقسيم الطلب على أكثر من طريقة.")),
        .titleKey = QStringLiteral("payment-methods-title"),
        .wideWidth = kTableFrom,
        .content = [this](PageContentSize size) { return content(size.wide); },
    });
    layout_->addWidget(body_);
}

// render() reads both wide_ and holder_, so both are set before it is called. Without this first
// call the slot would stay empty until the next `changed`.
QWidget* PaymentMethodsScreen::content(bool wide) {
    wide_ = wide;
    holder_ = new HeldSlot;
    render();
    return holder_;
}

// Up to three banners, in this order: the problem, one note about the built-in methods, and the
// saved line. The problem and the saved line do not appear together, since run() clears both at
// its start and sets saved_ only when nothing failed.
QWidget* PaymentMethodsScreen::notices() {
    std::vector<QWidget*> parts;
    if (const std::exception_ptr& problem = controller_.problem()) {
        const QString text = paymentMethodProblem(problem);
        NoticeBanner* banner = notice(
            TvTone::error, text,
            accountingNotSetUp(problem)
                ? L::tr(QStringLiteral("Bank accounts are added in Accounting once it is set up; until then choose Cash "
                                       "or leave it not set."),
                        QStringLiteral("تُضاف الحسابات البنكية في الحسابات بعد إعدادها؛ حتى ذلك الحين اختر نقدي أو اتركها "
                                       "غير محددة."))
                : QString(),
            QStringLiteral("payment-methods-problem"));
        announceAlert(banner, text);
        parts.push_back(banner);
    }
    // Takes the place of the general built-in note. With a built-in INSURANCE row named "Insurance
    // 2", the headline speaks of the pharmacy's own Insurance and the line below gives "Insurance
    // 2" as the built-in one. If both built-in methods have other names, only the first in the
    // list is told of.
    if (const Json* renamed = controller_.renamed()) {
        const QString name = nameOf(*renamed);
        const bool insurance = memberIs(*renamed, "system_key", "INSURANCE");
        parts.push_back(notice(
            TvTone::info,
            insurance ? L::tr(QStringLiteral("Your pharmacy already had a method named Insurance"),
                              QStringLiteral("لدى صيدليتك طريقة باسم التأمين من قبل"))
                      : L::tr(QStringLiteral("Your pharmacy already had a method named On account"),
                              QStringLiteral("لدى صيدليتك طريقة باسم على الحساب من قبل")),
            insurance ? L::tr(QStringLiteral("It keeps its name. The built-in method that puts a sale on the company's "
                                             "claim is named ") + name + QStringLiteral("."),
                              QStringLiteral("تبقى باسمها. والطريقة المدمجة التي تضع البيع على مطالبة الشركة اسمها ") +
                                  name + QStringLiteral("."))
                      : L::tr(QStringLiteral("It keeps its name. The built-in method that puts a sale on the customer's "
                                             "account is named ") + name + QStringLiteral("."),
                              QStringLiteral("تبقى باسمها. والطريقة المدمجة التي تضع البيع على حساب العميل اسمها ") +
                                  name + QStringLiteral(".")),
            QStringLiteral("payment-methods-clash")));
    } else if (controller_.anyBuiltIn()) {
        parts.push_back(notice(
            TvTone::info, L::tr(QStringLiteral("On account and Insurance are built in"), QStringLiteral("على الحساب والتأمين مدمجتان")),
            L::tr(QStringLiteral("Main and the Payment terminal offer them at payment. Stop one to hide it there; the "
                                 "customer or the company pays later in Credit and insurance."),
                  QStringLiteral("تعرضهما المحطة الرئيسية ومحطة الدفع عند الدفع. أوقف إحداهما لإخفائها هناك؛ يسدد العميل أو "
                                 "الشركة لاحقًا في الآجل والتأمين.")),
            QStringLiteral("payment-methods-built-in")));
    }
    if (controller_.saved()) {
        parts.push_back(notice(TvTone::ok,
                               L::tr(QStringLiteral("Saved. Main and the terminals follow it within a few minutes."),
                                     QStringLiteral("تم الحفظ. تتبعها المحطة الرئيسية والمحطات خلال دقائق.")),
                               QString(), QStringLiteral("payment-methods-saved")));
    }
    return column(parts, 12);
}

// The buttons depend on the row: a built-in method gets one (stop or use again), a method that
// paid orders gets two with Edit, and an unused one gets three with Remove. The height comes from
// the caller, 40 in the table and 36 on a card.
std::vector<QWidget*> PaymentMethodsScreen::actions(const Json& method, int height) {
    const bool busy = controller_.busy();
    const QString id = idOf(method);
    std::vector<QWidget*> buttons;
    const auto button = [&](const QString& label, const QString& key, std::function<void()> onPressed) {
        auto* made = new TvButton(tvButton(TvButtonKind::secondary), label);
        made->setObjectName(key);
        made->setFixedHeight(height);
        // A narrow card squeezes its row of actions; a label is never cut.
        made->setMinimumWidth(made->sizeHint().width());
        // No code turns the buttons on again; the page drawn when the operation ends brings new
        // ones. A press that still got through would be dropped by run().
        made->setEnabled(!busy);
        connect(made, &QPushButton::clicked, this, std::move(onPressed));
        buttons.push_back(made);
    };
    const bool builtIn = builtInMethod(method);
    if (!builtIn) {
        // The lambda keeps its own copy of the row, because the list it was read from is replaced
        // after an operation.
        button(L::tr(QStringLiteral("Edit"), QStringLiteral("تعديل")), QStringLiteral("payment-method-edit-") + id,
               [this, method] { run(edit(method)); });
    }
    button(active(method) ? L::tr(QStringLiteral("Stop using"), QStringLiteral("إيقاف"))
                          : L::tr(QStringLiteral("Use again"), QStringLiteral("تفعيل")),
           QStringLiteral("payment-method-toggle-") + id, [this, method] { run(controller_.toggle(method)); });
    // A row without `used` counts as unused and gets the button. If the service then refuses,
    // paymentMethodProblem() has a sentence for PAYMENT_METHOD_IN_USE.
    if (!builtIn && !memberIsTrue(method, "used")) {
        button(L::tr(QStringLiteral("Remove"), QStringLiteral("إزالة")), QStringLiteral("payment-method-remove-") + id,
               [this, method] { run(remove(method)); });
    }
    return buttons;
}

QWidget* PaymentMethodsScreen::methodList() {
    const std::optional<std::vector<Json>>& methods = controller_.methods();
    // Before the first list there is nothing to say about the methods, so the place stays blank
    // rather than showing a table with no rows. If that first read fails, the banner from
    // notices() tells why.
    if (!methods) return new QWidget;
    if (wide_) {
        std::vector<TvTableRow> rows;
        for (const Json& method : *methods) {
            auto* actionRow = row(actions(method, 40), 8, Qt::AlignVCenter);
            // The stretch in front of the buttons pushes them to the end of their cell; the one
            // behind the chip below keeps the chip at its own width at the start.
            auto* end = new QWidget;
            auto* endLayout = new QHBoxLayout(end);
            endLayout->setContentsMargins(0, 0, 0, 0);
            endLayout->addStretch(1);
            endLayout->addWidget(actionRow);
            auto* chip = new QWidget;
            auto* chipLayout = new QHBoxLayout(chip);
            chipLayout->setContentsMargins(0, 0, 0, 0);
            chipLayout->addWidget(statusChip(method));
            chipLayout->addStretch(1);
            // The cells stand in the order of the column heads below, so a column added or moved
            // there has to change here too. An arrival that is not set shows as a dash.
            rows.push_back({.key = QStringLiteral("payment-method-") + idOf(method),
                            .cells = {isolatedText(nameOf(method), {.size = 14, .weight = QFont::DemiBold}, 2),
                                      new TextView(methodKind(method), {.size = 14}),
                                      isolatedText(methodArrives(method).value_or(QStringLiteral("—")), {.size = 14}, 2),
                                      chip, end}});
        }
        return new TvTable({{L::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), 220},
                            {L::tr(QStringLiteral("Type"), QStringLiteral("النوع")), 190},
                            {L::tr(QStringLiteral("Money arrives in"), QStringLiteral("تصل الأموال إلى")), 190},
                            {L::tr(QStringLiteral("In use"), QStringLiteral("مفعّلة")), 120},
                            {L::tr(QStringLiteral("Actions"), QStringLiteral("الإجراءات")), 300, true}},
                           std::move(rows), 64);
    }
    // Holds the cards and the dividers between them: three methods give 3 + 2 = 5 widgets. That is
    // why "not empty" is the test for a card that needs a divider before it.
    std::vector<QWidget*> cards;
    for (const Json& method : *methods) {
        auto* top = new QWidget;
        auto* topLayout = new QHBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        topLayout->addWidget(isolatedText(nameOf(method), {.size = 15, .weight = QFont::DemiBold}, 2), 1);
        topLayout->addWidget(noteText(methodArrivesLine(method)));
        const QString state = active(method) ? L::tr(QStringLiteral("In use"), QStringLiteral("مفعّلة"))
                                             : L::tr(QStringLiteral("Stopped"), QStringLiteral("موقوفة"));
        // Cards of a panel are parted by lines; a panel inside a panel would cast a second shadow.
        if (!cards.empty()) cards.push_back(thinDivider(4));
        // A card has no column heads, so the type and the state share one line, such as "Immediate
        // disbursement · In use", and the arrival is a whole phrase from methodArrivesLine().
        QWidget* card = column({top, noteText(methodKind(method) + QStringLiteral(" · ") + state),
                                row(actions(method, 36), 8, Qt::AlignVCenter)},
                               8);
        card->setObjectName(QStringLiteral("payment-method-") + idOf(method));
        cards.push_back(card);
    }
    return column(cards, 12);
}

// Builds everything anew instead of updating widgets in place. An operation draws the page twice:
// first busy, with the buttons off and the old banners gone, then with the new list or the
// problem.
void PaymentMethodsScreen::render() {
    // `changed` may come before PageBody has asked for its content; content() draws the page
    // itself once there is a slot.
    if (!holder_) return;
    auto* page = column({}, 20);
    QLayout* layout = page->layout();
    auto* add = new TvButton(tvButton(TvButtonKind::primary), L::tr(QStringLiteral("Add payment method"), QStringLiteral("إضافة طريقة دفع")));
    add->setObjectName(QStringLiteral("payment-method-add"));
    add->setLeading(new IconGlyph(QStringLiteral("add"), 22, &ToveraColors::onBrand, IconGlyph::Form::rounded));
    add->setEnabled(!controller_.busy());
    // No method means adding: edit() then opens the dialog empty and calls the controller's add.
    connect(add, &QPushButton::clicked, this, [this] { run(edit(std::nullopt)); });
    if (wide_) {
        auto* line = new QWidget;
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->addStretch(1);
        lineLayout->addWidget(add);
        layout->addWidget(line);
    } else {
        layout->addWidget(add);
    }
    // Under the button, so what its dialog ends with leaves it where it was pressed.
    layout->addWidget(notices());
    // The sentence about On account and Insurance appears only when the list holds one of them, so
    // before the first list the short text is shown.
    const QString subtitle =
        controller_.anyBuiltIn()
            ? L::tr(QStringLiteral("Every branch uses the same list. A method that paid orders can be stopped, not "
                                   "removed. On account and Insurance are built in: they can be stopped, not removed or "
                                   "edited, and have no settlement fields."),
                    QStringLiteral("تستخدم كل الفروع القائمة نفسها. الطريقة التي دُفعت بها طلبات تُوقف ولا تُزال. على "
                                   "الحساب والتأمين مدمجتان: يمكن إيقافهما، لا حذفهما أو تعديلهما، ولا توجد لهما حقول "
                                   "تسوية."))
            : L::tr(QStringLiteral("Every branch uses the same list. A method that paid orders can be stopped, not removed."),
                    QStringLiteral("تستخدم كل الفروع القائمة نفسها. الطريقة التي دُفعت بها طلبات تُوقف ولا تُزال."));
    auto* progress = new QWidget;
    progress->setFixedHeight(4);
    auto* bar = new BusyBar(progress, controller_.busy());
    bar->setBarKey(QStringLiteral("payment-methods-busy"));
    bar->setVisible(controller_.busy());
    auto* panel = new ToveraPanel(column(
        {new PanelHeading(L::tr(QStringLiteral("Payment methods of the pharmacy"), QStringLiteral("طرق دفع الصيدلية")), subtitle),
         bar, methodList()},
        14));
    panel->setObjectName(QStringLiteral("payment-methods-panel"));
    layout->addWidget(panel);
    // The cast relies on column() laying its widget out with a QVBoxLayout. The stretch takes the
    // spare height, so the parts stay together at the top.
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
    // The press that changed the page may come from inside the part it replaces.
    holder_->hold(page);
}

// Serves both adding (no method) and editing. The method is taken by value, since the coroutine
// goes on after the press that started it has returned. The screen may be gone after each await,
// so `self` is checked before a member is used.
QCoro::Task<void> PaymentMethodsScreen::edit(std::optional<Json> method) {
    QPointer<PaymentMethodsScreen> self(this);
    // The dialog is given the bank accounts when it opens, so a press during their read has to
    // wait. The flag is tested first because banksSettled is emitted when the read ends: awaiting
    // it after that would wait for a signal that has already passed. dispose() emits it too, which
    // ends the wait when the page goes away.
    if (controller_.banksLoading()) {
        // Lives only in this block, so the spinner object is destroyed before the dialog is
        // opened.
        const SpinnerRoute spinner(this);
        co_await qCoro(&controller_, &PaymentMethodsController::banksSettled);
    }
    if (!self) co_return;
    const bool adding = !method;
    const std::optional<Json> edited = method;
    QCoro::Task<std::optional<MethodForm>> asking = askPaymentMethod(this, method, controller_.banks());
    const std::optional<MethodForm> form = co_await std::move(asking);
    // No form means the dialog was left without confirming, and nothing is sent.
    if (!self || !form) co_return;
    // `edited` is read only when `adding` is false, and then it holds a value. No check follows
    // the last await, because nothing of the screen is used after it.
    QCoro::Task<void> saving = adding ? controller_.add(*form) : controller_.edit(*edited, *form);
    co_await std::move(saving);
}

QCoro::Task<void> PaymentMethodsScreen::remove(Json method) {
    QPointer<PaymentMethodsScreen> self(this);
    const QString name = nameOf(method);
    // The message can say that the method never paid an order because actions() makes the Remove
    // button only for rows whose `used` is not true.
    QCoro::Task<bool> asking = showTvConfirm(
        this, TvConfirm{.title = L::tr(QStringLiteral("Remove payment method?"), QStringLiteral("إزالة طريقة الدفع؟")),
                        .message = L::tr(QStringLiteral("\"") + name + QStringLiteral("\" is removed. It never paid an order."),
                                         QStringLiteral("ستُزال \"") + name + QStringLiteral("\". لم تُدفع بها أي طلبات.")),
                        .confirmLabel = L::tr(QStringLiteral("Remove"), QStringLiteral("إزالة")),
                        .confirmKey = QStringLiteral("payment-method-remove-confirm"),
                        .confirmStyle = tvButton(TvButtonKind::delete_)});
    const bool confirmed = co_await std::move(asking);
    // A declined question ends here, before the controller is called, so the list and its banners
    // stay as they are.
    if (!self || !confirmed) co_return;
    QCoro::Task<void> removing = controller_.remove(method);
    co_await std::move(removing);
}

}  // namespace tovera
