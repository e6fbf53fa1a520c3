/*
 * Asks for a reason and reverses one recorded payment. The form and the dialog around it share one
 * close callback, so the awaited answer comes either from the form after a successful reversal or
 * from the dialog when it is dismissed. True tells the caller that the payment may have changed
 * and must be read again. A lost answer is remembered in the form, which then refuses to send
 * again and turns a later dismissal into true.
 */
#include "features/accounting/suppliers/reverse_payment_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using accounting::qtext;
using accounting::say;

// What the reversal undoes, one sentence a line.
QStringList consequences(const AccountingScope& scope, const Payment& payment) {
    QStringList lines;
    if (payment.advance()) {
        lines << say("The advance credit note is cancelled.", "يُلغى إشعار دائن الدفعة المقدمة.");
    } else {
        // One bill gives "The bill is open again", three give "The 3 bills are open again". There
        // is no full stop yet: the next step ends the sentence or adds the credit note part.
        const int bills = static_cast<int>(payment.bills.size());
        const QString open = bills == 1 ? say("The bill is open again", "تعود الفاتورة مفتوحة")
                                        : ToveraLanguage::tr(QStringLiteral("The %1 bills are open again").arg(bills),
                                                             QStringLiteral("تعود الفواتير الـ%1 مفتوحة").arg(bills));
        lines << open + (payment.creditNotes.empty() ? QStringLiteral(".")
                                                     : say(" and the credit note can be used again.",
                                                          " ويمكن استخدام إشعار الدائن مرة أخرى."));
    }
    const QString net = accounting::money(scope, qtext(payment.netPaid));
    // Without an account name there is no place to say the money returns to, so the line is left
    // out.
    if (payment.moneyAccountName) {
        const QString account = qtext(*payment.moneyAccountName);
        lines << ToveraLanguage::tr(net + QStringLiteral(" goes back to ") + account + QStringLiteral("."),
                                    QStringLiteral("يعود ") + net + QStringLiteral(" إلى ") + account + QStringLiteral("."));
    }
    // Compared as a number, not as text, so a zero written "0.00" adds no line.
    if (amountUnits(payment.withholding) > 0) {
        const QString withheld = accounting::money(scope, qtext(payment.withholding));
        lines << ToveraLanguage::tr(QStringLiteral("The ") + withheld + QStringLiteral(" withholding is taken back."),
                                    QStringLiteral("يُسترد الخصم تحت حساب الضريبة ") + withheld + QStringLiteral("."));
    }
    lines << say("A reversal entry is posted; nothing is deleted.", "يُسجَّل قيد عكسي؛ لا يُحذف شيء.");
    return lines;
}

// The lines, the reason and the confirm button of one reversal.
class ReverseForm : public QWidget {
public:
    // The payment is read only during construction. The button keeps its own copy of the id, since
    // the reference may not outlive this call.
    ReverseForm(const AccountingScope& scope, const Payment& payment, std::function<void(bool)> close) {
        std::vector<QWidget*> parts{noteText(qtext(payment.number) + QStringLiteral(" · ") +
                                             accounting::money(scope, qtext(payment.netPaid)))};
        for (const QString& line : consequences(scope, payment)) {
            parts.push_back(new TextView(QStringLiteral("•  ") + line, {.size = 14}));
        }
        reason_ = new QLineEdit;
        reason_->setObjectName(QStringLiteral("reverse-reason"));
        reason_->setMaxLength(500);
        reason_->setMinimumHeight(44);
        wordsDirection(reason_);
        connect(reason_, &QLineEdit::textChanged, this, [this] { refresh(); });
        parts.push_back(labeledField(say("Reason", "السبب"), reason_));
        // The button's callbacks can run after the window has closed, so they reach the form
        // through a pointer that turns null when it is destroyed.
        const QPointer<ReverseForm> self(this);
        const std::string id = payment.id;
        confirm_ = new SubmitButton({.label = say("Reverse payment", "عكس الدفعة"),
                                     .action = [self, scope, id, close]() -> QCoro::Task<void> {
                                         if (!self) co_return;
                                         const CloudSuppliersApi api = suppliersApiOf(scope);
                                         QCoro::Task<Payment> reversing =
                                             api.reversePayment(id, trimmedText(self->reason_->text()).toStdString());
                                         co_await std::move(reversing);
                                         // Reached only when the reversal succeeded: an exception
                                         // skips it, so the dialog is not closed from here and the
                                         // typed reason stays.
                                         if (self) close(true);
                                     },
                                     .list = say("the payment", "الدفعة"),
                                     .onUnconfirmed = [self] {
                                         if (!self) return;
                                         self->lost_ = true;
                                         self->refresh();
                                     },
                                     .kind = TvButtonKind::delete_,
                                     .stretch = true,
                                     .key = QStringLiteral("reverse-confirm")});
        parts.push_back(confirm_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column(parts, 12));
        // textChanged does not fire for the empty field the form starts with, so this call turns
        // the button off at first. It comes last because refresh() uses confirm_.
        refresh();
    }

    bool lost() const noexcept { return lost_; }

private:
    // A reason made of blanks alone counts as empty and keeps the button off.
    void refresh() {
        // After a lost answer the reversal may be saved: it is not sent again from here.
        confirm_->button()->setEnabled(!lost_ && !trimmedText(reason_->text()).isEmpty());
    }

    QLineEdit* reason_ = nullptr;
    SubmitButton* confirm_ = nullptr;
    // Goes from false to true and is not reset, so typing a new reason does not bring the button
    // back.
    bool lost_ = false;
};

// Cancel, Escape and closing the window all answer whether the payment must be read again.
class ReverseDialog : public TvFormDialog {
public:
    ReverseDialog(ReverseForm* form, std::function<void(bool)> close)
        : TvFormDialog({.title = say("Reverse this payment?", "عكس هذه الدفعة؟"), .width = 512}, form),
          form_(form), close_(std::move(close)) {
        setObjectName(QStringLiteral("reverse-payment-dialog"));
        cancelButton()->setObjectName(QStringLiteral("reverse-cancel"));
        // The form's own button sends the reversal.
        submitButton()->hide();
    }

    // The base reject() is not called; the window ends through close_. The answer is false after a
    // plain cancel and true after a lost answer, so that the caller reads again a payment that may
    // already be reversed.
    void reject() override { close_(form_->lost()); }

private:
    ReverseForm* form_;
    std::function<void(bool)> close_;
};

}  // namespace

// The scope and payment are taken by value because a coroutine keeps such parameters in its frame,
// while references could dangle across the wait.
QCoro::Task<std::optional<bool>> showReversePaymentDialog(QWidget* opener, AccountingScope scope, Payment payment) {
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [payment](const AccountingScope& inner, std::function<void(bool)> close) -> QDialog* {
        return new ReverseDialog(new ReverseForm(inner, payment, close), close);
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, scope, std::move(build));
    co_return co_await std::move(shown);
}

}  // namespace tovera
