/*
 * Holds what the accounting home shows and reloads it when the month or the branch changes. A load
 * reads the home figures, then the attention items, then the statements if the figures count some,
 * and stores them together once all have arrived. The branch lives in the shared workspace while
 * the picked month lives here. Each stored answer or failure raises the revision before changed()
 * goes out, which is how the screen knows that it must redraw.
 */
#include "features/accounting/home/home_controller.h"

#include <QPointer>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/home/home_api.h"
#include "protocol/identity/user_identity.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

int digits(const std::string& text, std::size_t from, std::size_t count) {
    // Text that isn't a number gives 0. The start position must lie within the text or substr
    // throws, which homeMonths rules out by checking the length first.
    return QString::fromStdString(text.substr(from, count)).toInt();
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// A start of 2025-01-15 and a today of 2025-03-10 give 2025-03-01, 2025-02-01 and 2025-01-01, in
// that order.
HomeController::MonthChoices homeMonths(const std::string& start, const std::string& today) {
    if (today.size() < 7) return {{start, formatMonthYear(QString::fromStdString(start), ToveraLanguage::isArabic())}};
    int year = digits(today, 0, 4);
    int month = digits(today, 5, 2);
    // A start too short to hold a month falls back to today's month, which leaves a single choice.
    const QString bound = QString::fromStdString((start.size() >= 7 ? start : today).substr(0, 7));
    HomeController::MonthChoices choices;
    while (choices.size() < 24) {
        const QString yearMonth = QStringLiteral("%1-").arg(year, 4, 10, QLatin1Char('0')) + twoDigits(month);
        const QString value = yearMonth + QStringLiteral("-01");
        choices.emplace_back(value.toStdString(), formatMonthYear(value, ToveraLanguage::isArabic()));
        // Year and month are padded with zeros, so comparing the texts compares the dates. The
        // test comes after the month is added, so the start month is included, and a start later
        // than today still yields today's month.
        if (yearMonth <= bound) break;
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return choices;
}

HomeController::HomeController(const AccountingScope& scope, QObject* parent) : QObject(parent), scope_(scope) {}

void HomeController::start() {
    if (started_) return;
    started_ = true;
    AccountingWorkspace& workspace = scope_.workspace();
    const AccountingSession& session = workspace.session();
    // Comes before the load, which reads the workspace's branch for its request. A branch already
    // chosen is kept.
    if (!workspace.branchId() && session.login() && !signedInOwner(session) && !session.branches().empty()) {
        workspace.presetBranchId(session.branches().front().id());
    }
    static_cast<void>(load());
}

QCoro::Task<void> HomeController::load() {
    QPointer<HomeController> self(this);
    // A retry takes the failure off the screen at once. The revision has to rise as well, or the
    // screen would skip this signal; with no failure held, nothing is signalled and the old answer
    // stays up.
    if (failure_) {
        failure_.reset();
        ++revision_;
        emit changed();
    }
    AccountingWorkspace& workspace = scope_.workspace();
    const CloudHomeApi api = homeApiOf(scope_);
    std::optional<AccountingFailure> failure;
    try {
        QCoro::Task<AccountingHome> reading = api.home(workspace.branchId(), month_);
        AccountingHome home = co_await std::move(reading);
        if (!self) co_return;
        QCoro::Task<std::vector<AttentionItem>> listing = api.attention();
        std::vector<AttentionItem> items = co_await std::move(listing);
        if (!self) co_return;
        std::vector<std::string> statements;
        // With a count of zero the request is spared, and the empty list replaces the ids of the
        // last answer.
        if (home.attention.statementsInProgress > 0) {
            QCoro::Task<std::vector<std::string>> matching = api.statementsBeingMatched();
            statements = co_await std::move(matching);
            if (!self) co_return;
        }
        // No await stands between these lines, so the screen can't see figures of one load beside
        // the items of another.
        home_ = std::move(home);
        items_ = std::move(items);
        statements_ = std::move(statements);
        ++revision_;
        emit changed();
        co_return;
    } catch (const AccountingFailure& failed) {
        failure = failed;
    }
    if (!self) co_return;
    const std::vector<OwnerBranch>& branches = workspace.session().branches();
    // The service wants a branch and none is chosen: take the first and load again, without
    // showing the failure. Asking that no branch be chosen keeps a refusal that comes despite one
    // from repeating this.
    if (failure->kind() == AccountingFailure::Kind::refused && failure->code() == "BRANCH_REQUIRED" &&
        !workspace.branchId() && !branches.empty()) {
        workspace.setBranchId(branches.front().id());
        static_cast<void>(load());
        co_return;
    }
    // The workspace is loaded again too, but the failure is still kept and shown here.
    if (failure->kind() == AccountingFailure::Kind::notSetUp) static_cast<void>(workspace.load());
    failure_ = std::move(failure);
    // Without an answer the next load shows the spinner, and the month choices are empty.
    home_.reset();
    ++revision_;
    emit changed();
}

void HomeController::pickMonth(std::string month) {
    // Kept for later loads as well, so a change of branch stays on the picked month.
    month_ = std::move(month);
    static_cast<void>(load());
}

void HomeController::pickBranch(std::optional<std::string> branchId) {
    scope_.workspace().setBranchId(std::move(branchId));
    static_cast<void>(load());
}

HomeController::MonthChoices HomeController::monthChoices() const {
    if (!home_) return {};
    const auto& settings = scope_.workspace().settings();
    // Without settings, the month of the answer serves as the start, so the choices run from today
    // back to it.
    const std::string start = settings ? settings->accountingStartDate : home_->month;
    return homeMonths(start, home_->today);
}

HomeController::BranchChoices HomeController::branchChoices() const {
    return tovera::branchChoices(scope_.workspace().session());
}

QString HomeController::subtitle() const {
    // The answer's month wins over the picked one, as the heading must name the month of the
    // figures on screen; the picked one is used until an answer is there.
    const std::optional<std::string> month = home_ ? std::optional(home_->month) : month_;
    QString branch = ToveraLanguage::tr(QStringLiteral("all branches"), QStringLiteral("كل الفروع"));
    for (const OwnerBranch& shown : scope_.workspace().session().branches()) {
        // No chosen branch equals no id, so the words for all branches stay; they also stay for an
        // id that isn't among the session's branches.
        if (scope_.workspace().branchId() == shown.id()) branch = QString::fromStdString(shown.name());
    }
    const QString rest = ToveraLanguage::tr(
        QStringLiteral(" · the books post themselves from every sale, receipt, Count and payout"),
        QStringLiteral(" · تُسجَّل القيود تلقائيًا من كل بيع واستلام وجرد ومسحوبات"));
    const QString head = month ? formatMonthYear(QString::fromStdString(*month), ToveraLanguage::isArabic()) + QStringLiteral(" · ")
                               : QString();
    return head + branch + rest;
}

}  // namespace tovera
