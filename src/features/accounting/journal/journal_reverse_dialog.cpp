/*
 * Shows the dialog that reverses a journal entry and hands the posted reversal back to the caller.
 * reverseEntry() builds a form inside a scoped dialog; for a manual entry the form loads the
 * accounting months, rechecks date and reason on each edit and sends the request through its
 * confirm button. The result travels from the button's action into the form, and from there
 * through onDone to the dialog's close function. For an entry made from a document the form only
 * explains where to correct it, and the button stays disabled. Requests may finish after the form
 * is gone, so their coroutines check a guarded pointer before touching it.
 */
#include "features/accounting/journal/journal_reverse_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_parts.h"
#include "protocol/core/business_days.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The inputs and checks of a manual entry's reversal; the months are read once, when it opens.
class ReverseForm : public QWidget {
public:
    // Builds one of two forms, depending on whether the entry is manual. The order counts: the
    // action is put into confirm before confirm is moved into the button, and the signals and the
    // month load start only once the button exists, because refresh() uses it.
    ReverseForm(const AccountingScope& scope, const JournalEntry& entry, SubmitButton::Setup confirm)
        : scope_(scope), today_(todayIso()) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Only entries made by hand can be reversed here"),
                                                          QStringLiteral("تُعكس هنا القيود اليدوية فقط")),
                                       {.size = 14, .color = &ToveraColors::mutedText}));
        const bool manual = entry.manual();
        if (manual) {
            column->addWidget(new TextView(
                ToveraLanguage::tr(QStringLiteral("A new entry with the same lines, debits and credits swapped, is posted on the date you type."),
                                   QStringLiteral("يُرحَّل قيد جديد بنفس الأسطر مع تبديل المدين والدائن، بالتاريخ الذي تكتبه.")),
                {.size = 15}));
            date_ = new TvDateField(QStringLiteral("reverse-date"), QDate::currentDate());
            // Uses today_, the same value refresh() later checks against, so the prefilled day is
            // not reported as being after today.
            date_->setText(text(today_));
            column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Reversal date"), QStringLiteral("تاريخ العكس")), date_));
            reason_ = new QLineEdit;
            reason_->setObjectName(QStringLiteral("reverse-reason"));
            reason_->setMaxLength(500);
            wordsDirection(reason_);
            column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Reason"), QStringLiteral("السبب")), reason_));
            used_ = new TextView({}, {.size = 12, .color = &ToveraColors::mutedText});
            used_->setObjectName(QStringLiteral("reverse-reason-count"));
            column->addWidget(used_, 0, Qt::AlignTrailing);
            why_ = new TextView({}, {.size = 13});
            why_->setObjectName(QStringLiteral("reverse-why"));
            column->addWidget(why_);
        } else {
            QString document = ToveraLanguage::tr(sourceKindOf(entry.sourceType).document);
            // The reference is optional; without it the notice names only the kind of document.
            if (entry.sourceRef) document += QStringLiteral(" ") + ltrIsolate(text(*entry.sourceRef));
            auto* notice = new NoticeBanner(
                TvTone::warn,
                ToveraLanguage::tr(QStringLiteral("This entry was made from %1.").arg(document),
                                   QStringLiteral("هذا القيد من %1.").arg(document)),
                ToveraLanguage::tr(QStringLiteral("Fix the document instead; the books will post the correction by themselves."),
                                   QStringLiteral("صحّح المستند بدلًا من ذلك؛ وستُرحّل الدفاتر التصحيح تلقائيًا.")));
            notice->setObjectName(QStringLiteral("reverse-document"));
            column->addWidget(notice);
        }
        if (manual) {
            // Copied because the action runs long after the constructor's entry reference may have
            // ended.
            const std::string id = entry.id;
            confirm.action = [this, id, reread = confirm.onUnconfirmed]() -> QCoro::Task<void> {
                // Kept in the coroutine's own frame, so it outlives the form and turns null if the
                // dialog is closed while the request is under way.
                const QPointer<ReverseForm> self(this);
                const CloudJournalApi api = journalApiOf(scope_);
                // Both fields are read here, before the wait, so edits made while sending do not
                // change what is posted and no widget is needed afterwards. A request that throws
                // skips the lines below and leaves posted_ empty.
                QCoro::Task<PostedEntry> sending = api.reverse(id, trimmedText(date_->text()).toStdString(),
                                                               trimmedText(reason_->text()).toStdString());
                PostedEntry posted = co_await std::move(sending);
                if (self) {
                    // onDone reads this through posted() to close the dialog with the reversal.
                    self->posted_ = std::move(posted);
                } else if (reread) {
                    // Closed while it was sent: the opener reads the entry again and shows the reversal.
                    reread();
                }
            };
        }
        confirm_ = new SubmitButton(std::move(confirm));
        column->addWidget(confirm_);
        if (manual) {
            connect(date_, &TvDateField::changed, this, [this] { refresh(); });
            connect(reason_, &QLineEdit::textChanged, this, [this] { refresh(); });
            // The task is dropped on purpose: a QCoro coroutine keeps running without its task
            // object, and loadPeriods() reports by setting fields and calling refresh().
            static_cast<void>(loadPeriods());
        }
        refresh();
    }

    const std::optional<PostedEntry>& posted() const noexcept { return posted_; }

private:
    // Ends with either periods_ or failure_ set, then refreshes. After the wait each path checks
    // self before touching a member, since the form may have been closed meanwhile. It runs once
    // per form and nothing clears failure_, so after a failed read the button stays disabled until
    // the dialog is opened again.
    QCoro::Task<void> loadPeriods() {
        QPointer<ReverseForm> self(this);
        const CloudJournalApi api = journalApiOf(scope_);
        try {
            QCoro::Task<std::vector<AccountingPeriod>> reading = api.periods();
            std::vector<AccountingPeriod> periods = co_await std::move(reading);
            if (!self) co_return;
            periods_ = std::move(periods);
        } catch (const AccountingFailure& failed) {
            if (!self) co_return;
            failure_ = failed;
        }
        refresh();
    }

    // Recomputes the counter, the note and the confirm button from the current fields; the button
    // is enabled exactly when there is no reason left to show. Called after construction, each
    // edit and the month load.
    void refresh() {
        // A null date_ marks an entry made from a document, which has none of the inputs used
        // below.
        if (!date_) {
            confirm_->button()->setEnabled(false);
            return;
        }
        // Counts the text as typed, blanks included, to agree with the field's limit of 500; the
        // check for an empty reason further down trims first.
        used_->setText(QStringLiteral("%1/500").arg(reason_->text().size()));
        const auto& settings = scope_.workspace().settings();
        std::optional<QString> dateProblem;
        // Waits for the months, because a date cannot be cleared before it is known which of them
        // are locked. Without settings the books start is passed as empty, which skips that check.
        if (periods_) dateProblem = businessDateProblem(date_->text(), &*periods_, settings ? settings->accountingStartDate : "", today_);
        std::optional<QString> why;
        // One reason is shown at a time, in this order: failed read, months still loading, bad
        // date, missing reason. With a date in a locked month and no reason typed, only the date
        // is mentioned.
        if (failure_) why = accountingFailureText(*failure_);
        else if (!periods_) why = ToveraLanguage::tr(QStringLiteral("Reading the open months…"), QStringLiteral("جارٍ قراءة الشهور المفتوحة…"));
        else if (dateProblem) why = dateProblem;
        else if (trimmedText(reason_->text()).isEmpty()) {
            why = ToveraLanguage::tr(QStringLiteral("Type why it is reversed: it is kept with the entry."),
                                     QStringLiteral("اكتب سبب العكس: يُحفظ مع القيد."));
        }
        why_->setText(why.value_or(QString()));
        why_->setVisible(why.has_value());
        // Only a date problem takes the error colour; the other notes, such as the request for a
        // reason, stay muted.
        why_->setTextStyle(noteStyle(dateProblem.has_value()));
        confirm_->button()->setEnabled(!why);
    }

    AccountingScope scope_;
    std::string today_;
    // This and the three pointers below stay null for an entry made from a document.
    TvDateField* date_ = nullptr;
    QLineEdit* reason_ = nullptr;
    TextView* used_ = nullptr;
    TextView* why_ = nullptr;
    SubmitButton* confirm_ = nullptr;
    // Empty until the months have been read, which is different from a list with no months in it.
    std::optional<std::vector<AccountingPeriod>> periods_;
    std::optional<AccountingFailure> failure_;
    std::optional<PostedEntry> posted_;
};

}  // namespace

// Scope and entry are taken by value so that the coroutine owns them while the dialog is open,
// even if the caller's copies go away. onUnconfirmed goes to the confirm button, and the form also
// calls it when it was closed before the answer came.
QCoro::Task<std::optional<PostedEntry>> reverseEntry(QWidget* opener, AccountingScope scope, JournalEntry entry,
                                                     std::function<void()> onUnconfirmed) {
    std::function<QDialog*(const AccountingScope&, std::function<void(PostedEntry)>)> build =
        [entry, onUnconfirmed](const AccountingScope& inner, std::function<void(PostedEntry)> close) -> QDialog* {
        // A shared cell, needed because onDone must reach a form that does not exist yet: the
        // setup holding onDone is an argument of the form's constructor. It is filled right after
        // the form is made.
        auto form = std::make_shared<QPointer<ReverseForm>>();
        SubmitButton::Setup confirm{.label = ToveraLanguage::tr(QStringLiteral("Reverse entry"), QStringLiteral("اعكس القيد")),
                                    .list = ToveraLanguage::tr(QStringLiteral("the journal"), QStringLiteral("القيود")),
                                    .onUnconfirmed = onUnconfirmed,
                                    .onDone = [form, close] {
                                        // Closes only if the form still exists and holds a posted
                                        // entry; otherwise it does nothing.
                                        if (*form && (*form)->posted()) close(*(*form)->posted());
                                    },
                                    .kind = TvButtonKind::primary,
                                    .stretch = true,
                                    .key = QStringLiteral("reverse-confirm")};
        auto* content = new ReverseForm(inner, entry, std::move(confirm));
        *form = content;
        const QString number = text(entry.number);
        auto* dialog = new TvFormDialog({.title = ToveraLanguage::tr(QStringLiteral("Reverse entry %1?").arg(number),
                                                                     QStringLiteral("عكس القيد %1؟").arg(ltrIsolate(number))),
                                         .width = 512,
                                         .cancelLabel = ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق"))},
                                        content);
        dialog->setObjectName(QStringLiteral("reverse-dialog"));
        dialog->cancelButton()->setObjectName(QStringLiteral("reverse-close"));
        // The confirm button of the form runs the request; the dialog's own stays out of the way.
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<PostedEntry>> shown = showScopedDialog<PostedEntry>(opener, scope, std::move(build));
    co_return co_await std::move(shown);
}

}  // namespace tovera
