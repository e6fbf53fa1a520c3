/*
 * Asks for a payment method's name, type and place of arrival in a dialog, for a new method or an
 * existing one. The free functions turn the method's data into the values of the arrival list and,
 * on saving, turn the chosen value back into what is to be sent. The fields widget holds the
 * inputs and emits changed() when the name or type may differ. askPaymentMethod() uses that signal
 * to allow or withhold saving, and returns the form, or none when the dialog is not accepted.
 */
#include "features/pricing/payment_method_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/desktop/dialog_result.h"
#include "protocol/core/members.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kNameLength = 60;
constexpr int kWidth = 440;
constexpr char kImmediate[] = "IMMEDIATE_DISBURSEMENT";
constexpr char kDeferred[] = "DEFERRED_COLLECTION";

QString q(const std::string& text) { return QString::fromStdString(text); }

// The prefix keeps account ids apart from the fixed values "cash" and "none". arrivalToSend() cuts
// its five characters off again, so "bank:a1" gives "a1".
QString bankValue(const std::string& id) { return QStringLiteral("bank:") + q(id); }

}  // namespace

// A method is told to be cash by its gives_change member, not by its name. A new method, passed as
// null, is not cash.
bool cashMethod(const Json* method) { return method != nullptr && memberIsTrue(*method, "gives_change"); }

QString startingArrival(const Json* method) {
    if (method == nullptr) return QStringLiteral("none");
    // gives_change is enough by itself, so the cash method shows the drawer whatever its
    // arrives_in says. Further down, a BANK arrival without an account id counts as not set.
    if (memberIsTrue(*method, "gives_change") || memberIs(*method, "arrives_in", "CASH")) return QStringLiteral("cash");
    const std::string* account = textMember(*method, "arrives_in_money_account_id");
    if (memberIs(*method, "arrives_in", "BANK") && account != nullptr) return bankValue(*account);
    return QStringLiteral("none");
}

std::vector<ArrivalChoice> arrivalChoices(const Json* method, const std::vector<Json>& banks) {
    const QString bankWords = L::tr(QStringLiteral("Bank account"), QStringLiteral("حساب بنكي"));
    // "Not set" must stay first: refreshWords() falls back to index 0 when it cannot find the
    // chosen value.
    std::vector<ArrivalChoice> choices{
        {QStringLiteral("—"), L::tr(QStringLiteral("Not set"), QStringLiteral("غير محدد")), QStringLiteral("none"),
         QStringLiteral("arrives-none")},
        {L::tr(QStringLiteral("Cash"), QStringLiteral("نقدي")),
         L::tr(QStringLiteral("The selling branch's drawer"), QStringLiteral("درج الفرع البائع")), QStringLiteral("cash"),
         QStringLiteral("arrives-cash")},
    };
    bool listed = false;
    const std::string* own = method == nullptr ? nullptr : textMember(*method, "arrives_in_money_account_id");
    for (const Json& bank : banks) {
        const std::string id = textMemberOrEmpty(bank, "id");
        listed = listed || (own != nullptr && *own == id);
        choices.push_back({q(textMemberOrEmpty(bank, "name")), bankWords, bankValue(id), QStringLiteral("arrives-bank-") + q(id)});
    }
    // The method's own account may be absent from the given banks. Without this entry the list
    // would fall back to "Not set", and saving just a new name would then clear the arrival.
    if (own != nullptr && !listed) {
        const std::string* name = textMember(*method, "arrives_in_money_account_name");
        choices.push_back({name != nullptr ? q(*name) : L::tr(QStringLiteral("A bank account"), QStringLiteral("حساب بنكي")),
                           bankWords, bankValue(*own), QStringLiteral("arrives-bank-") + q(*own)});
    }
    return choices;
}

// Only a real difference is sent. From "bank:a1" to "bank:a1" gives none, to "cash" gives the CASH
// kind, and to "none" gives an arrival with neither part. For the cash method the result is none
// in each case.
std::optional<PaymentArrival> arrivalToSend(bool cash, const QString& before, const QString& now) {
    if (cash || now == before) return std::nullopt;
    if (now == QStringLiteral("cash")) return PaymentArrival{.kind = "CASH"};
    if (now.startsWith(QStringLiteral("bank:"))) return PaymentArrival{.kind = "BANK", .moneyAccountId = now.mid(5).toStdString()};
    return PaymentArrival{};
}

PaymentMethodFields::PaymentMethodFields(const Json* method, const std::vector<Json>& banks, QWidget* parent)
    : QWidget(parent),
      cash_(cashMethod(method)),
      hasBanks_(!banks.empty()),
      arrivesBefore_(startingArrival(method)),
      kind_(method != nullptr && memberIs(*method, "kind", kDeferred) ? kDeferred : kImmediate),
      choices_(arrivalChoices(method, banks)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    nameLabel_ = new TextView(QString(), fieldLabelStyle(), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("payment-method-name"));
    name_->setMaxLength(kNameLength);
    name_->setMinimumHeight(44);
    wordsDirection(name_);
    if (method != nullptr) name_->setText(q(textMemberOrEmpty(*method, "name")));
    kindLabel_ = new TextView(QString(), fieldLabelStyle(), this);
    immediate_ = new TvButton(tvButton(TvButtonKind::secondary), QString(), this);
    immediate_->setObjectName(QStringLiteral("payment-method-immediate"));
    deferred_ = new TvButton(tvButton(TvButtonKind::secondary), QString(), this);
    deferred_->setObjectName(QStringLiteral("payment-method-deferred"));
    for (TvButton* choice : {immediate_, deferred_}) choice->setCheckable(true);
    arrivesLabel_ = new TextView(QString(), fieldLabelStyle(), this);
    arrives_ = new QComboBox(this);
    arrives_->setObjectName(QStringLiteral("payment-method-arrives"));
    arrives_->setMinimumHeight(44);
    // The cash method's arrival is fixed, so its list is shown but cannot be changed.
    arrives_->setEnabled(!cash_);
    note_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::mutedText}, this);
    if (!cash_ && !hasBanks_) {
        noBanks_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::mutedText}, this);
        noBanks_->setObjectName(QStringLiteral("payment-method-no-banks"));
    }

    column->addWidget(nameLabel_);
    column->addWidget(name_);
    column->addSpacing(8);
    column->addWidget(kindLabel_);
    // One above the other: side by side, "Immediate disbursement" would be cut in half the dialog's width.
    auto* kinds = new QVBoxLayout;
    kinds->setSpacing(8);
    kinds->addWidget(immediate_);
    kinds->addWidget(deferred_);
    column->addLayout(kinds);
    column->addSpacing(8);
    column->addWidget(arrivesLabel_);
    column->addWidget(arrives_);
    column->addWidget(note_);
    if (noBanks_ != nullptr) column->addWidget(noBanks_);

    // The arrival list is not connected: ok() depends on the name alone, and form() reads the list
    // at the moment of saving.
    connect(name_, &QLineEdit::textEdited, this, &PaymentMethodFields::changed);
    connect(immediate_, &QPushButton::clicked, this, [this] { setKind(kImmediate); });
    connect(deferred_, &QPushButton::clicked, this, [this] { setKind(kDeferred); });
    // Also does the first filling: the labels, the arrival list and the marked type are all empty
    // until this runs.
    refreshWords();
    onLookChanged(this, [this] { refreshWords(); });
}

void PaymentMethodFields::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns. Only a show made by the program puts the cursor in the name, so the user's place is
    // not lost later.
    if (!event->spontaneous()) name_->setFocus(Qt::OtherFocusReason);
}

// Sets both buttons from kind_ rather than trusting their own state. A click toggles a checkable
// button, so pressing the chosen one again would otherwise leave neither checked.
void PaymentMethodFields::setKind(std::string kind) {
    kind_ = std::move(kind);
    immediate_->setChecked(kind_ == kImmediate);
    deferred_->setChecked(kind_ == kDeferred);
    immediate_->setButtonStyle(tvButton(kind_ == kImmediate ? TvButtonKind::primary : TvButtonKind::secondary));
    deferred_->setButtonStyle(tvButton(kind_ == kDeferred ? TvButtonKind::primary : TvButtonKind::secondary));
    emit changed();
}

void PaymentMethodFields::refreshWords() {
    nameLabel_->setText(L::tr(QStringLiteral("Name"), QStringLiteral("الاسم")));
    name_->setAccessibleName(nameLabel_->text());
    kindLabel_->setText(L::tr(QStringLiteral("Type"), QStringLiteral("النوع")));
    immediate_->setText(L::tr(QStringLiteral("Immediate disbursement"), QStringLiteral("صرف فوري")));
    deferred_->setText(L::tr(QStringLiteral("Deferred collection"), QStringLiteral("تحصيل مؤجل")));
    arrivesLabel_->setText(L::tr(QStringLiteral("Money arrives in (optional)"), QStringLiteral("تصل الأموال إلى (اختياري)")));
    arrives_->setAccessibleName(arrivesLabel_->text());
    // Clearing the list loses the selection, so its value is remembered first. On the first run
    // the list is still empty, and the method's starting arrival is used.
    const QString chosen = arrives_->count() == 0 ? arrivesBefore_ : arrives_->currentData().toString();
    arrives_->clear();
    for (const ArrivalChoice& choice : choices_) {
        arrives_->addItem(choice.first, choice.value);
        const int index = arrives_->count() - 1;
        arrives_->setItemData(index, choice.second, Qt::ToolTipRole);
        arrives_->setItemData(index, choice.key, Qt::AccessibleDescriptionRole);
    }
    // findData() gives -1 for a value that is not listed, which becomes index 0, "Not set".
    arrives_->setCurrentIndex(std::max(0, arrives_->findData(chosen)));
    note_->setText(cash_ ? L::tr(QStringLiteral("The Cash method's money is always in the selling branch's drawer."),
                                 QStringLiteral("أموال طريقة النقدي تكون دائمًا في درج الفرع البائع."))
                         : L::tr(QStringLiteral("Where money paid this way arrives, for accounting and bank reconciliation. "
                                                "A bank's IBAN is kept on the bank account in Accounting › Banks and cash."),
                                 QStringLiteral("المكان الذي تصل إليه الأموال المدفوعة بهذه الطريقة، للحسابات ومطابقة البنك. "
                                                "رقم الآيبان يُحفظ على الحساب البنكي في الحسابات ‹ البنوك والنقدية.")));
    if (noBanks_ != nullptr) {
        noBanks_->setText(L::tr(QStringLiteral("No bank account yet: bank accounts are added in Accounting once it is set up."),
                                QStringLiteral("لا يوجد حساب بنكي بعد: تُضاف الحسابات البنكية في الحسابات بعد إعدادها.")));
    }
    // Applies the button styles again after a change of look. kind_ is passed by value, so moving
    // the copy back into the same member is harmless.
    setKind(kind_);
}

// Measures the trimmed name, the same text form() returns: a name of spaces only has length 0 and
// is refused.
bool PaymentMethodFields::ok() const {
    const qsizetype length = trimmedText(name_->text()).size();
    return length >= 1 && length <= kNameLength;
}

MethodForm PaymentMethodFields::form() const {
    // With no current entry the value is empty and is read as "none".
    const QString now = arrives_->currentData().toString();
    return {.name = trimmedText(name_->text()).toStdString(),
            .kind = kind_,
            .arrival = arrivalToSend(cash_, arrivesBefore_, now.isEmpty() ? QStringLiteral("none") : now)};
}

QCoro::Task<std::optional<MethodForm>> askPaymentMethod(QWidget* context, std::optional<Json> method,
                                                        std::vector<Json> banks) {
    auto* fields = new PaymentMethodFields(method ? &*method : nullptr, banks);
    const QString title = method ? L::tr(QStringLiteral("Edit payment method"), QStringLiteral("تعديل طريقة الدفع"))
                                 : L::tr(QStringLiteral("Add payment method"), QStringLiteral("إضافة طريقة دفع"));
    // Guarded, because the dialog deletes itself on closing and can also go with its parent
    // window.
    QPointer<TvFormDialog> dialog = new TvFormDialog(
        TvForm{.title = title,
               .submitLabel = L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
               .width = kWidth,
               .submitKey = QStringLiteral("payment-method-save")},
        fields, {}, context->window());
    dialog->setObjectName(QStringLiteral("payment-method-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before accept(), since the fields cannot be counted on once the dialog has closed. It
    // is shared because the submit action and this coroutine both use it.
    auto result = std::make_shared<std::optional<MethodForm>>();
    // Gives the dialog a submit action only while the fields are ok, and an empty one otherwise.
    // It runs again on each changed(), so clearing the name takes the action away.
    const auto arm = [dialog, fields, result] {
        if (!dialog) return;
        dialog->setOnSubmit(fields->ok() ? TvFormDialog::Submit([fields, result](TvFormDialog& shown) {
            *result = fields->form();
            shown.accept();
        })
                                         : TvFormDialog::Submit());
    };
    QObject::connect(fields, &PaymentMethodFields::changed, dialog, arm);
    // The fields emitted changed() while being built, before the connection existed, so the first
    // state is set by hand. A new method starts with no name and thus without a submit action.
    arm();
    dialog->open();
    // open() returns at once; the coroutine waits here for the answer without blocking the event
    // loop.
    const int answer = co_await dialogResult(dialog);
    if (answer != QDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

}  // namespace tovera
