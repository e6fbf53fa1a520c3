/*
 * Builds the two dialogs that change an insurance claim: one records the day it was sent to its
 * company, the other writes off what is still open. Each show function opens a form through
 * showCreditDialog. The form's submit button runs send(), which awaits the service and then sets
 * done_, and the button's onDone closes the dialog with true when done_ is set; dismissing closes
 * it with none. Each form's refresh() brings its widgets in line with the current input, so it
 * runs at the end of the constructor and again after each change.
 */
#include "features/credit/claim_dialogs.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_words.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

// Looked up on each call, so the name follows the language in use at that moment.
QString claimsList() { return L::tr(QStringLiteral("the claims list"), QStringLiteral("قائمة المطالبات")); }

// Lets both submit buttons word a failure through creditFailureText with the claims list named in
// it. The list's name is fetched when a failure is worded, not when the button is built.
SubmitButton::FailureText claimFailureText() {
    return [](const AccountingFailure& failure) -> std::optional<QString> { return creditFailureText(failure, claimsList()); };
}

// The value must be a JSON integer: 30 reads as 30, while "30" in quotes, 30.0 or null counts as
// no days to pay. Zero and negative integers pass through unchanged.
std::optional<long long> paymentDaysOf(const std::optional<Json>& company) {
    if (!company || !company->is_object()) return std::nullopt;
    const auto found = company->find("paymentDays");
    if (found == company->end() || !found->is_number_integer()) return std::nullopt;
    return found->get<long long>();
}

// A missing or empty figure is shown as a formatted 0 rather than as a gap, which keeps the sums
// built from these texts readable.
QString amountOf(const Json& object, const char* key) {
    const QString amount = creditText(object, key);
    return accountingAmount(amount.isEmpty() ? QStringLiteral("0") : amount);
}

QString noDate() {
    return L::tr(QStringLiteral("No date: the company has no days to pay"), QStringLiteral("بلا تاريخ: لا أيام سداد للشركة"));
}

// The days the sent day may take, and what follows from sending.
TextView* dateRule(const QString& made, const QString& after) {
    return mutedLine(L::tr(QStringLiteral("The date cannot be before the claim was made (%1) or after today."),
                           QStringLiteral("لا يكون التاريخ قبل إنشاء المطالبة (%1) ولا بعد اليوم."))
                         .arg(made) +
                     u' ' + after);
}

// A box without margins whose content replaceIn swaps, so the content can be rebuilt while its
// place in the form stays fixed.
QWidget* holder() {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Puts a new child in a box made by holder(). deleteLater() frees the old widgets only once
// control is back in the event loop, so they are hidden first; otherwise old and new would show
// together until then. Direct children are enough, since deeper widgets go with their parents.
void replaceIn(QWidget* holder, QWidget* child) {
    for (QWidget* old : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    holder->layout()->addWidget(child);
}

// The layout makes the form the frame's parent, so the frame and all it holds are deleted with the
// form.
void fill(QWidget* form, QWidget* frame) {
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

}  // namespace

// Counts calendar days, weekends included: sent on 20 January with 15 days to pay gives 4
// February. The days are tested before they are dereferenced, and a day that does not read gives
// none instead of a made-up date.
std::optional<QString> claimExpectedBy(const QString& sentOn, const std::optional<Json>& company) {
    const std::optional<long long> days = paymentDaysOf(company);
    const QDate sent = QDate::fromString(sentOn, Qt::ISODate);
    if (!days || !sent.isValid()) return std::nullopt;
    return sent.addDays(*days).toString(Qt::ISODate);
}

SentDayRange sentDayRange(const QString& madeOn, const QString& sentOn, QDate today) {
    // The first ten characters are the date part, so a making time with a clock part after the
    // date still reads.
    QDate first = QDate::fromString(madeOn.left(10), Qt::ISODate);
    if (!first.isValid()) first = QDate(today.year() - 1, 1, 1);
    // Keeps the range from being upside down: a claim made on 12 March while today is 10 March
    // gives 10 March as both first and last day.
    if (first > today) first = today;
    // The picker opens on the day already chosen, or on today when that text is not an ISO date.
    const QDate chosen = QDate::fromString(sentOn, Qt::ISODate);
    return {.first = first, .last = today, .initial = chosen.isValid() ? chosen : today};
}

// Builds the wide or the full-screen body from the same fields, then wraps it in the dialog frame.
// The scope is kept by reference and must outlive the form, while the claim and company are the
// form's own copies. The sent day starts as today in Cairo.
MarkSentForm::MarkSentForm(const CreditScope& scope, bool fullScreen, Json claim, std::optional<Json> company,
                           std::function<void(std::optional<bool>)> close, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      claim_(std::move(claim)),
      company_(std::move(company)),
      close_(std::move(close)),
      sentOn_(cairoToday()),
      fullScreen_(fullScreen) {
    const Json& totals = creditObject(claim_, "totals");
    // The company is optional: without one, or with nothing in claimsSentBy, the form says that
    // the way of sending is not set, and the claim can still be marked sent.
    const QString sentBy = company_ ? creditText(*company_, "claimsSentBy") : QString();
    const QString how = sentBy.isEmpty()
                            ? L::tr(QStringLiteral("Not set on the company"), QStringLiteral("غير محددة في الشركة"))
                            : (L::isArabic() ? firstStrongIsolate(sentBy) + QStringLiteral(" (إعداد الشركة)")
                                             : sentBy + QStringLiteral(" (the company's setting)"));
    const QString made = creditShortDay(creditText(claim_, "madeOn"));
    dayButton_ = new TvButton(actionStyle(TvButtonKind::secondary, 48));
    dayButton_->setObjectName(QStringLiteral("mark-sent-date"));
    // The range is worked out on each press, so a form left open past midnight offers the new day,
    // and the picker opens on the day chosen last.
    connect(dayButton_, &QPushButton::clicked, this, [this] {
        const SentDayRange range = sentDayRange(creditText(claim_, "madeOn"), sentOn_, cairoTodayDate());
        pickDate(this, range.first, range.last, range.initial, [this](QDate day) { setSentOn(day.toString(Qt::ISODate)); });
    });
    if (fullScreen) dayButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget* sentField = labeledField(L::tr(QStringLiteral("Sent on"), QStringLiteral("أُرسلت في")), dayButton_);
    // Left empty here; refresh() fills it, because the expected day depends on the chosen sent
    // day.
    expected_ = holder();
    const QString howLabel = L::tr(QStringLiteral("How"), QStringLiteral("الطريقة"));
    const QString byLabel = L::tr(QStringLiteral("By"), QStringLiteral("بواسطة"));
    std::vector<QWidget*> body;
    std::optional<QString> subtitle;
    QString title = L::tr(QStringLiteral("Mark sent"), QStringLiteral("تعليم كمُرسلة"));
    // The full-screen form uses the claim number as its title and has room for the status and the
    // claimed sum as cards. The other layout keeps the action as title and puts number, company
    // and sum on one line.
    if (fullScreen) {
        title = creditText(claim_, "number");
        subtitle = companyName(claim_) + QStringLiteral(" · ") +
                   (L::isArabic() ? formatMonthYear(creditText(claim_, "month"), true) : creditText(claim_, "monthName"));
        body.push_back(new StatusChip(serverLine(claim_, "statusBasis"), TvTone::warn, true));
        body.push_back(new PhoneCard(
            {.title = L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")),
             .subtitle = creditMoney(scope_, totals, "claimed"),
             .thirdLine = L::tr(QStringLiteral("%1 prescriptions · total %2 − co-pays %3 · discount %4"),
                                QStringLiteral("%1 روشتة · الإجمالي %2 − التحمل %3 · الخصم %4"))
                              .arg(creditText(claim_, "lineCount"), amountOf(totals, "total"), amountOf(totals, "copay"),
                                   amountOf(totals, "discount")),
             .fourthLine = serverLine(creditObject(claim_, "basis"), "claimed"),
             .key = QStringLiteral("mark-sent-claimed")}));
        body.push_back(sentField);
        body.push_back(new PhoneCard({.title = howLabel, .thirdLine = how, .key = QStringLiteral("mark-sent-how")}));
        body.push_back(new PhoneCard({.title = byLabel, .thirdLine = scope_.userName, .key = QStringLiteral("mark-sent-by")}));
        body.push_back(expected_);
        body.push_back(dateRule(made, L::tr(QStringLiteral("A claim takes payments only once it is marked sent."),
                                            QStringLiteral("لا تقبل المطالبة سدادًا إلا بعد تعليمها كمُرسلة."))));
    } else {
        body.push_back(mutedLine(QStringList{creditText(claim_, "number"), companyName(claim_),
                                             L::tr(QStringLiteral("claimed %1"), QStringLiteral("المطالب به %1"))
                                                 .arg(creditMoney(scope_, totals, "claimed"))}
                                     .join(QStringLiteral(" · "))));
        body.push_back(sentField);
        body.push_back(keyValueLine(howLabel, how));
        body.push_back(keyValueLine(byLabel, scope_.userName));
        body.push_back(expected_);
        body.push_back(dateRule(made, L::tr(QStringLiteral("Once sent, the claim takes payments and leaves Needs attention."),
                                            QStringLiteral("بعد إرسالها تقبل المطالبة السداد وتخرج من «يحتاج انتباهك»."))));
    }
    fill(this, creditDialogFrame(
                   {.title = title,
                    .subtitle = subtitle,
                    .body = body,
                    .action = [this](bool stretch) -> QWidget* {
                        return new SubmitButton({.label = L::tr(QStringLiteral("Mark sent"), QStringLiteral("تعليم كمُرسلة")),
                                                 .action = [this] { return send(); },
                                                 .list = claimsList(),
                                                 .onDone = [this] {
                                                     // done_ is set only after the service accepted the
                                                     // change, so a send that failed cannot close the
                                                     // dialog as a success.
                                                     if (done_) close_(true);
                                                 },
                                                 .stretch = stretch,
                                                 .failureText = claimFailureText(),
                                                 .key = QStringLiteral("mark-sent-confirm")});
                    },
                    .width = 512},
                   fullScreen, [this] { close_(std::nullopt); }));
    // Must come after dayButton_ and expected_ exist, since refresh() writes to both without a
    // null check.
    refresh();
}

// The single way the day changes after construction; it stores an ISO text, the form in which
// send() passes it on, and redraws what depends on it.
void MarkSentForm::setSentOn(const QString& day) {
    sentOn_ = day;
    refresh();
}

// Redraws the day button and the expected line from sentOn_. With 15 days to pay and 20 January as
// the sent day, the line shows 4 February together with the sum it came from, 20 January + 15
// days.
void MarkSentForm::refresh() {
    dayButton_->setText(creditDay(sentOn_));
    const std::optional<QString> expected = claimExpectedBy(sentOn_, company_);
    // Dereferencing the days is sound here because claimExpectedBy gives a day only when
    // paymentDaysOf found a number for the same company.
    const QString sum = expected ? L::tr(QStringLiteral("%1 + %2 days to pay"), QStringLiteral("%1 + %2 يومًا للسداد"))
                                       .arg(creditShortDay(sentOn_), QString::number(*paymentDaysOf(company_)))
                                 : QString();
    const QString label = L::tr(QStringLiteral("Expected by"), QStringLiteral("متوقع بحلول"));
    // The expected line is made anew on each refresh in the style of the current layout; both
    // styles carry the same object name key, so it can be found either way.
    QWidget* shown = nullptr;
    if (fullScreen_) {
        shown = new PhoneCard({.title = label,
                               .subtitle = expected ? std::optional(creditShortDay(*expected)) : std::nullopt,
                               .thirdLine = expected ? sum : noDate(),
                               .key = QStringLiteral("mark-sent-expected")});
    } else {
        shown = keyValueLine(label, expected ? creditShortDay(*expected) + QStringLiteral(" = ") + sum : noDate());
        shown->setObjectName(QStringLiteral("mark-sent-expected"));
    }
    replaceIn(expected_, shown);
}

// Runs as the submit button's action. An exception from the service leaves through the co_await
// before done_ is set, so the form stays open for another try.
QCoro::Task<void> MarkSentForm::send() {
    // The dialog can be destroyed while the request is under way. The guarded pointer turns null
    // then, and the local copy of the API pointer keeps the API alive until the answer arrives, so
    // nothing after the wait relies on the form still existing.
    QPointer<MarkSentForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    QCoro::Task<Json> sent = api->markSent(creditText(claim_, "id").toStdString(), sentOn_.toStdString());
    co_await std::move(sent);
    if (self) self->done_ = true;
}

// Builds the write-off form. It starts with an empty reason, so the closing refresh() shows the
// "required" line and disables the submit button until something is typed.
CloseClaimForm::CloseClaimForm(const CreditScope& scope, bool fullScreen, Json claim,
                               std::function<void(std::optional<bool>)> close, QWidget* parent)
    : QWidget(parent), scope_(scope), claim_(std::move(claim)), close_(std::move(close)), reason_(new QLineEdit) {
    const Json& settled = creditObject(claim_, "settled");
    reason_->setObjectName(QStringLiteral("close-reason"));
    reason_->setMinimumHeight(48);
    reason_->setMaxLength(500);
    // Each keystroke rechecks the reason. The connection is made before required_ is assigned,
    // which works because no text changes until the constructor has finished.
    connect(reason_, &QLineEdit::textChanged, this, [this] { refresh(); });
    required_ = new TextView(L::tr(QStringLiteral("A reason is required."), QStringLiteral("السبب مطلوب.")),
                             {.size = 13, .color = toneRoles(TvTone::error).foreground});
    required_->setObjectName(QStringLiteral("close-reason-required"));
    // Spells out how the open sum comes about: claimed 1,000 − received 600 − withheld 50 −
    // rejected 100 leaves 250. The result shown beside it is the service's own "open" figure, not
    // one calculated here.
    const QString made = QStringList{amountOf(creditObject(claim_, "totals"), "claimed"), amountOf(settled, "received"),
                                     amountOf(settled, "withheld"), amountOf(settled, "rejected")}
                             .join(QStringLiteral(" − "));
    std::vector<QWidget*> body{
        mutedLine(creditText(claim_, "number") + QStringLiteral(" · ") + companyName(claim_)),
        amountLine(L::tr(QStringLiteral("Still open = "), QStringLiteral("المتبقي = ")) + made, creditMoney(scope_, settled, "open"),
                   true, std::nullopt, QStringLiteral("close-open")),
        labeledField(L::tr(QStringLiteral("Reason (required)"), QStringLiteral("السبب (مطلوب)")), reason_),
        required_,
        mutedLine(L::tr(QStringLiteral("Closing writes the %1 off as rejected, with this reason. The claim becomes Closed "
                                       "and takes no more payments."),
                        QStringLiteral("الإغلاق يشطب %1 كمرفوض بهذا السبب. تصبح المطالبة مغلقة ولا تقبل سدادًا بعد ذلك."))
                      .arg(amountOf(settled, "open")))};
    fill(this, creditDialogFrame(
                   {.title = L::tr(QStringLiteral("Close the claim"), QStringLiteral("إغلاق المطالبة")),
                    .body = body,
                    .action = [this](bool stretch) -> QWidget* {
                        // The frame calls this function to get its button, and submit_ is kept so
                        // that refresh() can enable or disable it.
                        submit_ = new SubmitButton({.label = L::tr(QStringLiteral("Close the claim"), QStringLiteral("إغلاق المطالبة")),
                                                    .action = [this] { return send(); },
                                                    .list = claimsList(),
                                                    .onDone = [this] {
                                                        if (done_) close_(true);
                                                    },
                                                    .kind = TvButtonKind::delete_,
                                                    .stretch = stretch,
                                                    .failureText = claimFailureText(),
                                                    .key = QStringLiteral("close-confirm")});
                        return submit_;
                    },
                    .width = 552},
                   fullScreen, [this] { close_(std::nullopt); }));
    refresh();
}

// A reason made of blanks counts as none. submit_ is tested because it stays null until the frame
// has asked for its button.
void CloseClaimForm::refresh() {
    const bool given = !reason_->text().trimmed().isEmpty();
    required_->setVisible(!given);
    if (submit_) submit_->button()->setEnabled(given);
}

QCoro::Task<void> CloseClaimForm::send() {
    QPointer<CloseClaimForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    QCoro::Task<Json> sent =
        api->closeClaim(creditText(claim_, "id").toStdString(), reason_->text().trimmed().toStdString());
    co_await std::move(sent);
    if (self) self->done_ = true;
}

// The claim and company are moved into the builder function and copied from there into the form,
// so the caller's objects need not live as long as the dialog. The form is given the scope that
// showCreditDialog hands to the builder, not the caller's own.
QCoro::Task<std::optional<bool>> showMarkSentDialog(QWidget* opener, const CreditScope& scope, Json claim,
                                                    std::optional<Json> company) {
    QCoro::Task<std::optional<bool>> shown = showCreditDialog<bool>(
        opener, scope,
        [claim = std::move(claim), company = std::move(company)](const CreditScope& inner, bool fullScreen,
                                                                 std::function<void(std::optional<bool>)> close) -> QWidget* {
            return new MarkSentForm(inner, fullScreen, claim, company, std::move(close));
        });
    co_return co_await std::move(shown);
}

// Works like showMarkSentDialog but needs no company, since closing depends on the claim's figures
// and the typed reason alone.
QCoro::Task<std::optional<bool>> showCloseClaimDialog(QWidget* opener, const CreditScope& scope, Json claim) {
    QCoro::Task<std::optional<bool>> shown = showCreditDialog<bool>(
        opener, scope,
        [claim = std::move(claim)](const CreditScope& inner, bool fullScreen,
                                   std::function<void(std::optional<bool>)> close) -> QWidget* {
            return new CloseClaimForm(inner, fullScreen, claim, std::move(close));
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera
