/*
 * Records a payment that a customer makes against the balance they owe, in a dialog that turns
 * from form to receipt. showAccountPaymentDialog() opens an AccountPaymentForm, which draws its
 * fields at once and adds the places and methods after loadChoices() has asked for them. Changes
 * that bear on validity go through refresh(), which enables saving when problem() finds nothing
 * wrong; save() then sends body(). An answer leads to showReceipt(), while an unconfirmed failure
 * leads to disarm(), after which closing reports the payment as unconfirmed. Either way the
 * opener's onSaved runs once the dialog is closed. recordOnce() separately keeps one recording
 * from starting while another runs.
 */
#include "features/credit/account_payment_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_words.h"
#include "features/credit/insurance_parts.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString oldestFirst() {
    return L::tr(QStringLiteral("Settles the oldest unpaid sales first."),
                 QStringLiteral("يسدد أقدم المبيعات غير المدفوعة أولًا."));
}

// Used both by the submit button and by its failure text, so the two name the same list.
QString listWords() {
    return L::tr(QStringLiteral("the payments received list"), QStringLiteral("قائمة المدفوعات المستلمة"));
}

// Money is compared and subtracted as big integers, so no floating-point rounding can blur whether
// a payment exceeds the balance.
BigInteger unitsOf(const Json& object, const char* key) { return accounting::units(creditText(object, key)); }

QString balanceText(const Json& customer) { return bucketLine({creditText(customer, "balance")}); }

// The gap of 12 above the field belongs to the holder, so hiding the holder takes the gap away
// too. refresh() relies on this for the bank name and branch fields.
QWidget* spaced(QWidget* field) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(field);
    return holder;
}

}  // namespace

// A customer given by the opener goes first and is kept whatever the balance, so chosenCustomer()
// meets that row before the others. Rows from the list stay only with a balance above 0: of
// balances 120, 0 and -5, just the first is offered.
std::vector<Json> payingCustomers(const std::optional<Json>& customer, const std::vector<Json>& customers) {
    std::vector<Json> paying;
    if (customer) paying.push_back(*customer);
    for (const Json& row : customers) {
        if (unitsOf(row, "balance") > 0) paying.push_back(row);
    }
    return paying;
}

// A method must be active to be offered, and the on-account and insurance methods are left out
// even when active.
std::vector<Json> offeredMethods(const std::vector<Json>& methods) {
    std::vector<Json> offered;
    for (const Json& method : methods) {
        const QString key = creditText(method, "system_key");
        if (creditText(method, "status") == u"ACTIVE" && key != u"ON_ACCOUNT" && key != u"INSURANCE") {
            offered.push_back(method);
        }
    }
    return offered;
}

AccountPaymentForm::AccountPaymentForm(const CreditScope& scope, bool fullScreen, std::vector<Json> customers,
                                       std::optional<Json> customer, Close close, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      fullScreen_(fullScreen),
      customers_(payingCustomers(customer, customers)),
      customer_(std::move(customer)),
      close_(std::move(close)),
      receivedOn_(cairoToday()),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Must be set before buildForm(), which hands it to the customer picker as its starting value
    // and calls refresh(), which looks the customer up by it.
    if (customer_) customerId_ = creditText(*customer_, "customerId");
    buildForm();
    // Started after buildForm() because it ends in refresh(), which needs the fields to exist. The
    // task is dropped on purpose: the coroutine runs on by itself and logs its own failures.
    static_cast<void>(loadChoices());
}

// The pointer is into customers_, so it holds only while that vector is left alone. It is null
// until a customer is picked, which refresh() and problem() both test for.
const Json* AccountPaymentForm::chosenCustomer() const {
    if (!customerId_) return nullptr;
    for (const Json& row : customers_) {
        if (creditText(row, "customerId") == *customerId_) return &row;
    }
    return nullptr;
}

// A typed bank needs a branch, and so does a money account that names none of its own. Cash never
// does, because its key already carries the branch id. Without a chosen place, or before the
// places have loaded, the answer is no.
bool AccountPaymentForm::needsBranch() const {
    if (!into_) return false;
    if (*into_ == u"bank") return true;
    if (!into_->startsWith(u"acct:") || !places_) return false;
    // Both "acct:" and "cash:" are five characters long, so mid(5) leaves the bare id: "acct:a7"
    // gives "a7". A prefix of another length would need this and body() changed together.
    const QString id = into_->mid(5);
    for (const Json& account : creditList(*places_, "moneyAccounts")) {
        if (creditText(account, "id") == id) return !creditGiven(account, "branchId");
    }
    return false;
}

// Gives the first obstacle to saving, in the order of the fields, or nothing when the form can be
// sent. The order matters: the amount is compared with the balance only after a customer is known
// and the amount has passed as valid.
std::optional<QString> AccountPaymentForm::problem() const {
    const Json* customer = chosenCustomer();
    if (!customer) return L::tr(QStringLiteral("Pick the customer."), QStringLiteral("اختر العميل."));
    const QString amount = trimmedText(amount_->text());
    if (!accounting::validAmount(amount)) {
        return L::tr(QStringLiteral("Enter an amount above 0, with up to 2 decimals."),
                     QStringLiteral("أدخل مبلغًا أكبر من 0 بحد أقصى منزلتين عشريتين."));
    }
    // Paying the exact balance is allowed: with 250.00 owed, 250.00 passes and 250.01 is refused.
    if (accounting::units(amount) > unitsOf(*customer, "balance")) {
        return L::tr(QStringLiteral("More than the balance %1: a customer pays what they owe, not ahead."),
                     QStringLiteral("أكثر من الرصيد %1: يسدد العميل ما عليه فقط، لا مقدمًا."))
            .arg(balanceText(*customer));
    }
    if (!into_) return L::tr(QStringLiteral("Pick where the money went."), QStringLiteral("اختر أين دخلت الأموال."));
    if (*into_ == u"bank" && trimmedText(bankName_->text()).isEmpty()) {
        return L::tr(QStringLiteral("Type the bank name."), QStringLiteral("اكتب اسم البنك."));
    }
    if (needsBranch() && !branchId_) {
        return L::tr(QStringLiteral("Pick the branch this payment belongs to."),
                     QStringLiteral("اختر الفرع الذي يتبعه هذا السداد."));
    }
    return std::nullopt;
}

// Meant to be called once problem() finds nothing, so the customer and the place are known and the
// empty fallbacks go unused. Optional members are left out rather than sent empty.
Json AccountPaymentForm::body() const {
    Json body = Json::object();
    body["customerId"] = customerId_.value_or(QString()).toStdString();
    body["amount"] = trimmedText(amount_->text()).toStdString();
    body["receivedOn"] = receivedOn_.toStdString();
    const QString into = into_.value_or(QString());
    // The prefix of the chosen key decides which member names the place: "acct:a7" sends
    // moneyAccountId "a7", "cash:b2" sends branchId "b2", and "bank" sends the typed bank name.
    if (into.startsWith(u"acct:")) body["moneyAccountId"] = into.mid(5).toStdString();
    else if (into.startsWith(u"cash:")) body["branchId"] = into.mid(5).toStdString();
    else if (into == u"bank") body["bankName"] = trimmedText(bankName_->text()).toStdString();
    // Asks needsBranch() again because branchId_ keeps its value while its field is hidden. A
    // branch picked for a bank must not replace the one of a cash place chosen afterwards.
    if (needsBranch() && branchId_) body["branchId"] = branchId_->toStdString();
    if (methodId_) body["paymentMethodId"] = methodId_->toStdString();
    const QString note = trimmedText(note_->text());
    if (!note.isEmpty()) body["note"] = note.toStdString();
    return body;
}

QCoro::Task<void> AccountPaymentForm::loadChoices() {
    // The form can be closed while a request is under way, so after each wait it is reached only
    // through this pointer. The copied api pointer keeps the service object alive for the same
    // time.
    QPointer<AccountPaymentForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    // Both requests start here, before the first wait, so they run side by side. Each is awaited
    // in its own try block, so a failure of one still lets the other fill its picker.
    QCoro::Task<Json> placesAsked = api->moneyPlaces();
    QCoro::Task<std::vector<Json>> methodsAsked = api->paymentMethods();
    try {
        Json places = co_await std::move(placesAsked);
        if (self) self->places_ = std::move(places);
    } catch (const std::exception& error) {
        logFailure("account_payment_dialog", error);
    }
    try {
        std::vector<Json> methods = co_await std::move(methodsAsked);
        if (self) self->methods_ = offeredMethods(methods);
    } catch (const std::exception& error) {
        logFailure("account_payment_dialog", error);
    }
    // Nothing may be redrawn when the form is gone, when it is disarmed and must stay locked, or
    // when showReceipt() has cleared amount_, which refresh() reads without a test.
    if (!self || self->disarmed_ || !self->amount_) co_return;
    self->refresh();
}

// Fields that stay usable only until saving are added to locked_, which save() and disarm() switch
// off as a group; a new input belongs there too. The place and method pickers depend on loaded
// data, so only their empty slots are made here.
void AccountPaymentForm::buildForm() {
    std::vector<QWidget*> body;
    const bool fixed = customer_.has_value();
    // With a customer given by the opener the name is plain text, and there is no picker to change
    // it.
    if (fixed) {
        body.push_back(new TextView(creditText(*customer_, "name"), {.size = 15, .weight = QFont::DemiBold}));
    } else {
        PickField<QString>::Choices choices;
        for (const Json& row : customers_) choices.emplace_back(creditText(row, "customerId"), creditText(row, "name"));
        auto* pick = new PickField<QString>(customerId_, std::move(choices), [this](const QString& id) {
            customerId_ = id;
            refresh();
        }, QStringLiteral("account-payment-customer"));
        locked_.push_back(pick);
        body.push_back(labeledField(L::tr(QStringLiteral("Customer"), QStringLiteral("العميل")), pick));
    }
    balanceNow_ = mutedLine({});
    body.push_back(balanceNow_);
    amount_ = creditField(QStringLiteral("account-payment-amount"), 0);
    amountInput(amount_);
    connect(amount_, &QLineEdit::textChanged, this, [this] { refresh(); });
    locked_.push_back(amount_);
    body.push_back(spaced(labeledField(amountLabel(scope_, QStringLiteral("Amount"), QStringLiteral("المبلغ")), amount_)));
    body.push_back(heldSlot(balanceAfterHolder_));
    date_ = new TvButton(actionStyle(TvButtonKind::secondary, 48), creditDay(receivedOn_));
    date_->setObjectName(QStringLiteral("account-payment-date"));
    connect(date_, &QPushButton::clicked, this, [this] {
        const QDate today = cairoTodayDate();
        const QDate chosen = QDate::fromString(receivedOn_, Qt::ISODate);
        // The range runs from 1 January two years before the current Cairo year up to today, so a
        // future day cannot be picked. The choice is kept as ISO text, which body() sends
        // unchanged, while the button shows its display form. No refresh() follows, as problem()
        // does not look at the date.
        pickDate(this, QDate(today.year() - 2, 1, 1), today, chosen.isValid() ? chosen : today, [this](QDate day) {
            receivedOn_ = day.toString(Qt::ISODate);
            date_->setText(creditDay(receivedOn_));
        });
    });
    locked_.push_back(date_);
    body.push_back(spaced(labeledField(L::tr(QStringLiteral("Received on"), QStringLiteral("تاريخ الاستلام")), date_)));
    body.push_back(heldSlot(intoHolder_));
    bankName_ = creditField(QStringLiteral("account-payment-bank-name"), 200);
    connect(bankName_, &QLineEdit::textChanged, this, [this] { refresh(); });
    locked_.push_back(bankName_);
    bankField_ = spaced(labeledField(L::tr(QStringLiteral("Bank name"), QStringLiteral("اسم البنك")), bankName_));
    body.push_back(bankField_);
    PickField<QString>::Choices branches;
    for (const auto& [id, name] : scope_.branches) branches.emplace_back(id, name);
    auto* branch = new PickField<QString>(std::nullopt, std::move(branches), [this](const QString& id) {
        branchId_ = id;
        refresh();
    }, QStringLiteral("account-payment-branch"));
    locked_.push_back(branch);
    branchField_ = spaced(labeledField(L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), branch));
    body.push_back(branchField_);
    body.push_back(heldSlot(methodHolder_));
    note_ = creditField(QStringLiteral("account-payment-note"), 500);
    locked_.push_back(note_);
    body.push_back(spaced(labeledField(L::tr(QStringLiteral("Note (optional)"), QStringLiteral("ملاحظة (اختياري)")), note_)));
    body.push_back(mutedLine(oldestFirst()));
    problemLine_ = new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    problemLine_->setObjectName(QStringLiteral("account-payment-problem"));
    body.push_back(problemLine_);
    // The close callback reads disarmed_ when it is pressed, not when the frame is built. It
    // therefore reports nothing for an abandoned form and unconfirmed after disarm().
    frame_ = creditDialogFrame(
        {.showCancel = true,
         .title = L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")),
         .body = body,
         .action = [this](bool fullScreen) -> QWidget* {
             submit_ = new SubmitButton({.label = L::tr(QStringLiteral("Save payment"), QStringLiteral("حفظ السداد")),
                                         .action = [this] { return save(); },
                                         .list = listWords(),
                                         .onUnconfirmed = [this] { disarm(); },
                                         .stretch = fullScreen,
                                         .failureText = [](const AccountingFailure& failure) -> std::optional<QString> {
                                             return creditFailureText(failure, listWords());
                                         },
                                         .key = QStringLiteral("account-payment-save")});
             return submit_;
         },
         .width = 560},
        fullScreen_, [this] { close_(disarmed_ ? std::optional(AccountPaymentResult::unconfirmed) : std::nullopt); });
    // The frame makes this button itself, so it is fetched by object name. save() uses the pointer
    // without a test, so the name here must match the frame's.
    cancel_ = frame_->findChild<QAbstractButton*>(QStringLiteral("credit-dialog-cancel"));
    layout_->addWidget(frame_);
    // Comes last because it reads the fields and slots made above; it also hides the bank and
    // branch fields until a place calls for them.
    refresh();
}

// Brings the form in line with its current values and may be called any number of times. The
// balance line is rebuilt on each call, whereas the place and method pickers are built once and
// then left alone, so a choice already made survives.
void AccountPaymentForm::refresh() {
    const Json* customer = chosenCustomer();
    balanceNow_->setVisible(customer != nullptr);
    if (customer) {
        balanceNow_->setText(L::tr(QStringLiteral("Balance now %1"), QStringLiteral("الرصيد الآن %1"))
                                 .arg(creditMoney(scope_, *customer, "balance")));
    }
    const QString amount = trimmedText(amount_->text());
    const BigInteger units = accounting::units(amount);
    const QString balance = customer ? creditText(*customer, "balance") : QString();
    const BigInteger owed = customer ? unitsOf(*customer, "balance") : BigInteger(0);
    const auto balanceAfter = [&](const QString& paid, const BigInteger& left) {
        return amountLine(L::tr(QStringLiteral("Balance after = %1 − %2"), QStringLiteral("الرصيد بعد = %1 − %2"))
                              .arg(bucketLine({balance}), bucketLine({paid})),
                          creditMoney(scope_, QString::fromStdString(moneyText(left))), true, std::nullopt,
                          QStringLiteral("account-payment-balance-after"));
    };
    QWidget* after = nullptr;
    // The subtraction is shown only for a valid amount within the balance, so the result is never
    // below zero: 250.00 owed and 100.00 typed leaves 150.00.
    if (customer && accounting::validAmount(amount) && units <= owed) {
        after = balanceAfter(amount, owed - units);
    } else {
        // The line keeps its room while it has nothing to say, so typing never moves the fields under it.
        after = balanceAfter(balance, owed);
        QSizePolicy kept = after->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        after->setSizePolicy(kept);
        after->hide();
    }
    replaceHeld(balanceAfterHolder_, balanceAfter_, after);
    // An empty slot means the picker has not been built yet. If the places failed to load it stays
    // empty, no place can be chosen, and problem() keeps saving disabled.
    if (places_ && intoHolder_->count() == 0) {
        PickField<QString>::Choices choices;
        // With accounting on, the choices are money accounts keyed "acct:". Otherwise they are the
        // cash of each branch keyed "cash:", with "bank" added when its name may be typed.
        // needsBranch() and body() read these same keys.
        if (memberIsTrue(*places_, "accounting")) {
            for (const Json& account : creditList(*places_, "moneyAccounts")) {
                const QString arabic = creditText(account, "labelAr");
                choices.emplace_back(QStringLiteral("acct:") + creditText(account, "id"),
                                     L::isArabic() && account.contains("labelAr") && account["labelAr"].is_string()
                                         ? arabic
                                         : creditText(account, "label"));
            }
        } else {
            for (const Json& cash : creditList(*places_, "cash")) {
                const QString branchId = creditText(cash, "branchId");
                QString label = creditText(cash, "label");
                // In Arabic the label is made from the branch name in the scope; a branch not
                // found there keeps the label that came with it.
                if (L::isArabic()) {
                    for (const auto& [id, name] : scope_.branches) {
                        if (id == branchId) label = QStringLiteral("نقدية في ") + name;
                    }
                }
                choices.emplace_back(QStringLiteral("cash:") + branchId, label);
            }
            if (memberIsTrue(*places_, "bankNameTyped")) {
                choices.emplace_back(QStringLiteral("bank"),
                                     L::tr(QStringLiteral("A bank (type its name)"), QStringLiteral("بنك (اكتب اسمه)")));
            }
        }
        auto* pick = new PickField<QString>(into_, std::move(choices), [this](const QString& place) {
            into_ = place;
            refresh();
        }, QStringLiteral("account-payment-into"));
        locked_.push_back(pick);
        intoHolder_->addWidget(spaced(labeledField(L::tr(QStringLiteral("Into"), QStringLiteral("إلى")), pick)));
        if (creditGiven(*places_, "basis")) intoHolder_->addWidget(mutedLine(serverLine(*places_, "basis")));
    }
    // The method is optional, so an empty or failed list just leaves the picker out and does not
    // block saving. "Not named" holds no value, and body() then omits the method.
    if (!methods_.empty() && methodHolder_->count() == 0) {
        PickField<std::optional<QString>>::Choices choices{
            {std::nullopt, L::tr(QStringLiteral("Not named"), QStringLiteral("غير محددة"))}};
        for (const Json& method : methods_) choices.emplace_back(creditText(method, "id"), creditText(method, "name"));
        auto* pick = new PickField<std::optional<QString>>(std::optional<QString>(methodId_), std::move(choices),
                                                           [this](const std::optional<QString>& id) { methodId_ = id; },
                                                           QStringLiteral("account-payment-method"));
        locked_.push_back(pick);
        methodField_ = spaced(labeledField(
            L::tr(QStringLiteral("Payment method (optional)"), QStringLiteral("طريقة الدفع (اختياري)")), pick));
        methodHolder_->addWidget(methodField_);
    }
    // Before a place is chosen the comparison is false, so the field starts hidden.
    bankField_->setVisible(into_ == QStringLiteral("bank"));
    branchField_->setVisible(needsBranch());
    const std::optional<QString> problem = this->problem();
    // An untouched form shows no complaint although its button is disabled; the text appears once
    // something is typed in the amount.
    problemLine_->setVisible(problem && !amount_->text().isEmpty() && !disarmed_);
    problemLine_->setText(problem.value_or(QString()));
    if (submit_) submit_->button()->setEnabled(!problem && !disarmed_);
}

// Runs as the submit button's action, which refresh() enables only when problem() finds nothing.
QCoro::Task<void> AccountPaymentForm::save() {
    QPointer<AccountPaymentForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    // The fields are locked while the request runs, so what is on screen stays what was sent.
    for (QWidget* field : locked_) field->setEnabled(false);
    // Closing now would leave the opener unaware of a payment the service may record.
    cancel_->setEnabled(false);
    Json answer;
    try {
        QCoro::Task<Json> sent = api->recordCustomerPayment(body());
        answer = co_await std::move(sent);
    } catch (const AccountingFailure& failure) {
        // The form may have gone during the wait. If it is still there it can be closed again, but
        // its fields open only when the outcome is known to be a failure. After an unconfirmed one
        // they stay locked, since correcting and resending could record the payment twice.
        if (self) {
            self->cancel_->setEnabled(true);
            if (failure.kind() != AccountingFailure::Kind::unconfirmed) {
                for (QWidget* field : self->locked_) field->setEnabled(true);
            }
        }
        // Passed on so that the submit button, which called this, receives the failure as well.
        throw;
    }
    if (self) self->showReceipt(answer);
}

void AccountPaymentForm::disarm() {
    // The payment may be recorded: nothing here can send it again.
    disarmed_ = true;
    for (QWidget* field : locked_) field->setEnabled(false);
    // With disarmed_ set, this disables the submit button and hides the problem line. The cancel
    // button is not touched, leaving a way out.
    refresh();
}

// The figures come from the service's answer, not from the typed fields or the balance loaded
// earlier, so the receipt tells what was recorded.
void AccountPaymentForm::showReceipt(const Json& answer) {
    const Json& basis = creditObject(answer, "basis");
    std::vector<QWidget*> body;
    auto* number = new TextView(creditText(answer, "number"), {.size = 18, .weight = QFont::Bold});
    number->setObjectName(QStringLiteral("account-payment-number"));
    body.push_back(number);
    body.push_back(mutedLine(creditText(answer, "customerName") + QStringLiteral(" · ") +
                             creditDay(creditText(answer, "receivedOn"))));
    body.push_back(amountLine(L::tr(QStringLiteral("Paid"), QStringLiteral("المدفوع")), creditMoney(scope_, answer, "amount")));
    // A figure without a basis in the answer gets no note under it.
    const auto basisNote = [&basis](const char* key) -> std::optional<QString> {
        if (!creditGiven(basis, key)) return std::nullopt;
        return serverLine(basis, key);
    };
    body.push_back(amountLine(L::tr(QStringLiteral("Balance before"), QStringLiteral("الرصيد قبل")),
                              creditMoney(scope_, answer, "balanceBefore"), false, basisNote("balanceBefore")));
    body.push_back(amountLine(L::tr(QStringLiteral("Balance after"), QStringLiteral("الرصيد بعد")),
                              creditMoney(scope_, answer, "balanceAfter"), true, basisNote("balanceAfter"),
                              QStringLiteral("account-payment-balance-after")));
    body.push_back(mutedLine(oldestFirst()));
    // The receipt has no cancel button and an empty close callback; Done is what closes it,
    // reporting the payment as saved.
    QWidget* receipt = creditDialogFrame(
        {.showCancel = false,
         .title = L::tr(QStringLiteral("Payment saved"), QStringLiteral("تم حفظ السداد")),
         .body = body,
         .action = [this](bool fullScreen) -> QWidget* {
             auto* done = new TvButton(actionStyle(TvButtonKind::primary, 48), L::tr(QStringLiteral("Done"), QStringLiteral("تم")));
             done->setObjectName(QStringLiteral("account-payment-done"));
             if (fullScreen) done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
             connect(done, &QPushButton::clicked, this, [this] { close_(AccountPaymentResult::saved); });
             return done;
         },
         .width = 480},
        fullScreen_, {});
    // The form's fields go with it; nothing refers to them from here on.
    amount_ = nullptr;
    // The cleared amount_ above also guards loadChoices(): the methods can arrive after the
    // receipt is shown, since the place picker may be built by a keystroke as soon as the places
    // are in.
    submit_ = nullptr;
    cancel_ = nullptr;
    locked_.clear();
    replaceHeld(layout_, frame_, receipt);
    // A full-screen form keeps its size, so the steps below are for the windowed dialog alone.
    if (fullScreen_) return;
    // The dialog was as tall as the form; the receipt is shorter, and the dialog keeps its middle where it was.
    QWidget* dialog = window();
    // The form's own layout first: the dialog's reads the form's size from it.
    layout_->activate();
    dialog->layout()->activate();
    // The position is set by the next line, so only the size counts here. A dialog 600 tall at y
    // 100 that shrinks to 400 ends up at y 200, with the same middle.
    QRect shrunk(QPoint(), dialog->sizeHint());
    shrunk.moveCenter(dialog->geometry().center());
    dialog->setGeometry(shrunk);
}

QCoro::Task<std::optional<AccountPaymentResult>> showAccountPaymentDialog(QWidget* opener, const CreditScope& scope,
                                                                          std::function<QCoro::Task<void>()> onSaved,
                                                                          std::optional<Json> customer,
                                                                          std::vector<Json> customers) {
    // The page may be built anew by the re-read; the snack bar goes on its window.
    QPointer<QWidget> window(opener->window());
    QCoro::Task<std::optional<AccountPaymentResult>> shown = showCreditDialog<AccountPaymentResult>(
        opener, scope,
        [customer, customers](const CreditScope& inner, bool fullScreen,
                              std::function<void(std::optional<AccountPaymentResult>)> close) -> QWidget* {
            return new AccountPaymentForm(inner, fullScreen, customers, customer, std::move(close));
        },
        false);
    const std::optional<AccountPaymentResult> result = co_await std::move(shown);
    // No result means the form was closed with nothing sent or after a definite failure, so there
    // is nothing to read again.
    if (!result) co_return result;
    // Runs for an unconfirmed payment too, since it may have been recorded and the opener's
    // figures may have changed.
    if (onSaved) {
        QCoro::Task<void> reading = onSaved();
        co_await std::move(reading);
    }
    // The message waits until the re-read is over, and the window is tested because it may have
    // been closed by then.
    if (*result == AccountPaymentResult::unconfirmed && window) {
        showCreditSnack(window, L::tr(QStringLiteral("We could not confirm this was saved. Check the payments received list "
                                                   "before trying again."),
                                    QStringLiteral("لم نتمكن من التأكد من الحفظ. راجع قائمة المدفوعات المستلمة قبل "
                                                   "المحاولة مرة أخرى.")),
                        QStringLiteral("account-payment-unconfirmed"));
    }
    co_return result;
}

// Callers that must exclude each other pass the same flag, which must not be null; a call made
// while another runs returns at once without recording. Both parameters are taken by value, so the
// flag and the callable live until the recording has ended, even if the caller is gone.
QCoro::Task<void> recordOnce(std::shared_ptr<bool> running, std::function<QCoro::Task<void>()> record) {
    // Nothing is awaited between this test and setting the flag, so two calls on one thread cannot
    // both get through.
    if (*running) co_return;
    *running = true;
    try {
        QCoro::Task<void> recording = record();
        co_await std::move(recording);
    } catch (...) {
        *running = false;
        // The flag is cleared first, so a failed recording can be tried again, and the caller
        // still gets the exception.
        throw;
    }
    *running = false;
}

}  // namespace tovera
