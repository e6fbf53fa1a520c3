// The bill page's action bar and its runner, the invoice number typed
// afterwards and the fixed-asset controls of the lines.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/suppliers/bill_asset_dialog.h"
#include "features/accounting/suppliers/bill_rules.h"
#include "features/accounting/suppliers/bill_screen.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/accounting/bills.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

using namespace accounting;
using expenses::say;

namespace {

// Shared by act(), which puts it into its failure text, and by the invoice number's save button,
// so both name the record with the same words.
QString theBillWords() { return say(u"the bill", u"الفاتورة"); }

}  // namespace

// Lays out the status chip, then the buttons if there are any, then the notes. billActionBar()
// decides which controls appear, in what order and whether each is enabled; the switch only gives
// each its look and its press. The buttons are also listed in waiting_, through which setBusy()
// later reaches them, so building a new bar replaces that list.
QWidget* BillScreen::actions(const Bill& bill) {
    AccountingWorkspace& workspace = scope_.workspace();
    const BillActionBar bar = billActionBar(bill, workspace.can("post"), workspace.can("approve"), false);
    const QPointer<BillScreen> self(this);
    // The entries of an earlier bar go first; otherwise the list would grow with each build and
    // keep naming buttons that are no longer on the page.
    waiting_.clear();
    // Gives the button the whole act() task, so the press lasts as long as the request. The lambda
    // holds the guarded pointer and its own copy of the action name, because it runs long after
    // this method has returned.
    const auto busyButton = [self](std::string action, const QString& label, TvButtonKind kind, const QString& key) {
        auto* button = new BusyButton(label, kind, [self, action]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> acting = self->act(action);
            co_await std::move(acting);
        });
        button->setButtonKey(key);
        return button;
    };
    const auto plainButton = [this](const QString& label, TvButtonKind kind, const QString& key, std::function<void()> press) {
        auto* button = new TvButton(actionStyle(kind, 46), label);
        button->setObjectName(key);
        // With this as the context object Qt drops the connection when the screen is destroyed, so
        // a press that captured this cannot run on a dead screen.
        connect(button, &QPushButton::clicked, this, std::move(press));
        return button;
    };
    // A reason dialog first, then the action with the reason typed.
    const auto reasonButton = [this, plainButton](std::string action, const QString& label, const QString& key, ReasonAsk ask) {
        // A clicked handler cannot await, so the task is let go and the coroutine runs on by
        // itself; withReason() therefore checks after each wait that the screen still exists.
        return plainButton(label, TvButtonKind::secondary, key, [this, action, ask] { static_cast<void>(withReason(action, ask)); });
    };
    std::vector<QWidget*> controls;
    for (const BillControlState& state : bar.controls) {
        QWidget* control = nullptr;
        switch (state.control) {
        // Submit, discard and approve go straight to act() without a reason; decline, hold and
        // reverse pass through the reason dialog first.
        case BillControl::submit:
            control = busyButton("submit", say(u"Send", u"إرسال"), TvButtonKind::primary, QStringLiteral("bill-submit"));
            break;
        case BillControl::discard:
            control = busyButton("discard", say(u"Discard draft", u"حذف المسودة"), TvButtonKind::secondary, QStringLiteral("bill-discard"));
            break;
        case BillControl::approve:
            control = busyButton("approve", say(u"Approve", u"موافقة"), TvButtonKind::approve, QStringLiteral("bill-approve"));
            break;
        case BillControl::decline:
            control = reasonButton("decline", say(u"Decline", u"رفض"), QStringLiteral("bill-decline"),
                                   {.title = say(u"Decline this bill?", u"رفض هذه الفاتورة؟"),
                                    .confirmLabel = say(u"Decline", u"رفض"),
                                    .kind = TvButtonKind::delete_});
            break;
        case BillControl::pay: {
            // Both ids go in through a single arg() call, which fills the two places in one pass:
            // a "%2" inside the supplier's id would stay as it is.
            const QString path = QStringLiteral("/accounting/suppliers/pay?supplier=%1&bill=%2").arg(expenses::qtext(bill.supplier.id), expenses::qtext(bill.id));
            // Paying sends nothing from here, it only opens the payment page with the supplier and
            // the bill in its query. The lambda copies the path, so it no longer needs the bill.
            control = plainButton(ToveraLanguage::tr(recordPaymentWords()), TvButtonKind::primary, QStringLiteral("bill-pay"),
                                  [navigate = links_.navigate, path] { navigate(path); });
            break;
        }
        case BillControl::hold:
            control = reasonButton("hold", say(u"Put on hold", u"تعليق"), QStringLiteral("bill-hold"),
                                   {.title = say(u"Put this bill on hold?", u"تعليق هذه الفاتورة؟"),
                                    .confirmLabel = say(u"Put on hold", u"تعليق"),
                                    .body = say(u"A bill on hold takes no payment until it is released.", u"الفاتورة المعلقة لا تُدفع حتى يُفرج عنها."),
                                    .kind = TvButtonKind::primary});
            break;
        case BillControl::release:
            // Release needs no reason, so act() starts at once, under the same spinner that
            // withReason() uses.
            control = plainButton(say(u"Release", u"إفراج"), TvButtonKind::secondary, QStringLiteral("bill-release"), [this] {
                static_cast<void>(withSpinner(this, act("release")));
            });
            break;
        case BillControl::reverse:
            control = reasonButton("reverse", say(u"Reverse bill", u"عكس الفاتورة"), QStringLiteral("bill-reverse"),
                                   {.title = say(u"Reverse this bill?", u"عكس هذه الفاتورة؟"),
                                    .confirmLabel = say(u"Reverse bill", u"عكس الفاتورة"),
                                    .body = say(u"A reversal entry is posted; nothing is deleted.", u"يُسجَّل قيد عكسي؛ لا يُحذف شيء."),
                                    .kind = TvButtonKind::delete_});
            break;
        }
        control->setEnabled(state.enabled);
        // "Record payment" does not wait for another action.
        if (state.control != BillControl::pay) waiting_.emplace_back(control, state.enabled);
        controls.push_back(control);
    }
    const BillStatusWords status = billStatus(scope_, bill);
    auto* chip = new StatusChip(status.words, status.tone, true);
    chip->setObjectName(QStringLiteral("bill-status"));
    std::vector<QWidget*> parts{row({chip}, 0, Qt::AlignLeading | Qt::AlignTop)};
    if (!controls.empty()) {
        // Each button at its own width from the start side; one under another on a phone.
        QWidget* buttons = nullptr;
        // Chosen once, when the bar is built; the layout does not change by itself until actions()
        // runs again.
        if (phoneLayout(this)) {
            buttons = column(controls, 8);
        } else {
            buttons = new QWidget;
            auto* line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            for (QWidget* control : controls) line->addWidget(control, 0, Qt::AlignTop);
            line->addStretch(1);
        }
        buttons->setObjectName(QStringLiteral("bill-actions"));
        parts.push_back(buttons);
    }
    if (bar.whoApproves) parts.push_back(noteText(whoCanApproveText(), QStringLiteral("bill-approve-needs")));
    if (bar.reverseBlocked) {
        parts.push_back(noteText(say(u"A bill that has payments cannot be reversed. Reverse its payments first.",
                                     u"لا يمكن عكس فاتورة عليها مدفوعات. اعكس مدفوعاتها أولًا."),
                                 QStringLiteral("bill-reverse-needs")));
    }
    // A bar can be built while act() still waits for its answer. Its buttons were just enabled by
    // their own state alone, so the current busy state is laid over them here.
    setBusy(busy_);
    return column(parts, 10);
}

// Each entry keeps the enabled state the rules gave it, so the end of an action restores that
// state and does not simply enable everything. An "approve" listed with false stays disabled after
// setBusy(false), while a "hold" listed with true goes off and comes back.
void BillScreen::setBusy(bool busy) {
    busy_ = busy;
    for (const auto& [control, enabled] : waiting_) {
        if (control) control->setEnabled(enabled && !busy);
    }
}

// Sends one action for this bill and then reloads the page, whether it succeeded or failed with an
// AccountingFailure. Action and reason are taken by value because the coroutine goes on after the
// caller's own variables are gone.
QCoro::Task<void> BillScreen::act(std::string action, std::optional<QString> reason) {
    // One action at a time: a second call during the wait ends here and sends nothing.
    if (busy_) co_return;
    const QPointer<BillScreen> self(this);
    setBusy(true);
    // The text of an earlier failure must not stand beside the new attempt.
    actionError_.reset();
    const CloudSuppliersApi api = suppliersApiOf(scope_);
    std::optional<QString> failed;
    try {
        // No reason asked gives no value at all, while a reason that is present but empty still
        // goes out as an empty string.
        QCoro::Task<Bill> acting = api.billAction(id_, action, reason ? std::optional(reason->toStdString()) : std::nullopt);
        co_await std::move(acting);
    } catch (const AccountingFailure& failure) {
        // Refused, offline or unconfirmed alike: the bill read again shows what stands.
        failed = accountingFailureText(failure, theBillWords());
    }
    // The screen may have been closed during the request. From here on members are reached through
    // self, after this check.
    if (!self) co_return;
    self->setBusy(false);
    // Set before the reload starts, so the page is read again with the outcome of this action
    // already in place; success stores no text.
    self->actionError_ = failed;
    self->again();
}

// Asks first and acts after: a cancelled dialog gives no reason, and then nothing is sent. The
// spinner covers only act(), not the time spent typing.
QCoro::Task<void> BillScreen::withReason(std::string action, ReasonAsk ask) {
    const QPointer<BillScreen> self(this);
    QCoro::Task<std::optional<QString>> asking = askReason(this, scope_, std::move(ask));
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason) co_return;
    QCoro::Task<void> acting = withSpinner(this, self->act(action, reason));
    co_await std::move(acting);
}

// Each call makes a key that differs from the last one, which is what makes body_ load anew: with
// reloads_ at 4 the key becomes "5".
void BillScreen::again() { body_->setReloadKey(QString::number(++reloads_)); }

// The field and button for a supplier's invoice number typed after the bill was made. Saving ends
// in again(), so the new number is shown from the bill as read back, not from what was typed.
QWidget* BillScreen::invoiceInput(const Bill& bill) {
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("bill-invoice-input"));
    field->setMaxLength(100);
    field->setMinimumHeight(48);
    // Keeps the number in left-to-right order when the page itself is laid out for Arabic.
    field->setLayoutDirection(Qt::LeftToRight);
    const QPointer<BillScreen> self(this);
    const QPointer<QLineEdit> typed(field);
    // The number is sent together with a date. A bill without an invoice date uses its own day:
    // one dated 2025-03-04 sends 2025-03-04.
    const std::string invoiceDate = bill.invoiceDate.value_or(bill.billDate);
    auto* save = new SubmitButton({.label = say(u"Save invoice number", u"حفظ رقم الفاتورة"),
                                   .action = [self, typed, invoiceDate]() -> QCoro::Task<void> {
                                       // Screen and field are checked separately, since a reload
                                       // can replace the field while the screen lives on.
                                       if (!self || !typed) co_return;
                                       const CloudSuppliersApi api = suppliersApiOf(self->scope_);
                                       QCoro::Task<Bill> saving = api.typeInvoice(self->id_, trimmedText(typed->text()).toStdString(), invoiceDate);
                                       co_await std::move(saving);
                                   },
                                   .list = theBillWords(),
                                   .onUnconfirmed = [self] {
                                       // The number may have been saved although no answer came;
                                       // reading the bill again shows which it was.
                                       if (self) self->again();
                                   },
                                   .onDone = [self] {
                                       if (self) self->again();
                                   },
                                   .key = QStringLiteral("bill-save-invoice")});
    // Judged on the trimmed text, the same text that is sent, so a field of spaces alone keeps the
    // button disabled.
    const auto refresh = [save, field] { save->button()->setEnabled(!trimmedText(field->text()).isEmpty()); };
    connect(field, &QLineEdit::textChanged, save, refresh);
    // An untouched field emits no textChanged, so the first state is set by hand.
    refresh();
    QWidget* input = column({labeledField(supplierInvoiceNumberWords(), field), save}, 10);
    input->setContentsMargins(24, 0, 24, 0);
    return input;
}

QWidget* BillScreen::assetAction(const Bill& bill, const BillLine& line) {
    const auto textButton = [this](const QString& label, const QString& key, std::function<void()> press) {
        auto* button = new TvButton(tvButton(TvButtonKind::ghost), label);
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, std::move(press));
        return button;
    };
    switch (lineAssetControl(bill, line)) {
    case LineAssetControl::openAsset: {
        const QString path = QStringLiteral("/accounting/fixed-assets/") + expenses::qtext(line.assetId.value_or(""));
        return textButton(say(u"Asset %1", u"الأصل %1").arg(expenses::qtext(line.assetNumber.value_or(""))), QStringLiteral("bill-line-asset-%1").arg(line.lineNo),
                          [navigate = links_.navigate, path] { navigate(path); });
    }
    case LineAssetControl::addAsset: {
        // The lambda keeps copies of the bill and the line, because both references end with this
        // call and the press comes later.
        auto* button = textButton(addAsFixedAssetWords(), QStringLiteral("bill-line-add-asset-%1").arg(line.lineNo),
                                  [this, bill, line] { static_cast<void>(addAsset(bill, line)); });
        // Without the "post" right the button stays visible but cannot be pressed.
        button->setEnabled(scope_.workspace().can("post"));
        return button;
    }
    case LineAssetControl::planned:
        return noteText(say(u"Made as a fixed asset when confirmed", u"يُنشأ كأصل ثابت عند التأكيد"), QStringLiteral("bill-line-planned-%1").arg(line.lineNo));
    case LineAssetControl::none:
        break;
    }
    return nullptr;
}

// Opens the asset dialog for this line and follows its outcome. The dialog makes the asset itself
// because it is given the line's id, so no fields are expected back here.
QCoro::Task<void> BillScreen::addAsset(Bill bill, BillLine line) {
    const QPointer<BillScreen> self(this);
    // The cost and its note both hang on the bill's VAT. By the two notes, a line of 100.00 with
    // 5.00 VAT costs 100.00 when the VAT is deductible and 105.00 when it is not.
    BillAssetAsk ask{
        .heading = say(u"From bill %1 · line %2", u"من الفاتورة %1 · السطر %2").arg(expenses::qtext(bill.invoiceNumber.value_or(bill.number))).arg(line.lineNo),
        .cost = money(scope_, expenses::qtext(moneyText(lineAssetCost(bill, line)))),
        .costNote = bill.vatDeductible ? say(u"Cost is the line before VAT: this bill's VAT is deductible.",
                                             u"التكلفة هي السطر قبل الضريبة: ضريبة هذه الفاتورة قابلة للخصم.")
                                       : say(u"Cost is the line with VAT: this bill's VAT is not deductible.",
                                             u"التكلفة هي السطر مع الضريبة: ضريبة هذه الفاتورة غير قابلة للخصم."),
        .description = expenses::qtext(line.description.value_or("")),
        .startDay = bill.billDate,
        .lineId = line.id};
    QCoro::Task<std::optional<BillAssetOutcome>> asking = showBillAssetDialog(this, scope_, std::move(ask));
    const std::optional<BillAssetOutcome> outcome = co_await std::move(asking);
    if (!self || !outcome) co_return;
    // A made asset leads away to its own page, so this one is not reloaded. A lost reply leaves
    // open whether the asset exists, hence the message and a fresh read of the bill.
    if (outcome->madeAssetId) {
        self->links_.navigate(QStringLiteral("/accounting/fixed-assets/") + expenses::qtext(*outcome->madeAssetId));
    } else if (outcome->lostReply) {
        self->actionError_ = unconfirmedText(say(u"this bill", u"هذه الفاتورة"));
        self->again();
    }
}

}  // namespace tovera
