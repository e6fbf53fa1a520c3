// The action bar and the attachment section of the expense page.
#include <QPointer>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expense_screen.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/expenses.h"
#include "protocol/core/failures.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/modal_spinner.h"
#include "ui/design/text_view.h"
#include "ui/file_saver.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

using namespace expenses;

// Picks the controls from the expense's status and the user's rights. expense_ must already hold
// an expense. The result is a button row, a plain note or null, so the caller has to handle all
// three.
QWidget* ExpenseScreen::actionBar() {
    const Expense& expense = *expense_;
    AccountingWorkspace& workspace = scope_.workspace();
    const QPointer<ExpenseScreen> self(this);
    // Every button made here shares lock_, so while "expense-submit" is in flight
    // "expense-discard" is disabled too. After an unconfirmed answer both stay disabled until the
    // lock is settled. The callbacks hold a QPointer rather than the screen, since a request can
    // end after the screen is gone.
    const auto submitStyle = [self](std::string verb, const QString& label, TvButtonKind kind, bool enabled, const QString& key) {
        SubmitButton::Action action;
        // Without the right the action stays empty, so SubmitButton installs no press handler and
        // the button is shown but cannot send.
        if (enabled) {
            action = [self, verb]() -> QCoro::Task<void> {
                if (!self) co_return;
                QCoro::Task<void> acting = self->simpleAction(verb);
                co_await std::move(acting);
            };
        }
        return new SubmitButton({.label = label,
                                 .action = std::move(action),
                                 .list = expensesWords(),
                                 .onUnconfirmed = [self] {
                                     // Dropping the returned task does not stop the read: a QCoro
                                     // task starts at once and runs on without its handle.
                                     if (self) static_cast<void>(self->load());
                                 },
                                 .kind = kind,
                                 .key = key,
                                 .lock = self->lock_});
    };
    // These buttons only open the reason dialog. They have no failure line of their own, so
    // reasonAction() catches the failure and puts its words on the screen. Using the screen as the
    // connection's context ends the connection with it.
    const auto reasonButton = [this](std::string verb, const QString& label, TvButtonKind kind, const QString& key) {
        auto* button = new TvButton(actionStyle(kind, 46), label);
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, [this, verb] { static_cast<void>(reasonAction(verb)); });
        return button;
    };
    std::vector<QWidget*> controls;
    if (expense.status == "DRAFT") {
        // The same right governs both draft buttons, so a user without "post" cannot discard the
        // draft either.
        const bool post = workspace.can("post");
        // Only the label depends on the limit. The verb sent is "submit" in both cases, so the
        // outcome is read from the expense that comes back, not from this check.
        const QString label = aboveLimit(scope_, accounting::units(qtext(expense.total)))
                                  ? say(u"Send for approval", u"إرسال للموافقة")
                                  : say(u"Confirm and post", u"تأكيد وترحيل");
        controls.push_back(submitStyle("submit", label, TvButtonKind::primary, post, QStringLiteral("expense-submit")));
        controls.push_back(submitStyle("discard", say(u"Discard", u"إلغاء المسودة"), TvButtonKind::secondary, post,
                                       QStringLiteral("expense-discard")));
    } else if (expense.status == "WAITING_APPROVAL" && !workspace.can("approve")) {
        // Someone who cannot approve gets a note naming who can, with no buttons at all.
        return noteText(whoCanApproveText(), QStringLiteral("expense-who-approves"));
    } else if (expense.status == "WAITING_APPROVAL") {
        // The right needs no second check, because the branch above has already returned for users
        // without "approve".
        controls.push_back(submitStyle("approve", say(u"Approve and post", u"موافقة وترحيل"), TvButtonKind::approve, true,
                                       QStringLiteral("expense-approve")));
        controls.push_back(reasonButton("decline", say(u"Decline", u"رفض"), TvButtonKind::decline, QStringLiteral("expense-decline")));
        return column({row(controls, 12, Qt::AlignTop),
                       noteText(say(u"Declined expenses stay in the list with the reason; nothing posts.",
                                    u"المصروفات المرفوضة تبقى في القائمة مع السبب؛ لا يُرحّل شيء."))},
                      8);
    } else if (expense.status == "POSTED" && workspace.can("post")) {
        controls.push_back(reasonButton("reverse", say(u"Reverse", u"عكس"), TvButtonKind::secondary, QStringLiteral("expense-reverse")));
    } else {
        // Reached, for example, by a discarded expense, or by a posted one when the user lacks
        // "post".
        return nullptr;
    }
    auto* bar = row(controls, 12, Qt::AlignTop);
    bar->setObjectName(QStringLiteral("expense-actions"));
    return bar;
}

// Failures are not caught here. They travel through the button's action to SubmitButton::run(),
// which shows them and, for an unconfirmed one, starts a new read. The verb is taken by value so
// that it outlasts the button that passed it.
QCoro::Task<void> ExpenseScreen::simpleAction(std::string verb) {
    const QPointer<ExpenseScreen> self(this);
    const CloudExpensesApi api = expensesApiOf(scope_);
    QCoro::Task<Expense> acting = api.action(id_, verb);
    Expense answer = co_await std::move(acting);
    // The screen may have been destroyed during the request; the answer is then dropped, though
    // the change itself has been made.
    if (self) self->replace(std::move(answer));
}

// Asks for a reason, sends the verb with it, then shows either the updated expense or the failure.
// There are two waits, the dialog and the request, and self is checked after each before the
// screen is touched.
QCoro::Task<void> ExpenseScreen::reasonAction(std::string verb) {
    const QPointer<ExpenseScreen> self(this);
    const bool decline = verb == "decline";
    // Every verb other than "decline" gets the reversal wording, so a new verb needs its own texts
    // here.
    ReasonAsk ask = decline ? ReasonAsk{.title = say(u"Decline this expense", u"رفض هذا المصروف"),
                                        .confirmLabel = say(u"Decline", u"رفض"),
                                        .body = say(u"Declined expenses stay in the list with the reason; nothing posts.",
                                                    u"المصروفات المرفوضة تبقى في القائمة مع السبب؛ لا يُرحّل شيء."),
                                        .kind = TvButtonKind::decline}
                            : ReasonAsk{.title = say(u"Reverse this expense", u"عكس هذا المصروف"),
                                        .confirmLabel = say(u"Reverse", u"عكس"),
                                        .body = say(u"A reversal entry cancels its entry. The expense stays in the list as Reversed.",
                                                    u"قيد عكس يلغي قيده. يبقى المصروف في القائمة كمعكوس."),
                                        .kind = TvButtonKind::primary};
    QCoro::Task<std::optional<QString>> asking = askReason(this, scope_, std::move(ask));
    const std::optional<QString> reason = co_await std::move(asking);
    // No reason means the dialog was left. Returning before the reset keeps an earlier error on
    // the screen and sends nothing.
    if (!self || !reason) co_return;
    actionError_.reset();
    const CloudExpensesApi api = expensesApiOf(scope_);
    try {
        QCoro::Task<Expense> acting = withSpinner(this, api.action(id_, verb, reason->toStdString()));
        Expense answer = co_await std::move(acting);
        if (self) self->replace(std::move(answer));
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        // The words are stored and drawn before any new read starts. Only an unconfirmed failure
        // needs that read, because the change may have gone through.
        self->actionError_ = accountingFailureText(failure, expensesWords());
        self->render();
        if (failure.kind() == AccountingFailure::Kind::unconfirmed) static_cast<void>(self->load());
    }
}

// Built anew from expense_, attaching_ and fileError_, so a change to any of them shows only after
// the section is made again. Like the action bar, it needs a loaded expense.
QWidget* ExpenseScreen::attachmentSection() {
    const Expense& expense = *expense_;
    std::vector<QWidget*> parts;
    std::vector<QWidget*> buttons;
    const QPointer<ExpenseScreen> self(this);
    if (expense.hasAttachment) {
        auto* open = new BusyButton(say(u"Open the attachment", u"فتح المرفق"), TvButtonKind::secondary, [self]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> opening = self->openAttachment();
            co_await std::move(opening);
        });
        open->setButtonKey(QStringLiteral("expense-open-attachment"));
        buttons.push_back(open);
    }
    const bool open = expense.status == "DRAFT" || expense.status == "WAITING_APPROVAL";
    // While the expense is a draft or waits for approval, a file can be added or replaced.
    // Afterwards one can only be added: a posted expense without a file still gets the button, a
    // posted one with a file does not, and a discarded one never does.
    if (scope_.workspace().can("post") && expense.status != "DISCARDED" && (open || !expense.hasAttachment)) {
        auto* attach = new BusyButton(expense.hasAttachment ? say(u"Replace photo or PDF", u"استبدال الصورة أو PDF")
                                                            : say(u"Add photo or PDF", u"إضافة صورة أو PDF"),
                                      TvButtonKind::secondary, [self]() -> QCoro::Task<void> {
                                          if (!self) co_return;
                                          QCoro::Task<void> attaching = self->attachFile();
                                          co_await std::move(attaching);
                                      });
        attach->setButtonKey(QStringLiteral("expense-attach"));
        // A section rebuilt during an upload has a new button, which takes its busy state from
        // attaching_.
        attach->setBusy(attaching_);
        buttons.push_back(attach);
    }
    if (!buttons.empty()) parts.push_back(row(buttons, 12, Qt::AlignTop));
    if (!expense.hasAttachment) {
        parts.push_back(noteText(say(u"No attachment. A photo (JPG or PNG) or a PDF, up to 5 MB.",
                                     u"لا يوجد مرفق. صورة (JPG أو PNG) أو PDF، حتى 5 ميجابايت."),
                                 QStringLiteral("expense-no-attachment")));
    }
    // Opening and attaching both write fileError_, so one line serves both and shows the latest
    // failure.
    if (fileError_) parts.push_back(settings::errorLine(*fileError_, QStringLiteral("expense-file-error")));
    return column(parts, 8);
}

QCoro::Task<void> ExpenseScreen::attachFile() {
    const QPointer<ExpenseScreen> self(this);
    QCoro::Task<std::optional<PickedAttachment>> picking = pickAttachment(scope_.workspace().device().files);
    const std::optional<PickedAttachment> picked = co_await std::move(picking);
    // Leaving the file dialog changes nothing, not even an error already shown.
    if (!self || !picked) co_return;
    // A file turned down on this device is reported without a request; attaching_ has not been set
    // yet, so there is nothing to undo.
    if (picked->problem) {
        fileError_ = picked->problem;
        render();
        co_return;
    }
    fileError_.reset();
    // Set before render(), so the rebuilt button is already busy when the upload starts.
    attaching_ = true;
    render();
    const CloudExpensesApi api = expensesApiOf(scope_);
    try {
        // The picked file lives in this coroutine's frame, so its bytes stay valid for the whole
        // upload.
        QCoro::Task<Expense> attaching = api.attach(id_, picked->bytes, picked->contentType, picked->name.toStdString());
        Expense answer = co_await std::move(attaching);
        if (self) {
            self->attaching_ = false;
            self->replace(std::move(answer));
        }
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        // Cleared before render(), otherwise the rebuilt button would stay busy after the failure.
        self->attaching_ = false;
        self->fileError_ = accountingFailureText(failure, say(u"this expense", u"هذا المصروف"));
        self->render();
        if (failure.kind() == AccountingFailure::Kind::unconfirmed) static_cast<void>(self->load());
    }
}

// Downloads the attachment, then hands it to the file saver. Failures end in fileError_; nothing
// is read again afterwards, since a download does not change the expense.
QCoro::Task<void> ExpenseScreen::openAttachment() {
    const QPointer<ExpenseScreen> self(this);
    const CloudExpensesApi api = expensesApiOf(scope_);
    FileSelector* files = scope_.workspace().device().files;
    // The number is copied before the wait because expense_ may be replaced while the download
    // runs.
    const QString number = qtext(expense_->number);
    try {
        QCoro::Task<std::string> downloading = api.attachment(id_);
        const std::string bytes = co_await std::move(downloading);
        if (!self) co_return;
        // Caught at the end of this same method, where it becomes the line about a device that
        // cannot save files.
        if (files == nullptr) throw UnsupportedError("No file saver on this device");
        // The kind comes from the file's own first bytes; a file of no known kind keeps the bare number as its name.
        const std::optional<SavedKind> kind = attachmentKind(bytes);
        // The saver is a local of the coroutine, so it stays alive until the save has finished.
        FileSaver saver(*files);
        QCoro::Task<std::optional<QString>> saving =
            kind ? saver.save(QByteArray::fromStdString(bytes), number, kind->extension, kind->label, kind->mimeType)
                 : saver.save(QByteArray::fromStdString(bytes), number, QString(), say(u"File", u"ملف"), QStringLiteral("application/octet-stream"));
        co_await std::move(saving);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        self->fileError_ = accountingFailureText(failure);
        self->render();
    } catch (const UnsupportedError&) {
        if (!self) co_return;
        self->fileError_ = say(u"This device cannot save files.", u"هذا الجهاز لا يستطيع حفظ الملفات.");
        self->render();
    }
}

}  // namespace tovera
