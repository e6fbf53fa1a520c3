/*
 * Keeps the state behind the chart page and answers what the page shows and allows. start() runs
 * the first load(), a successful load goes through show(), and a change of the tree, the failure,
 * the search or the opened accounts ends in changed(), after which rows() gives the rows for the
 * new state. While a search has text, toggle() and tap() leave the opened accounts as they are.
 * What the user may do is read from the workspace on every call.
 */
#include "features/accounting/journal/chart_controller.h"

#include <QPointer>

#include "features/accounting/journal/journal_api.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

ChartController::ChartController(const AccountingScope& scope, std::string asOf, QObject* parent)
    : QObject(parent), scope_(scope), asOf_(std::move(asOf)) {}


bool ChartController::searching() const { return !isBlankText(search_); }

std::vector<ChartRow> ChartController::rows() const {
    if (!roots_) return {};
    return chartRows(*roots_, search_, expanded_);
}

void ChartController::start() {
    if (started_) return;
    // Set before the load, so a second start() while the first load is still waiting does nothing.
    // The task can be dropped because load() reports its outcome through changed().
    started_ = true;
    static_cast<void>(load());
}

QCoro::Task<void> ChartController::load() {
    QPointer<ChartController> self(this);
    // Each load takes a new number and gives way once a newer one has started: with loads 1 and 2
    // running, the answer of 1 finds generation_ at 2 and is dropped, whether it succeeded or
    // failed. The old tree stays in roots_ meanwhile.
    const int generation = ++generation_;
    failure_.reset();
    emit changed();
    try {
        QCoro::Task<std::vector<AccountNode>> reading = journalApiOf(scope_).accounts(asOf_, scope_.workspace().branchId());
        std::vector<AccountNode> roots = co_await std::move(reading);
        // The pointer is tested first because generation_ is a member and must not be read once
        // the controller is gone.
        if (!self || generation != generation_) co_return;
        show(std::move(roots));
        co_return;
    } catch (const AccountingFailure& failed) {
        if (!self || generation != generation_) co_return;
        failure_ = failed;
    }
    emit changed();
}

void ChartController::show(std::vector<AccountNode> roots) {
    // Has to come before the move below, which takes the contents of `roots`. Later trees leave
    // expanded_ alone, so a reload does not undo what the user opened or closed.
    if (!everLoaded_) expanded_ = chartGroups(roots);
    everLoaded_ = true;
    failure_.reset();
    roots_ = std::move(roots);
    emit changed();
}

void ChartController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    emit changed();
}

void ChartController::toggle(const std::string& id) {
    if (searching()) return;
    const QString key = QString::fromStdString(id);
    // remove() returns false when the key was not in the set, which means the account was closed,
    // so it is inserted.
    if (!expanded_.remove(key)) expanded_.insert(key);
    emit changed();
}

std::optional<QString> ChartController::tap(const AccountNode& account) {
    if (account.level >= 3) return ledgerPath(account);
    if (!searching() && !account.children.empty()) toggle(account.id);
    return std::nullopt;
}

bool ChartController::custom() const {
    // Without settings the mode counts as not custom.
    const auto& settings = scope_.workspace().settings();
    return settings && settings->custom();
}

bool ChartController::mayArchive(const AccountNode& account) const {
    return archivable(account, custom(), scope_.workspace().can("setup"));
}

bool ChartController::mayAdd() const { return roots_ && scope_.workspace().can("setup"); }

QString ChartController::heading() const {
    const QString count = QString::number(roots_ ? activeAccounts(*roots_) : 0);
    return ToveraLanguage::tr(count + QStringLiteral(" accounts · groups and the main accounts"),
                              count + QStringLiteral(" حسابًا · المجموعات والحسابات الرئيسية"));
}

QString ChartController::subtitle() const {
    const bool arabic = ToveraLanguage::isArabic();
    // asOf_ does not change after construction, so this stays the day of the balances even when
    // the page is left open past midnight.
    const QString asOf = formatBusinessDate(QString::fromStdString(asOf_), arabic);
    const bool chosen = scope_.workspace().branchId().has_value();
    // Revenue and expenses hold a year's result until its close moves it to retained earnings.
    if (!arabic) {
        return QStringLiteral("Balances as of ") + asOf + (chosen ? QStringLiteral(", chosen branch only") : QString()) +
               QStringLiteral(" · assets, liabilities and equity from the start of the books, revenue and expenses "
                              "of the years not closed yet · each on its own side: debit − credit for assets and "
                              "expenses, credit − debit for liabilities, equity and revenue · a group adds its accounts");
    }
    return QStringLiteral("الأرصدة في ") + asOf + (chosen ? QStringLiteral("، للفرع المختار فقط") : QString()) +
           QStringLiteral(" · الأصول والخصوم وحقوق الملكية منذ بداية الدفاتر، والإيرادات والمصروفات للسنوات التي لم "
                          "تُقفل بعد · كل رصيد على جانبه: مدين − دائن للأصول والمصروفات، ودائن − مدين للخصوم وحقوق "
                          "الملكية والإيرادات · المجموعة تجمع حساباتها");
}

QString ChartController::archiveRule() const {
    const QString rule = ToveraLanguage::tr(
        QStringLiteral("Archive: Custom mode only, for an account that is not built in, has a zero balance and no open "
                       "sub-accounts."),
        QStringLiteral("الأرشفة: في الوضع المخصص فقط، لحساب غير مدمج رصيده صفر وبلا حسابات فرعية مفتوحة."));
    if (custom()) return rule;
    return rule + ToveraLanguage::tr(QStringLiteral(" This pharmacy is in Automatic mode."),
                                     QStringLiteral(" هذه الصيدلية في الوضع التلقائي."));
}

}  // namespace tovera
