/*
 * Asks for a new bank statement's account, dates and balances, creates it through the banks API
 * and gives the created statement back to the awaiting caller. Choosing a bank looks up its latest
 * statement, which fills in the start date and opening balance and sets what the opening must
 * equal. The dialog's closures share one bank choice and read the fields afresh whenever they run,
 * so the check and the request body work from the same texts. Saving stays disabled while the
 * check finds a problem.
 */
#include "features/accounting/banks/new_statement_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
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

QString text(const std::string& value) { return QString::fromStdString(value); }

QWidget* besides(QWidget* first, QWidget* second) {
    return row({first, second}, 12, Qt::AlignTop);
}

}  // namespace

// Reports the first failure only, dates before balances. The last argument is the bank's latest
// statement, or null for its first one, which has no earlier closing to meet.
std::optional<QString> NewStatementTexts::problem(const AccountingScope& scope, const Statement* last) const {
    if (!isIsoDate(from) || !isIsoDate(to)) return say(u"Type both dates as YYYY-MM-DD.", u"اكتب التاريخين بصيغة YYYY-MM-DD.");
    // Text order equals day order for YYYY-MM-DD. Equal dates pass, so a statement may cover a
    // single day.
    if (trimmedText(to) < trimmedText(from)) return say(u"The statement cannot end before it starts.", u"لا يمكن أن ينتهي الكشف قبل أن يبدأ.");
    if (!validSigned(opening) || !validSigned(closing)) {
        return say(u"Type the opening and closing balances on the paper.", u"اكتب الرصيدين الافتتاحي والختامي من الورق.");
    }
    // Statements of one bank must chain: after a closing of 1200, an opening of 1150 is refused.
    // Both sides are compared as units and not as text, since the typed and the stored value may
    // be written differently.
    if (last != nullptr && accounting::units(typedAmount(opening)) != accounting::units(text(last->closingBalance))) {
        return say(u"The opening must equal the closing of the statement to %1: %2.", u"يجب أن يساوي الافتتاحي الختامي للكشف حتى %1: %2.")
            .arg(accounting::day(text(last->endsOn)), accounting::money(scope, text(last->closingBalance)));
    }
    return std::nullopt;
}

// Meant for texts that problem() has passed, as nothing is checked again here. Trimming matches
// what the date comparison looked at.
Json NewStatementTexts::body() const {
    return {{"moneyAccountId", bankId},
            {"startsOn", trimmedText(from).toStdString()},
            {"endsOn", trimmedText(to).toStdString()},
            {"openingBalance", typedAmount(opening).toStdString()},
            {"closingBalance", typedAmount(closing).toStdString()}};
}

// The latest is the one with the greatest end date, whatever the list order; of two with the same
// end date the earlier in the list wins. The pointer leads into the given vector and must not
// outlive it. Null means the bank has no statement yet.
const Statement* lastStatementOf(const std::string& bankId, const std::vector<Statement>& statements) {
    const Statement* last = nullptr;
    for (const Statement& statement : statements) {
        if (statement.accountId == bankId && (last == nullptr || statement.endsOn > last->endsOn)) last = &statement;
    }
    return last;
}

// Starts the day after the last statement ended, so one that ended on 31 January gives 1 February.
// Without a last statement the field is left empty to be typed.
QString prefilledFrom(const Statement* last) { return last ? nextDay(text(last->endsOn)) : QString(); }

QString prefilledOpening(const Statement* last) {
    return last ? accountingAmount(text(last->closingBalance)).remove(u',') : QString();
}

QCoro::Task<std::optional<Statement>> showNewStatementDialog(QWidget* opener, AccountingScope scope, std::vector<MoneyPlace> banks,
                                                             std::vector<Statement> statements) {
    QCoro::Task<std::optional<Statement>> shown = showScopedDialog<Statement>(
        opener, scope, [banks, statements](const AccountingScope& inner, std::function<void(Statement)> close) -> QDialog* {
            auto* dialog = new QDialog;
            dialog->setObjectName(QStringLiteral("new-statement-dialog"));
            dialog->setFixedWidth(520);
            const QString title = say(u"New statement", u"كشف جديد");
            dialog->setWindowTitle(title);
            // Needs at least one bank, as front() on an empty list is undefined. The id sits
            // behind a shared pointer because the closures below capture by value: with a plain
            // string each would keep the first bank after another is picked.
            auto bankId = std::make_shared<std::string>(banks.front().id);
            auto* from = new TvDateField(QStringLiteral("statement-from"));
            auto* to = new TvDateField(QStringLiteral("statement-to"));
            QLineEdit* opening = textField(QStringLiteral("statement-opening"), QString(), QStringLiteral("0.00"), 24);
            QLineEdit* closing = textField(QStringLiteral("statement-closing"), QString(), QStringLiteral("0.00"), 24);
            TextView* note = noteLine(QString(), QStringLiteral("statement-note"));
            TextView* problem = noteLine(QString(), QStringLiteral("statement-problem"));
            TextView* refusal = errorLine(QString(), QStringLiteral("statement-refusal"));
            refusal->hide();
            // Captures the field pointers rather than their texts, so every call returns what is
            // typed at that moment.
            const auto typed = [=] { return NewStatementTexts{*bankId, from->text(), to->text(), opening->text(), closing->text()}; };
            // Turns null if the dialog is destroyed, which can happen while the request is still
            // waiting.
            QPointer<QDialog> open(dialog);
            const CloudBanksApi api = banksApiOf(inner);
            auto* save = new SubmitButton(
                {.label = say(u"Save and import", u"حفظ واستيراد"),
                 .action = [=]() -> QCoro::Task<void> {
                     QCoro::Task<void> saving = wordRefusalUnder(open.data(), refusal, inner, [=]() -> QCoro::Task<void> {
                         QCoro::Task<Statement> creating = api.createStatement(typed().body());
                         // The texts were read into the request before this wait, so edits made
                         // meanwhile do not reach it.
                         Statement made = co_await std::move(creating);
                         // The statement may have been created after the dialog went away; then
                         // there is nothing left to close.
                         if (open) close(std::move(made));
                     });
                     co_await std::move(saving);
                 },
                 .list = say(u"Bank statements", u"كشوف البنك"),
                 .key = QStringLiteral("statement-save")});
            // Defined after the save button because it captures that pointer by value. The last
            // statement is looked up on each run, so the check follows the bank currently chosen.
            const auto refresh = [=] {
                const std::optional<QString> wrong = typed().problem(inner, lastStatementOf(*bankId, statements));
                problem->setText(wrong.value_or(QString()));
                problem->setVisible(wrong.has_value());
                save->button()->setEnabled(!wrong);
            };
            // Replaces the start date and opening balance even when the bank has no statement, so
            // values from the bank chosen before do not linger. The end date and closing balance
            // are left as typed.
            const auto prefill = [=] {
                const Statement* last = lastStatementOf(*bankId, statements);
                from->setText(prefilledFrom(last));
                opening->setText(prefilledOpening(last));
                note->setText(last ? say(u"Opening must equal the last statement's closing; opening + lines must equal closing.",
                                         u"يجب أن يساوي الافتتاحي آخر رصيد ختامي؛ والافتتاحي + السطور يساوي الختامي.")
                                   : say(u"The bank account's first statement: type the balances on the paper.",
                                         u"أول كشف لهذا الحساب البنكي: اكتب الأرصدة من الورق."));
                // Called directly because setting a text equal to the old one sends no change
                // signal, while the new bank may still alter the outcome of the check.
                refresh();
            };
            PickField<std::string>::Choices choices;
            for (const MoneyPlace& bank : banks) choices.emplace_back(bank.id, placeName(bank));
            auto* pick = new PickField<std::string>(*bankId, std::move(choices),
                                                    [bankId, prefill](const std::string& id) {
                                                        *bankId = id;
                                                        prefill();
                                                    },
                                                    QStringLiteral("statement-bank"));
            // Passing the dialog as context ends these connections with it, so the closures do not
            // run on destroyed fields.
            QObject::connect(from, &TvDateField::changed, dialog, refresh);
            QObject::connect(to, &TvDateField::changed, dialog, refresh);
            QObject::connect(opening, &QLineEdit::textChanged, dialog, refresh);
            QObject::connect(closing, &QLineEdit::textChanged, dialog, refresh);
            // Runs once for the first bank, so the dialog opens with its values, its note and the
            // right state of the save button.
            prefill();
            auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
            cancel->setObjectName(QStringLiteral("statement-cancel"));
            // Cancelling rejects the dialog without going through close, so no statement is handed
            // over.
            QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
            auto* body = column({subheading(title), labeledField(say(u"Bank account", u"الحساب البنكي"), pick),
                                 besides(labeledField(say(u"From", u"من"), from), labeledField(say(u"To", u"إلى"), to)),
                                 besides(labeledField(say(u"Opening balance", u"الرصيد الافتتاحي"), opening),
                                         labeledField(say(u"Closing balance", u"الرصيد الختامي"), closing)),
                                 note, problem, refusal, row({cancel, save}, 8, Qt::AlignTop)},
                                14);
            holdForm(dialog, body);
            return dialog;
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera::banks
