/*
 * Shows the paid returns waiting for a decision and those already decided, and sends the user's
 * approval or refusal. The page keeps both lists, a working flag and the current failure; each
 * change to them is followed by render(), which builds the page anew from that state. load() fills
 * the lists, and decide() sends one decision and then runs load() so the page shows what the
 * server now holds. Both are coroutines that may outlive the page, so they check that it still
 * exists after waiting. The host at the end builds the page for the bound login.
 */
#include "features/returns/return_approvals_page.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/auth/user_account_parts.h"
#include "features/receiving/receiving_page_parts.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogTag = "return_approvals_screen";
// Enforced only by the reason field, which takes no more characters than this; decide() does not
// check the length again.
constexpr int kReasonLimit = 500;
constexpr int kPanelGap = 24;

const QString kSeparator = QStringLiteral(" · ");

// Failures are held as pairs of words and not as finished text, so render() picks the language
// each time it builds the notice.
const Words kReadFailed{QStringLiteral("Returns could not be read. Check the connection and try again."),
                        QStringLiteral("تعذرت قراءة المرتجعات. تحقق من الاتصال وحاول مرة أخرى.")};
const Words kAlreadyDecided{QStringLiteral("This return was already decided. The list is up to date now."),
                            QStringLiteral("تم البت في هذا المرتجع بالفعل. القائمة محدّثة الآن.")};
const Words kNotSaved{QStringLiteral("The decision was not saved. Try again."),
                      QStringLiteral("لم يُحفظ القرار. حاول مرة أخرى.")};

QString text(const std::string& value) { return QString::fromStdString(value); }

// The refusal's reason, trimmed (empty for none), or none when the user keeps the return waiting.
QCoro::Task<std::optional<QString>> askRefusalReason(QWidget* context) {
    // The field is created first because both the form content and the submit handler need it. The
    // handler captures the raw pointer, which is valid there since it runs while the dialog is
    // still shown.
    auto* reason = new QLineEdit;
    reason->setObjectName(QStringLiteral("return-refuse-reason"));
    reason->setMaxLength(kReasonLimit);
    wordsDirection(reason);
    QWidget* content = labeledField(L::tr(QStringLiteral("Reason (optional)"), QStringLiteral("السبب (اختياري)")), reason);
    const TvForm form{.title = L::tr(QStringLiteral("Refuse this return"), QStringLiteral("رفض هذا المرتجع")),
                      .submitLabel = L::tr(QStringLiteral("Refuse"), QStringLiteral("رفض")),
                      .width = 420,
                      .cancelLabel = L::tr(QStringLiteral("Keep it waiting"), QStringLiteral("إبقاؤه منتظرًا")),
                      .submitKey = QStringLiteral("return-refuse-confirm"),
                      .submitStyle = tvButton(TvButtonKind::delete_)};
    // The field dies with the dialog, so its text is taken when the dialog is submitted.
    auto given = std::make_shared<QString>();
    QPointer<TvFormDialog> dialog = new TvFormDialog(
        form, content,
        [reason, given](TvFormDialog& shown) {
            *given = trimmedText(reason->text());
            // Accepting comes after the text is stored: it ends the wait below, and the dialog
            // deletes itself and the field on closing.
            shown.accept();
        },
        context->window());
    dialog->setObjectName(QStringLiteral("return-refuse-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await dialogResult(dialog);
    // Any other way of closing counts as keeping the return waiting. An accepted dialog with a
    // blank field gives an empty string instead, so the caller can tell a refusal without a reason
    // from no refusal.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *given;
}

}  // namespace

// ---- The words ----

QString ReturnApprovalsPage::title(const ReturnRequest& request) {
    // The order number is kept left to right so it reads the same inside Arabic text; without one,
    // general words stand in its place.
    QString words = request.orderNumber() ? ltrIsolate(text(*request.orderNumber()))
                                          : L::tr(QStringLiteral("Paid order"), QStringLiteral("طلب مدفوع"));
    if (request.branchName()) words += kSeparator + firstStrongIsolate(text(*request.branchName()));
    return words;
}

QString ReturnApprovalsPage::line(const ReturnRequestLine& line) {
    // Each part that comes from data is isolated on its own, so that an Arabic name beside a Latin
    // unit or batch does not reorder the line. With the unit "box" and no batch, the parts are the
    // name, the quantity followed by "box", "no batch" and the expiry words.
    QString quantity = displayDecimal(text(line.quantity()), 0);
    if (line.unit()) quantity += QStringLiteral(" ") + firstStrongIsolate(text(*line.unit()));
    const QString batch = line.batch() ? L::tr(QStringLiteral("batch"), QStringLiteral("التشغيلة")) + QStringLiteral(" ") +
                                             ltrIsolate(text(*line.batch()))
                                       : L::tr(QStringLiteral("no batch"), QStringLiteral("بدون تشغيلة"));
    // A missing expiry is passed on as none, which leaves its wording to expiryWords().
    const std::optional<QString> expiry = line.expiry() ? std::optional(text(*line.expiry())) : std::nullopt;
    return QStringList{firstStrongIsolate(text(line.name())), quantity, batch, expiryWords(expiry)}.join(kSeparator);
}

QString ReturnApprovalsPage::money(const std::optional<std::string>& amount) {
    // A missing amount shows as a dash, so it cannot be taken for zero.
    return amount ? displayDecimal(text(*amount)) : QStringLiteral("—");
}

QString ReturnApprovalsPage::refunds(const ReturnRequest& request) {
    // An empty list of refunds is worded as cash. Otherwise each entry gives its name and amount,
    // so two entries read "Refund to" followed by both pairs with a separator between them.
    if (request.refunds().empty()) return L::tr(QStringLiteral("Refund in cash"), QStringLiteral("الرد نقدًا"));
    QStringList parts;
    for (const auto& [name, amount] : request.refunds()) parts.push_back(firstStrongIsolate(text(name)) + QStringLiteral(" ") + money(amount));
    return L::tr(QStringLiteral("Refund to"), QStringLiteral("الرد إلى")) + QStringLiteral(" ") + parts.join(kSeparator);
}

QString ReturnApprovalsPage::decision(const ReturnRequest& request) {
    // A name or reason typed in the other script keeps its own direction.
    const QString trimmed = request.decidedByName() ? trimmedText(text(*request.decidedByName())) : QString();
    // The emptiness tests below read the trimmed text and not this isolated form, so a name made
    // of blanks counts as no name.
    const QString name = firstStrongIsolate(trimmed);
    if (request.approved()) {
        if (trimmed.isEmpty()) return L::tr(QStringLiteral("Approved"), QStringLiteral("تمت الموافقة"));
        return L::tr(QStringLiteral("Approved by ") + name, QStringLiteral("وافق عليه ") + name);
    }
    QString words = trimmed.isEmpty() ? L::tr(QStringLiteral("Refused"), QStringLiteral("مرفوض"))
                                      : L::tr(QStringLiteral("Refused by ") + name, QStringLiteral("رفضه ") + name);
    // Only a refusal shows its reason, since the approved branch has already returned. Without a
    // name, the reason "opened" gives "Refused · opened".
    if (request.reason()) words += kSeparator + firstStrongIsolate(text(*request.reason()));
    return words;
}

// ---- The page ----

ReturnApprovalsPage::ReturnApprovalsPage(CloudReturnApprovals approvals, QWidget* parent)
    : QWidget(parent), approvals_(std::move(approvals)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("return-approvals-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // Everything visible is rebuilt from the page's state, so a change of look needs nothing more
    // than another render().
    onLookChanged(this, [this] { render(); });
    render();
    // The task is not awaited: it runs up to its first wait, and the rest continues from the event
    // loop after the constructor has returned.
    load();
}

QCoro::Task<void> ReturnApprovalsPage::load() {
    // Becomes null if the page is destroyed during a wait. It has to be tested after each
    // co_await, before a member is touched.
    const QPointer<ReturnApprovalsPage> shown(this);
    working_ = true;
    failure_.reset();
    render();
    try {
        QCoro::Task<std::vector<ReturnRequest>> readingWaiting = approvals_.waiting();
        std::vector<ReturnRequest> waiting = co_await std::move(readingWaiting);
        if (!shown) co_return;
        QCoro::Task<std::vector<ReturnRequest>> readingDecided = approvals_.decided();
        std::vector<ReturnRequest> decided = co_await std::move(readingDecided);
        if (!shown) co_return;
        // Both lists are replaced together, after both reads have succeeded. If the second read
        // fails, the first result is dropped and the page keeps the pair it had.
        waiting_ = std::move(waiting);
        decided_ = std::move(decided);
    } catch (...) {
        // Logging touches no member, so it can come before the check that the page still exists.
        logFailure(kLogTag, std::current_exception());
        if (!shown) co_return;
        failure_ = kReadFailed;
    }
    // Reached after success and failure alike; without it the buttons would stay disabled.
    working_ = false;
    render();
}

QCoro::Task<void> ReturnApprovalsPage::decide(ReturnRequest request, bool approve) {
    // The request is a parameter by value, so it lives in the coroutine and its id stays valid
    // through the dialog and the render() below, whatever happens to the list or button it came
    // from.
    const QPointer<ReturnApprovalsPage> shown(this);
    std::optional<std::string> reason;
    if (!approve) {
        QCoro::Task<std::optional<QString>> asking = askRefusalReason(this);
        const std::optional<QString> given = co_await std::move(asking);
        // Leaving here is free of clean-up, because the working flag is set only once the user has
        // confirmed. The answer is tested before the page, but either one missing means that
        // nothing is sent.
        if (!given || !shown) co_return;
        // A blank reason is sent as none and not as an empty string.
        if (!given->isEmpty()) reason = given->toStdString();
    }
    working_ = true;
    failure_.reset();
    render();
    // Kept in a local for two reasons: co_await is not allowed inside a catch handler, so the
    // reload has to wait until after it, and load() clears failure_ when it starts.
    std::optional<Words> failed;
    try {
        QCoro::Task<ReturnRequest> deciding = approvals_.decide(request.id(), approve, std::move(reason));
        co_await std::move(deciding);
    } catch (const ProblemFailure& problem) {
        // A conflict (409) means that the return has been decided in the meantime, so its words
        // differ from those for a decision that could be tried again.
        failed = problem.problem().status() == 409 ? kAlreadyDecided : kNotSaved;
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        failed = kNotSaved;
    }
    if (!shown) co_return;
    // The lists are read again after a failed decision too. After a conflict this is what moves
    // the page on to the decided state, and it also clears the working flag set above.
    QCoro::Task<void> reading = load();
    co_await std::move(reading);
    // The read's own failure, when it failed, is the one shown.
    if (shown && failed && !failure_) {
        // load() has already rendered without this failure, so a second render() is needed to show
        // it.
        failure_ = failed;
        render();
    }
}

void ReturnApprovalsPage::render() {
    auto* refresh = new TvButton(tvButton(TvButtonKind::secondary), L::tr(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
    refresh->setObjectName(QStringLiteral("returns-refresh"));
    refresh->setLeading(new IconGlyph(QStringLiteral("refresh"), 20, &ToveraColors::text));
    // Disabled during a read or a decision, so a second load() cannot be started from here while
    // one is running.
    refresh->setEnabled(!working_);
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(refresh);

    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Returns"), QStringLiteral("المرتجعات")),
        .subtitle = L::tr(QStringLiteral("Paid returns Main asked to have approved. Nothing changes in stock or cash until "
                                         "you approve; Main then records the refund under your account."),
                          QStringLiteral("مرتجعات مدفوعة طلبت المحطة الرئيسية الموافقة عليها. لا يتغير المخزون أو النقد "
                                         "قبل موافقتك، ثم تسجل المحطة الرئيسية المسترد باسم حسابك.")),
        .titleKey = QStringLiteral("human-returns-title")};
    // The notice is added beside the content and does not replace it, so lists read earlier stay
    // visible after a failed refresh.
    if (failure_) setup.notices.push_back(userFailure(L::tr(*failure_), QStringLiteral("returns-failure")));
    setup.actions = actions;
    // The size is ignored: the panels are stacked in one column whatever the width.
    setup.content = [this](PageContentSize) { return content(); };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
}

QWidget* ReturnApprovalsPage::content() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPanelGap);
    column->addWidget(waitingPanel());
    column->addWidget(decidedPanel());
    column->addStretch(1);
    return holder;
}

QWidget* ReturnApprovalsPage::waitingPanel() {
    std::vector<QWidget*> children;
    // The bar is for the first read only. On a later read the previous list is still held, so its
    // entries stay in place with their buttons disabled.
    if (working_ && !waiting_) {
        auto* track = new QWidget;
        track->setFixedHeight(2);
        auto* progress = new BusyBar(track, true);
        progress->setBarKey(QStringLiteral("returns-waiting-progress"));
        children.push_back(progress);
    } else if (!waiting_ || waiting_->empty()) {
        children.push_back(userMuted(L::tr(QStringLiteral("No return is waiting. Main asks here when a cashier prepares one."),
                                           QStringLiteral("لا يوجد مرتجع بالانتظار. تطلب المحطة الرئيسية هنا عندما يجهز "
                                                          "الكاشير مرتجعًا.")),
                                     QStringLiteral("returns-waiting-empty")));
    } else {
        for (const ReturnRequest& request : *waiting_) {
            // The divider goes before every entry but the first: three requests give five
            // children, three entries with two dividers between them.
            if (!children.empty()) children.push_back(thinDivider(4));
            children.push_back(entry(request, true));
        }
    }
    QString subtitle;
    // The count appears once a read has succeeded, so an unread list shows no number while an
    // empty one shows 0.
    if (waiting_) {
        const QString n = QString::number(waiting_->size());
        subtitle = L::tr(n + QStringLiteral(" waiting"), n + QStringLiteral(" بالانتظار"));
    }
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Waiting for approval"), QStringLiteral("بانتظار الموافقة")),
                                 .subtitle = subtitle,
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("returns-waiting"));
    return panel;
}

QWidget* ReturnApprovalsPage::decidedPanel() {
    std::vector<QWidget*> children;
    // There is no progress state here: an unread list and an empty one look the same. Entries are
    // shown as they were read, with no date test behind the panel's title.
    if (!decided_ || decided_->empty()) {
        children.push_back(userMuted(L::tr(QStringLiteral("None yet."), QStringLiteral("لا يوجد بعد.")),
                                     QStringLiteral("returns-decided-empty")));
    } else {
        for (const ReturnRequest& request : *decided_) {
            if (!children.empty()) children.push_back(thinDivider(4));
            children.push_back(entry(request, false));
        }
    }
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Decided this week"), QStringLiteral("تم البت فيها هذا الأسبوع")),
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("returns-decided"));
    return panel;
}

QWidget* ReturnApprovalsPage::entry(const ReturnRequest& request, bool waiting) {
    const QString id = text(request.id());
    auto* box = new QWidget;
    // The request's id is part of the object names here and below, which tells the entries and
    // their buttons apart on one page.
    box->setObjectName(QStringLiteral("return-request-") + id);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    // The title takes the spare width and the amount keeps its own, aligned to the top so it stays
    // level with the first line of a title that wraps.
    heading->addWidget(new TextView(title(request), {.size = 15, .weight = QFont::Bold}), 1);
    heading->addWidget(isolatedText(money(request.grandTotal()), {.size = 15, .weight = QFont::Bold}), 0, Qt::AlignTop);
    column->addLayout(heading);
    for (const ReturnRequestLine& part : request.lines()) column->addWidget(userMuted(line(part)));
    column->addWidget(userMuted(refunds(request), QStringLiteral("return-request-refunds-") + id));

    if (waiting) {
        auto* approve = new TvButton(tvButton(TvButtonKind::primary), L::tr(QStringLiteral("Approve"), QStringLiteral("موافقة")));
        approve->setObjectName(QStringLiteral("return-approve-") + id);
        auto* refuse = new TvButton(tvButton(TvButtonKind::secondary), L::tr(QStringLiteral("Refuse"), QStringLiteral("رفض")));
        refuse->setObjectName(QStringLiteral("return-refuse-") + id);
        for (TvButton* button : {approve, refuse}) button->setEnabled(!working_);
        // Both handlers capture a copy of the request. The reference points into waiting_, whose
        // elements are replaced by load().
        connect(approve, &QPushButton::clicked, this, [this, request] { decide(request, true); });
        connect(refuse, &QPushButton::clicked, this, [this, request] { decide(request, false); });
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(approve);
        buttons->addWidget(refuse);
        buttons->addStretch(1);
        column->addLayout(buttons);
    } else {
        // The chip carries the whole outcome in its words, and its tone tells only approval from
        // refusal.
        auto* chip = new StatusChip(decision(request), request.approved() ? TvTone::ok : TvTone::error, true);
        chip->setObjectName(QStringLiteral("return-request-decision-") + id);
        auto* chipRow = new QHBoxLayout;
        chipRow->addWidget(chip);
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return box;
}

// ---- The host ----

namespace {

// Describes to the host how to build this page for a login: the session object first, then the
// screen that takes its approvals from it.
BoundPages approvalPages() {
    return boundPages(BoundWorkflow<ReturnApprovalsSession>{
        .unavailable = {},
        .hasJournal = [](const HumanAuthController&) { return true; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // The client and the login are both dereferenced, so they must be present by the
                // time the host asks for the session.
                return std::make_unique<ReturnApprovalsSession>(CloudReturnApprovals(*session.client(), *binding.login));
            },
        .screen = [](ReturnApprovalsSession& session) -> QWidget* { return new ReturnApprovalsPage(session.approvals()); },
    });
}

}  // namespace

ReturnApprovalsHost::ReturnApprovalsHost(HumanAuthController& controller, QWidget* parent)
    : LoginBoundHost(controller, approvalPages(), parent) {}

ReturnApprovalsPage* ReturnApprovalsHost::approvals() const {
    // Gives null while the host has no page, and also when the page's screen is some other widget,
    // so callers have to test the result.
    return page() != nullptr ? qobject_cast<ReturnApprovalsPage*>(page()->screen()) : nullptr;
}

}  // namespace tovera
