/*
 * Runs the dialog that records a refund on a credit note, and tells the caller whether to read its
 * list again. The coroutine, the form and the account fields share one state object: the fields
 * write it, the save button's check and the sending read it, and the coroutine looks at it once
 * more after the dialog has closed. Each edit ends in refresh(), which decides anew whether the
 * save button is enabled. A recorded refund closes the dialog with true; a lost answer sets a flag
 * that keeps the button disabled.
 */
#include "features/accounting/suppliers/credit_note_refund_dialog.h"

#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "protocol/core/business_days.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::accounting {
namespace {

using expenses::say;

// The amount is kept as typed, spaces included, so whoever reads it trims it first. The account
// stays empty until one is picked.
struct RefundState {
    QString amount;
    std::optional<std::string> account;
    // A refund whose answer was lost: nothing more is sent from this dialog.
    bool unconfirmed = false;
};

// The amount fits: two decimals at most, above zero and not above what is left; and an account is chosen.
bool ready(const RefundState& state, const CreditNote& note) {
    // validAmount() comes before units(), so only well-formed text is converted. The comparison is
    // between amounts, not texts: "9" would sort after "10.00" as text. With 50.00 left, "50"
    // passes and "50.01" doesn't.
    const QString amount = trimmedText(state.amount);
    return !state.unconfirmed && state.account && validAmount(amount) && units(amount) <= units(qtext(note.left));
}

// Builds the fields once the accounts have arrived. They start from the shared state, so a form
// built again keeps what was already entered.
QWidget* accountsForm(const std::vector<MoneyAccount>& accounts, const CreditNote& note, const AccountingScope& scope,
                      const std::shared_ptr<RefundState>& state, const std::function<void()>& refresh) {
    PickField<std::string>::Choices choices;
    for (const MoneyAccount& account : accounts) {
        // Archived accounts are left out, so a refund can't be booked to one from here.
        if (!account.archived) choices.emplace_back(account.id, qtext(account.label(ToveraLanguage::isArabic())));
    }
    auto* pick = new PickField<std::string>(state->account, std::move(choices),
                                            [state, refresh](const std::string& id) {
                                                // The state is written before refresh() is called,
                                                // because refresh() judges the state and not the
                                                // fields.
                                                state->account = id;
                                                refresh();
                                            },
                                            QStringLiteral("refund-account"));
    auto* amount = new QLineEdit(state->amount);
    amount->setObjectName(QStringLiteral("refund-amount"));
    amount->setMinimumHeight(48);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QObject::connect(amount, &QLineEdit::textChanged, amount, [state, refresh](const QString& text) {
        state->amount = text;
        refresh();
    });
    const QString left = money(scope, qtext(note.left));
    // The name and number keep their own direction in an Arabic line.
    const QString about = firstStrongIsolate(qtext(note.supplierName)) + QStringLiteral(" · ") + firstStrongIsolate(qtext(note.number)) +
                          QStringLiteral(" · ") +
                          ToveraLanguage::tr(left + QStringLiteral(" left"), QStringLiteral("متبقٍ ") + left);
    return column({noteText(about, QStringLiteral("refund-note")),
                   labeledField(say(u"Money arrived in", u"وصلت الأموال إلى"), pick),
                   labeledField(say(u"Amount refunded", u"المبلغ المسترد"), amount),
                   noteText(say(u"At most what is left on the credit note. Dated today.", u"بحد أقصى المتبقي في إشعار الدائن. بتاريخ اليوم."))},
                  12);
}

class RefundForm : public QWidget {
public:
    RefundForm(const AccountingScope& scope, CreditNote note, std::shared_ptr<RefundState> state, std::function<void(bool)> close)
        : note_(std::move(note)), state_(std::move(state)) {
        // The actions below each capture their own copy of this api, so none of them refers to a
        // local of the constructor.
        const CloudSuppliersApi api = suppliersApiOf(scope);
        // From here on the members are used, since the note and state parameters have been moved
        // from. The button is made before the loader because the account fields call refresh(),
        // which goes through save_.
        save_ = new SubmitButton({.label = say(u"Record refund", u"تسجيل الاسترداد"),
                                  .action = [api, id = note_.id, state = state_]() -> QCoro::Task<void> {
                                      // Amount, account and day are read when the button is
                                      // pressed, so a dialog left open past midnight sends the new
                                      // day. The empty account is only a formal fallback: ready()
                                      // keeps the button disabled until one is picked.
                                      QCoro::Task<void> sending =
                                          api.refund(id, units(trimmedText(state->amount)), todayIso(), state->account.value_or(""));
                                      co_await std::move(sending);
                                  },
                                  .list = ToveraLanguage::tr(creditNotesWords()),
                                  .onUnconfirmed =
                                      [this] {
                                          // The flag must be set before refresh(), which then
                                          // disables the button. Nothing here clears it, and
                                          // askRefund() reads it after the dialog closes.
                                          state_->unconfirmed = true;
                                          refresh();
                                      },
                                  .onDone = [close] { close(true); },
                                  .key = QStringLiteral("refund-save")});
        auto* accounts = loaded<std::vector<MoneyAccount>>(
            [api]() -> QCoro::Task<std::vector<MoneyAccount>> { return api.moneyAccounts(); },
            [this, scope](const std::vector<MoneyAccount>& found, LoadedBody::Reload) {
                return accountsForm(found, note_, scope, state_, [this] { refresh(); });
            });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(accounts);
        layout->addWidget(save_);
        // Sets the button's first state: the amount is already filled in but no account is picked,
        // so it starts disabled.
        refresh();
    }

protected:
    // The dialog grows to what its content needs once the accounts arrive, or their failure.
    bool event(QEvent* event) override {
        QWidget* dialog = window();
        // Qt sends a LayoutRequest when the content's size needs change. The other tests cover a
        // form that is its own window, or a window without a layout.
        if (event->type() == QEvent::LayoutRequest && dialog != this && dialog->layout() != nullptr) {
            QLayout* layout = dialog->layout();
            // Wrapped text needs more height in a narrower dialog, so the height is measured at
            // the present width when the layout supports that.
            const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width()) : layout->sizeHint().height();
            // It only grows: a dialog 300 high whose content needs 420 becomes 420, and stays so
            // if the need later drops to 260.
            if (needed > dialog->height()) dialog->resize(dialog->width(), needed);
        }
        return QWidget::event(event);
    }

private:
    void refresh() { save_->button()->setEnabled(ready(*state_, note_)); }

    CreditNote note_;
    std::shared_ptr<RefundState> state_;
    SubmitButton* save_;
};

}  // namespace

// Scope and note are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle.
QCoro::Task<bool> askRefund(QWidget* opener, AccountingScope scope, CreditNote note) {
    // The state is made here, not in the form, because it is still needed once the dialog and its
    // form are gone.
    auto state = std::make_shared<RefundState>();
    // What is left, as the field takes amounts: two decimals, no grouping.
    state->amount = accountingAmount(qtext(note.left)).remove(u',');
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [note, state](const AccountingScope& inner, std::function<void(bool)> close) -> QDialog* {
        const QString title = say(u"Record refund received", u"تسجيل استرداد مستلم");
        auto* dialog = new TvFormDialog({.title = title, .width = 480}, new RefundForm(inner, note, state, std::move(close)));
        dialog->setObjectName(QStringLiteral("refund-dialog"));
        dialog->cancelButton()->setObjectName(QStringLiteral("refund-cancel"));
        // The dialog's own submit button is hidden because the form brings its own, which handles
        // the sending and the lost answer.
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, std::move(scope), std::move(build));
    const std::optional<bool> refunded = co_await std::move(shown);
    // A dialog closed without a result counts as false. So a recorded refund gives true, a plain
    // cancel false, and a cancel after a lost answer true, as that refund may have been recorded.
    co_return refunded.value_or(false) || state->unconfirmed;
}

}  // namespace tovera::accounting
