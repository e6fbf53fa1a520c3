/*
 * Shows the form that adds or changes a bank account and sends what was typed to the banks API.
 * BankAccountTexts holds the raw field texts and does the checking, the explaining and the
 * building of the request, without touching a widget. The dialog takes a fresh BankAccountTexts
 * from its fields at every edit to update the notes and the Save button, and once more when Save
 * is pressed to build the request. A successful reply closes the dialog with the saved account; a
 * refusal is worded inside the form and leaves it open.
 */
#include "features/accounting/banks/bank_account_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/shapes.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or(std::string())); }

// Blank input becomes no value, so a field left empty compares equal to a stored value that is
// absent.
std::optional<std::string> optionalText(const QString& typed) {
    const QString trimmed = trimmedText(typed);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

// Keeps the HH:MM part: "18:00:00" becomes "18:00", the only form the dialog accepts. A shorter
// text comes back whole.
std::optional<std::string> cutoffOf(const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    return stored->substr(0, 5);
}

// An explicit null clears the stored value, whereas a key left out of the body means no change.
Json textOrNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

BankAccountTexts BankAccountTexts::of(const std::optional<MoneyPlace>& existing) {
    if (!existing) return {.window = QStringLiteral("3")};
    // Filled by position, so the order here must follow the fields of BankAccountTexts.
    return {QString::fromStdString(existing->name), QString::fromStdString(existing->nameAr), text(existing->bankName),
            text(existing->iban), QString::number(existing->matchingWindowDays), text(cutoffOf(existing->bankDayCutoff))};
}

// " 7 " gives 7; "31", "2.5", "+5" and an empty text give none. The result is empty, not zero,
// because 0 is a valid window.
std::optional<int> BankAccountTexts::windowDays() const {
    bool whole = false;
    const QString trimmed = trimmedText(window);
    const int days = trimmed.toInt(&whole);
    // toInt takes a sign; the window is digits only.
    if (!whole || trimmed.startsWith(u'+') || days < 0 || days > 30) return std::nullopt;
    return days;
}

// Checks run in the order of the form and stop at the first failure, so one message shows at a
// time. Bank name and IBAN are not checked here.
std::optional<QString> BankAccountTexts::problem() const {
    if (trimmedText(name).isEmpty() || trimmedText(nameAr).isEmpty()) {
        return say(u"Type the name in English and in Arabic.", u"اكتب الاسم بالإنجليزية والعربية.");
    }
    if (!windowDays()) return say(u"The matching window is a whole number of days from 0 to 30.", u"نافذة المطابقة عدد أيام صحيح من 0 إلى 30.");
    const std::string time = trimmedText(cutoff).toStdString();
    // The length test keeps seconds out, since the clock check alone takes them as optional:
    // "18:00:00" fails on its 8 characters and "9:30" on its 4. An empty cut-off passes because
    // the field is optional.
    if (!time.empty() && (time.size() != 5 || !isClockTime(time, ClockSeconds::Optional))) {
        return say(u"Type the cut-off as HH:MM on the 24-hour clock, for example 18:00.",
                   u"اكتب وقت الإقفال بصيغة HH:MM بنظام 24 ساعة، مثل 18:00.");
    }
    return std::nullopt;
}

QString BankAccountTexts::basis() const {
    // The sentence is also drawn while the window is invalid. Typing 40 shows ±3 here, with the
    // message from problem() beside it.
    const QString days = QString::number(windowDays().value_or(3));
    const QString time = trimmedText(cutoff);
    const QString window = say(u"Matching looks ±%1 days around the bank date. ", u"تبحث المطابقة ±%1 أيام حول تاريخ البنك. ").arg(days);
    if (time.isEmpty()) return window + say(u"No cut-off: every deposit counts on its own day.", u"بلا وقت إقفال: كل إيداع يُحسب في يومه.");
    return window + say(u"A deposit after %1 counts on the next bank day.", u"الإيداع بعد %1 يُحسب في يوم البنك التالي.").arg(time);
}

// Expects texts that problem() has passed. The fallback of 3 days would otherwise be sent for a
// window that cannot be read; the dialog prevents this by disabling Save.
Json BankAccountTexts::body(const std::optional<MoneyPlace>& existing) const {
    const std::string english = trimmedText(name).toStdString();
    const std::string arabic = trimmedText(nameAr).toStdString();
    const std::optional<std::string> bank = optionalText(bankName);
    // Spaces between the groups are dropped, so "EG38 0019" is sent as "EG380019". The removal
    // works on a copy because this method is const.
    const std::optional<std::string> account = optionalText(QString(iban).remove(u' '));
    const std::optional<std::string> time = optionalText(cutoff);
    const int days = windowDays().value_or(3);
    Json body = Json::object();
    if (!existing) {
        body["name"] = english;
        body["nameAr"] = arabic;
        if (bank) body["bankName"] = *bank;
        if (account) body["iban"] = *account;
        body["matchingWindowDays"] = days;
        if (time) body["bankDayCutoff"] = *time;
        return body;
    }
    // Each value is compared in the same trimmed form it would be sent in. Changing only the
    // window from 3 to 5 gives a body with matchingWindowDays 5 and nothing else.
    if (english != existing->name) body["name"] = english;
    if (arabic != existing->nameAr) body["nameAr"] = arabic;
    if (bank != existing->bankName) body["bankName"] = textOrNull(bank);
    if (account != existing->iban) body["iban"] = textOrNull(account);
    if (days != existing->matchingWindowDays) body["matchingWindowDays"] = days;
    // The stored time is cut to HH:MM first; otherwise a stored "18:00:00" would differ from the
    // untouched "18:00" and count as a change.
    if (time != cutoffOf(existing->bankDayCutoff)) body["bankDayCutoff"] = textOrNull(time);
    return body;
}

QCoro::Task<std::optional<MoneyPlace>> showBankAccountDialog(QWidget* opener, AccountingScope scope,
                                                              std::optional<MoneyPlace> existing) {
    // Read once at opening: the dialog's width and the stacking of its field pairs do not follow a
    // later resize.
    const bool phone = phoneLayout(opener);
    QCoro::Task<std::optional<MoneyPlace>> shown = showScopedDialog<MoneyPlace>(
        opener, scope, [existing, phone](const AccountingScope& inner, std::function<void(MoneyPlace)> close) -> QDialog* {
            auto* dialog = new QDialog;
            dialog->setObjectName(QStringLiteral("bank-account-dialog"));
            dialog->setFixedWidth(phone ? 360 : 560);
            const BankAccountTexts start = BankAccountTexts::of(existing);
            QLineEdit* name = textField(QStringLiteral("bank-name"), start.name, QStringLiteral("CIB bank"));
            QLineEdit* nameAr = textField(QStringLiteral("bank-name-ar"), start.nameAr, QStringLiteral("بنك CIB"));
            nameAr->setLayoutDirection(Qt::RightToLeft);
            QLineEdit* bankName = textField(QStringLiteral("bank-bank-name"), start.bankName);
            QLineEdit* iban = textField(QStringLiteral("bank-iban"), start.iban, QStringLiteral("EG38 0019 …"));
            QLineEdit* window = textField(QStringLiteral("bank-window"), start.window, {}, 4);
            window->setInputMethodHints(Qt::ImhDigitsOnly);
            QLineEdit* cutoff = textField(QStringLiteral("bank-cutoff"), start.cutoff, QStringLiteral("18:00"), 5);
            // Account numbers, days and times read left to right in both languages.
            for (QLineEdit* field : {iban, window, cutoff}) field->setLayoutDirection(Qt::LeftToRight);
            // Reads the fields as they are at the moment of the call. The order must match the
            // members of BankAccountTexts, which are all QString, so a swap would still compile.
            const auto typed = [=] {
                return BankAccountTexts{name->text(), nameAr->text(), bankName->text(), iban->text(), window->text(), cutoff->text()};
            };
            const auto pair = [phone](QWidget* first, QWidget* second) {
                auto* holder = new QWidget;
                auto* line = new QBoxLayout(phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, holder);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(12);
                line->addWidget(first, 1);
                line->addWidget(second, 1);
                return holder;
            };
            TextView* basis = noteLine(QString(), QStringLiteral("bank-basis"));
            TextView* problem = noteLine(QString(), QStringLiteral("bank-problem"));
            TextView* refusal = errorLine(QString(), QStringLiteral("bank-refusal"));
            refusal->hide();
            // Becomes null when the dialog is destroyed, which can happen while a request is still
            // waiting for its reply.
            QPointer<QDialog> open(dialog);
            const CloudBanksApi api = banksApiOf(inner);
            auto* save = new SubmitButton(
                {.label = say(u"Save", u"حفظ"),
                 .action = [=]() -> QCoro::Task<void> {
                     const Json body = typed().body(existing);
                     // An unchanged account sends no request and ends like a cancel, so the caller
                     // gets no account back. A new account always has its names and window in the
                     // body and never takes this path.
                     if (existing && body.empty()) {
                         if (open) open->reject();
                         co_return;
                     }
                     // Only the sending runs under this wrapper. Failures other than a refusal
                     // come out of the co_await below and go on to the button's own handling of
                     // its action.
                     QCoro::Task<void> saving = wordRefusalUnder(open.data(), refusal, inner, [=]() -> QCoro::Task<void> {
                         QCoro::Task<MoneyPlace> sending = existing ? api.editAccount(existing->id, body) : api.addBank(body);
                         MoneyPlace saved = co_await std::move(sending);
                         // If the dialog is gone by now the reply is dropped, although the account
                         // has been saved.
                         if (open) close(std::move(saved));
                     });
                     co_await std::move(saving);
                 },
                 .list = say(u"Money accounts", u"حسابات الأموال"),
                 .key = QStringLiteral("bank-save")});
            // Brings the basis line, the problem line and the Save button in step with the fields.
            // It captures these widgets by pointer, so it has to come after all of them are
            // created.
            const auto refresh = [=] {
                const BankAccountTexts now = typed();
                basis->setText(now.basis());
                const std::optional<QString> wrong = now.problem();
                problem->setText(wrong.value_or(QString()));
                problem->setVisible(wrong.has_value());
                save->button()->setEnabled(!wrong);
            };
            // The dialog is the context object, so the connections end with it and refresh cannot
            // run on destroyed fields.
            for (QLineEdit* field : {name, nameAr, bankName, iban, window, cutoff}) {
                QObject::connect(field, &QLineEdit::textChanged, dialog, refresh);
            }
            // The starting texts were set before the connections existed and raised no call, so
            // the first state is set by hand. A new account starts with Save disabled because both
            // names are empty.
            refresh();
            auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
            cancel->setObjectName(QStringLiteral("bank-cancel"));
            QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
            const QString title = existing ? say(u"Change bank account", u"تعديل الحساب البنكي") : say(u"Add bank account", u"إضافة حساب بنكي");
            dialog->setWindowTitle(title);
            auto* body = column(
                {static_cast<QWidget*>(subheading(title)),
                 pair(labeledField(say(u"Name in English", u"الاسم بالإنجليزية"), name),
                      labeledField(say(u"Name in Arabic", u"الاسم بالعربية"), nameAr)),
                 pair(labeledField(say(u"Bank's name (optional)", u"اسم البنك (اختياري)"), bankName),
                      labeledField(say(u"IBAN (optional)", u"رقم IBAN (اختياري)"), iban)),
                 pair(labeledField(say(u"Matching window (± days)", u"نافذة المطابقة (± أيام)"), window),
                      labeledField(say(u"Bank's day cut-off (optional)", u"وقت إقفال يوم البنك (اختياري)"), cutoff)),
                 basis, problem, refusal, row({cancel, static_cast<QWidget*>(save)}, 8, Qt::AlignTop)},
                14);
            // Gives the form, and with it every field and line above, to the dialog, which then
            // owns and deletes them.
            holdForm(dialog, body);
            return dialog;
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera::banks
