/*
 * Holds the state of one account's ledger: the month, the sub-account choice, the page asked for
 * and the last page received. Changes of filter and page turns end in load(), which reads through
 * the journal API and emits changed for a view to redraw from. The branch is kept in the workspace
 * and read afresh for each query. The remaining methods turn the received page into signs, ranges
 * and sentences.
 */
#include "features/accounting/journal/ledger_controller.h"

#include <QPointer>

#include "features/accounting/home/home_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "router/route.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// Only a side of exactly "CREDIT" selects the credit view; another value, or none, gives the debit
// view. A location without an account yields an empty id.
LedgerRoute ledgerRouteOf(const QString& location) {
    return {routeParameter(kLedgerRoute, location, QStringLiteral("account")).value_or(QString()).toStdString(),
            queryParameter(location, QStringLiteral("side")) == QStringLiteral("CREDIT")};
}

// Page 3 of size 50 with 20 lines out of 120 gives first 101 and last 101 + 20 - 1 = 120, so
// previous is true and next is false. The last line is counted from the lines received, not the
// page size, which keeps a short final page right. With a total of 0, first and last keep their
// defaults.
LedgerRange ledgerRange(const LedgerPage& page) {
    LedgerRange range{.total = page.total};
    if (page.total > 0) {
        range.first = (page.page - 1) * page.pageSize + 1;
        range.last = range.first + static_cast<std::int64_t>(page.lines.size()) - 1;
    }
    range.previous = page.page >= 2;
    range.next = range.last < page.total;
    return range;
}

// The first eight characters of a YYYY-MM-DD day are "YYYY-MM-", and adding "01" makes the first
// of the current month. It reads the member today_ because the parameter has been moved from, so
// today_ must stay declared before month_.
LedgerController::LedgerController(const AccountingScope& scope, LedgerRoute route, std::string today, QObject* parent)
    : QObject(parent), scope_(scope), route_(std::move(route)), today_(std::move(today)), month_(today_.substr(0, 8) + "01") {}

// The current month ends at today and a past one at its last day: seen on the 17th, a month of 31
// days stops at the 17th. Comparing the strings orders them as days only while both are
// YYYY-MM-DD.
std::string LedgerController::to() const { return std::min(monthEnd(month_), today_); }

LedgerQuery LedgerController::query() const {
    return {route_.accountId, month_, to(), scope_.workspace().branchId(), includeSubAccounts_};
}

void LedgerController::start() {
    if (started_) return;
    started_ = true;
    static_cast<void>(load());
}

// Each call takes a new generation number, and an answer counts only if its number is still the
// latest: if load 5 starts while 4 is waiting, the result or failure of 4 is dropped. The
// controller may be destroyed during the wait, so self is tested before any member is read. The
// first changed lets the view drop an old failure at once; page_ is kept until a new page arrives.
QCoro::Task<void> LedgerController::load() {
    QPointer<LedgerController> self(this);
    const int generation = ++generation_;
    failure_.reset();
    emit changed();
    const CloudJournalApi api = journalApiOf(scope_);
    try {
        QCoro::Task<LedgerPage> reading = api.ledger(query(), pageAsked_);
        LedgerPage page = co_await std::move(reading);
        if (!self || generation != generation_) co_return;
        show(std::move(page));
        co_return;
    } catch (const AccountingFailure& failed) {
        if (!self || generation != generation_) co_return;
        failure_ = failed;
    }
    emit changed();
}

void LedgerController::show(LedgerPage page) {
    failure_.reset();
    page_ = std::move(page);
    emit changed();
}

// A page number belongs to the selection it was counted in, so a new month, branch or sub-account
// choice starts again at page 1.
void LedgerController::change() {
    pageAsked_ = 1;
    static_cast<void>(load());
}

void LedgerController::pickMonth(std::string month) {
    month_ = std::move(month);
    change();
}

void LedgerController::pickBranch(std::optional<std::string> branchId) {
    scope_.workspace().setBranchId(std::move(branchId));
    change();
}

void LedgerController::setIncludeSubAccounts(bool include) {
    includeSubAccounts_ = include;
    change();
}

void LedgerController::previous() {
    if (!page_ || !ledgerRange(*page_).previous) return;
    pageAsked_ = static_cast<int>(page_->page) - 1;
    static_cast<void>(load());
}

// Counts from the page on display, not from pageAsked_: with page 3 shown, two quick presses both
// ask for page 4 and none is skipped. previous() works the same way.
void LedgerController::next() {
    if (!page_ || !ledgerRange(*page_).next) return;
    pageAsked_ = static_cast<int>(page_->page) + 1;
    static_cast<void>(load());
}

// Amounts are taken as debit minus credit, so the credit view only turns the sign: a balance of
// -250 reads as 250.
std::string LedgerController::side(const std::string& amount) const { return route_.creditSide ? negate(amount) : amount; }

QString LedgerController::what(const LedgerLine& line) const {
    QStringList parts{entryName(line.narration, line.sourceType)};
    if (line.contactName) parts << text(*line.contactName);
    if (line.memo && !line.memo->empty()) parts << text(*line.memo);
    return parts.join(QStringLiteral(" · "));
}

std::vector<std::pair<std::string, QString>> LedgerController::monthChoices() const {
    const auto& settings = scope_.workspace().settings();
    return homeMonths(settings ? settings->accountingStartDate : std::string(), today_);
}

QString LedgerController::rangeText() const {
    const LedgerRange range = page_ ? ledgerRange(*page_) : LedgerRange{};
    const QString shown = QString::number(range.first) + QStringLiteral("–") + QString::number(range.last);
    const QString total = QString::number(range.total);
    return ToveraLanguage::tr(QStringLiteral("Lines ") + shown + QStringLiteral(" of ") + total,
                              QStringLiteral("الأسطر ") + shown + QStringLiteral(" من ") + total);
}

// The code, dates and sub-account words come from the page received, so they still fit the lines
// shown while another load is under way. The rule it words, in the debit view: opening 100, then a
// debit of 30 and a credit of 50, gives balances of 130 and 80, and 80 is the closing.
QString LedgerController::explanation() const {
    if (!page_) return {};
    const bool arabic = ToveraLanguage::isArabic();
    const QString code = text(page_->code);
    const QString from = formatBusinessDate(text(page_->from), arabic);
    const QString to = formatBusinessDate(text(page_->to), arabic);
    const bool chosen = scope_.workspace().branchId().has_value();
    const QString sides = route_.creditSide ? ToveraLanguage::tr(QStringLiteral("credit − debit"), QStringLiteral("دائن − مدين"))
                                            : ToveraLanguage::tr(QStringLiteral("debit − credit"), QStringLiteral("مدين − دائن"));
    if (!arabic) {
        return QStringLiteral("Posted lines of ") + code + (page_->includeSubAccounts ? QStringLiteral(" and its sub-accounts") : QString()) +
               QStringLiteral(" dated ") + from + QStringLiteral(" to ") + to + (chosen ? QStringLiteral(", chosen branch only") : QString()) +
               QStringLiteral(". Opening = ") + sides + QStringLiteral(" of the same lines before the first day. Balance = opening + ") +
               sides + QStringLiteral(" of every line up to this one, in date, entry number and line order; it runs on across pages. "
                                      "Closing = opening + ") +
               sides + QStringLiteral(" of the period.");
    }
    return QStringLiteral("الأسطر المرحّلة على ") + code + (page_->includeSubAccounts ? QStringLiteral(" وحساباته الفرعية") : QString()) +
           QStringLiteral(" بتاريخ ") + from + QStringLiteral(" إلى ") + to + (chosen ? QStringLiteral("، للفرع المختار فقط") : QString()) +
           QStringLiteral(". الافتتاحي = ") + sides + QStringLiteral(" لنفس الأسطر قبل اليوم الأول. الرصيد = الافتتاحي + ") + sides +
           QStringLiteral(" لكل سطر حتى هذا السطر، بترتيب التاريخ ورقم القيد ورقم السطر؛ ويستمر عبر الصفحات. الختامي = الافتتاحي + ") +
           sides + QStringLiteral(" للفترة.");
}

QString LedgerController::exportTitle() const {
    return QStringLiteral("Account ledger ") + text(month_) + QStringLiteral(" to ") + text(to());
}

}  // namespace tovera
