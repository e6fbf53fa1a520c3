/*
 * Computes the date ranges a report can be read for and builds the drop-downs that offer them,
 * along with branches and other choices. Dates travel as "YYYY-MM-DD" text, are parsed into
 * std::chrono values for month arithmetic and are written back zero-padded, so that plain string
 * comparison orders them by time. The period and as-of lists stop at the month the books start.
 * The period, compare and as-of pickers add the current value when their list lacks it, and pick()
 * makes the widget. No state is kept here: a choice goes out through onChanged.
 */
#include "features/accounting/reports/report_filters.h"

#include <chrono>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/form_parts.h"
#include "protocol/identity/user_identity.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::months;
using std::chrono::year;
using std::chrono::year_month;
using std::chrono::year_month_day;
using std::chrono::years;

// Reads fixed positions: "2025-03-15" gives 2025, 3 and 15. The caller must pass a full day, as
// empty text gives zeros, a date that is not ok().
year_month_day parseDay(const QString& text) {
    return year{text.left(4).toInt()} / month{static_cast<unsigned>(text.mid(5, 2).toInt())} /
           day{static_cast<unsigned>(text.mid(8, 2).toInt())};
}

QString dayText(const year_month_day& date) {
    // The padding matters to the comparisons below: "2025-09" sorts before "2025-10" only with its
    // leading zero.
    return QStringLiteral("%1-%2-%3")
        .arg(static_cast<int>(date.year()), 4, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(date.month()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(date.day()), 2, 10, QLatin1Char('0'));
}

QString monthText(const year_month& month) { return dayText(month / day{1}).left(7); }

QString firstDay(const year_month& month) { return dayText(month / day{1}); }
// std::chrono::last settles the month's length, leap years included: 2024-02 gives "2024-02-29".
QString lastDay(const year_month& month) { return dayText(year_month_day(month / std::chrono::last)); }

ReportPeriod wholeMonth(const year_month& month) { return {firstDay(month), lastDay(month)}; }

year_month monthOf(const QString& text) {
    const year_month_day date = parseDay(text);
    return date.year() / date.month();
}

// The first month of the date's calendar quarter.
year_month quarterStart(const year_month& month) {
    // Integer division drops the place within the quarter: May gives (5 - 1) / 3 * 3 + 1 = 4,
    // April.
    const unsigned first = (static_cast<unsigned>(month.month()) - 1) / 3 * 3 + 1;
    return month.year() / std::chrono::month{first};
}

// The month the period lists stop before: the books-start month, or today's without one.
QString floorMonth(const QString& today, const QString& booksStart) {
    // Text shorter than "YYYY-MM", such as the empty text of unknown settings, counts as no start.
    return booksStart.size() < 7 ? today.left(7) : booksStart.left(7);
}

bool isMonthEnd(const QString& text) { return lastDay(monthOf(text)) == text; }

QString fullDate(const QString& text) { return formatBusinessDate(text, ToveraLanguage::isArabic()); }
QString monthYear(const QString& text) { return formatMonthYear(text, ToveraLanguage::isArabic()); }

// Cuts the year off a formatted date. Text without a space comes back whole here and in
// firstWord(), since left() takes a negative length as everything.
QString beforeLastSpace(const QString& text) { return text.left(text.lastIndexOf(u' ')); }
QString firstWord(const QString& text) { return text.left(text.indexOf(u' ')); }

const QString kDash = QStringLiteral(" – ");

// T may itself be an optional, as for the comparison and the branch. "None" then arrives as a
// value that is present and holds nothing, which differs from no value at all.
template <class T>
QWidget* pick(std::optional<T> value, typename PickField<T>::Choices choices, std::function<void(const T&)> onChanged,
              const QString& key) {
    auto* field = new PickField<T>(std::move(value), std::move(choices), std::move(onChanged), key);
    field->setMinimumWidth(200);
    return field;
}

}  // namespace

ReportPeriod ReportPeriod::monthToDate(const QString& today) { return {firstDay(monthOf(today)), today}; }

// Subtracting months carries over the year: from January 2025 it gives December 2024.
ReportPeriod ReportPeriod::lastMonth(const QString& today) { return wholeMonth(monthOf(today) - months{1}); }

ReportPeriod ReportPeriod::lastThreeMonths(const QString& today) {
    return {firstDay(monthOf(today) - months{2}), today};
}

ReportPeriod ReportPeriod::quarter(const QString& date, bool current) {
    // For 2025-05-20 the quarter starts in April. Without `current` the result is 2025-01-01 to
    // 2025-03-31; with it 2025-04-01 to 2025-05-20, because the quarter's end, 2025-06-30, lies
    // past the date.
    const year_month start = quarterStart(monthOf(date));
    if (!current) return {firstDay(start - months{3}), lastDay(start - months{1})};
    const QString end = lastDay(start + months{2});
    return {firstDay(start), end > date ? date : end};
}

QString ReportPeriod::label() const {
    const bool fromFirst = from.mid(8, 2) == QStringLiteral("01");
    const bool sameYear = from.left(4) == to.left(4);
    // The single month comes first: a whole month would also pass the test for a range of months
    // below and read as "Mar – Mar 2025".
    if (fromFirst && from.left(7) == to.left(7)) {
        return isMonthEnd(to) ? monthYear(to) : QStringLiteral("1") + kDash + fullDate(to);
    }
    if (fromFirst && isMonthEnd(to) && sameYear) return firstWord(monthYear(from)) + kDash + monthYear(to);
    // The first year is dropped only when both days share it, so 2024-12-01 to 2025-01-31 names
    // both years.
    const QString start = sameYear ? beforeLastSpace(fullDate(from)) : fullDate(from);
    return start + kDash + fullDate(to);
}

QString ReportPeriod::monthWord() const {
    // Holds for part of a month too: 1 to 15 March gives the month's word without the days.
    if (from.left(7) == to.left(7)) return firstWord(monthYear(from));
    return label();
}

std::vector<ReportPeriod> periodChoices(const QString& today, const QString& booksStart, const ReportPeriod& current) {
    const QString floor = floorMonth(today, booksStart);
    std::vector<ReportPeriod> list{ReportPeriod::monthToDate(today)};
    year_month month = monthOf(today);
    for (int step = 0; step < 24; ++step) {
        month -= months{1};
        // With today in 2025-03 and books from 2025-01 the list gets February and January, then
        // stops as "2024-12" sorts below "2025-01". Without a books start the floor is today's own
        // month and the loop adds nothing.
        if (monthText(month) < floor) break;
        list.push_back(wholeMonth(month));
    }
    const ReportPeriod thisQuarter = ReportPeriod::quarter(today, true);
    list.push_back(thisQuarter);
    QString date = thisQuarter.from;
    for (int step = 0; step < 4; ++step) {
        const ReportPeriod earlier = ReportPeriod::quarter(date);
        // Judged by the quarter's last month, so a quarter in which the books start is kept: a
        // start in 2024-11 keeps October to December 2024 and stops at the quarter ending in
        // 2024-09.
        if (earlier.to.left(7) < floor) break;
        list.push_back(earlier);
        // Its first day is enough for the next step, which takes the quarter before the one that
        // day lies in.
        date = earlier.from;
    }
    list.push_back(ReportPeriod::lastThreeMonths(today));
    list.push_back({today.left(4) + QStringLiteral("-01-01"), today});
    // Without this the picker would have no entry for its own value.
    if (std::ranges::find(list, current) == list.end()) list.insert(list.begin(), current);
    // Ranges can coincide: on 2025-01-15 the month, the quarter and the year to date all run from
    // 2025-01-01 to 2025-01-15. The first of equal ones stays, which keeps the order.
    std::vector<ReportPeriod> distinct;
    for (const ReportPeriod& period : list) {
        if (std::ranges::find(distinct, period) == distinct.end()) distinct.push_back(period);
    }
    return distinct;
}

std::vector<ReportPeriod> compareChoices(const ReportPeriod& period) {
    const auto yearBefore = [](const QString& text) {
        year_month_day date = parseDay(text);
        // Only the year changes, so 29 February is the one valid day that can fail: 2024-02-29
        // becomes 2023-02-29 and then 2023-03-01.
        date = (date.year() - years{1}) / date.month() / date.day();
        // 29 February of a year without one is carried into 1 March.
        if (!date.ok()) date = date.year() / std::chrono::March / day{1};
        return dayText(date);
    };
    // The first choice depends on `from` alone, so January to March 2025 is offered December 2024,
    // one month and not three.
    return {wholeMonth(monthOf(period.from) - months{1}), {yearBefore(period.from), yearBefore(period.to)}};
}

std::vector<QString> asOfChoices(const QString& today, const QString& booksStart) {
    const QString floor = floorMonth(today, booksStart);
    std::vector<QString> list{today};
    year_month month = monthOf(today);
    for (int step = 0; step < 24; ++step) {
        month -= months{1};
        if (monthText(month) < floor) break;
        // For 2025-03-15 the list begins 2025-03-15, 2025-02-28, 2025-01-31.
        list.push_back(lastDay(month));
    }
    return list;
}

QString booksStart(const AccountingScope& scope) {
    const std::optional<AccountingSettings>& settings = scope.workspace().settings();
    return settings ? QString::fromStdString(settings->accountingStartDate) : QString();
}

std::optional<std::string> defaultBranch(const AccountingScope& scope) {
    const AccountingWorkspace& workspace = scope.workspace();
    if (workspace.branchId()) return workspace.branchId();
    const AccountingSession::Login& login = workspace.session().login();
    const std::vector<OwnerBranch>& branches = workspace.session().branches();
    // A session without a login is treated like a user other than the owner.
    if ((!login || !login->user().isOwner()) && !branches.empty()) return branches.front().id();
    return std::nullopt;
}

QString branchName(const AccountingScope& scope, const std::optional<std::string>& branchId) {
    if (!branchId) return ToveraLanguage::tr(QStringLiteral("All branches"), QStringLiteral("كل الفروع"));
    for (const OwnerBranch& branch : scope.workspace().session().branches()) {
        if (branch.id() == *branchId) return QString::fromStdString(branch.name());
    }
    return ToveraLanguage::tr(QStringLiteral("One branch"), QStringLiteral("فرع واحد"));
}

QWidget* periodPick(const AccountingScope& scope, const QString& today, const ReportPeriod& period,
                    std::function<void(const ReportPeriod&)> onChanged) {
    PickField<ReportPeriod>::Choices choices;
    for (const ReportPeriod& choice : periodChoices(today, booksStart(scope), period)) {
        choices.emplace_back(choice, choice.label());
    }
    return pick<ReportPeriod>(period, std::move(choices), std::move(onChanged), QStringLiteral("report-period"));
}

QWidget* comparePick(const ReportPeriod& period, const std::optional<ReportPeriod>& compare,
                     std::function<void(const std::optional<ReportPeriod>&)> onChanged) {
    const QString prefix = ToveraLanguage::tr(QStringLiteral("Compare: "), QStringLiteral("مقارنة: "));
    PickField<std::optional<ReportPeriod>>::Choices choices{
        {std::nullopt, ToveraLanguage::tr(QStringLiteral("No compare"), QStringLiteral("بدون مقارنة"))}};
    const std::vector<ReportPeriod> offered = compareChoices(period);
    for (const ReportPeriod& choice : offered) choices.emplace_back(choice, prefix + choice.label());
    // A comparison chosen for March, such as February, is not among the choices once the period
    // becomes May, so it is added to keep the current value in the list.
    if (compare && std::ranges::find(offered, *compare) == offered.end()) choices.emplace_back(compare, prefix + compare->label());
    return pick<std::optional<ReportPeriod>>(compare, std::move(choices), std::move(onChanged),
                                             QStringLiteral("report-compare"));
}

QWidget* branchPick(const AccountingScope& scope, const std::optional<std::string>& branchId,
                    std::function<void(const std::optional<std::string>&)> onChanged) {
    const AccountingSession& session = scope.workspace().session();
    const std::vector<OwnerBranch>& branches = session.branches();
    PickField<std::optional<std::string>>::Choices choices;
    // defaultBranch() answers none only under this same condition, so that answer has an entry
    // here.
    if ((session.login() && session.login()->user().isOwner()) || branches.empty()) {
        choices.emplace_back(std::nullopt, branchName(scope, std::nullopt));
    }
    for (const OwnerBranch& branch : branches) choices.emplace_back(branch.id(), QString::fromStdString(branch.name()));
    return pick<std::optional<std::string>>(branchId, std::move(choices), std::move(onChanged),
                                            QStringLiteral("report-branch"));
}

QWidget* asOfPick(const AccountingScope& scope, const QString& today, const QString& asOf,
                  std::function<void(const QString&)> onChanged) {
    std::vector<QString> days = asOfChoices(today, booksStart(scope));
    if (std::ranges::find(days, asOf) == days.end()) days.insert(days.begin(), asOf);
    PickField<QString>::Choices choices;
    for (const QString& day : days) {
        choices.emplace_back(day, ToveraLanguage::tr(QStringLiteral("As of ") + formatBusinessDate(day, false),
                                                     QStringLiteral("في ") + formatBusinessDate(day, true)));
    }
    return pick<QString>(asOf, std::move(choices), std::move(onChanged), QStringLiteral("report-as-of"));
}

QWidget* boolPick(bool value, const QString& falseLabel, const QString& trueLabel, std::function<void(bool)> onChanged,
                  const QString& key) {
    return pick<bool>(value, {{false, falseLabel}, {true, trueLabel}}, std::move(onChanged), key);
}

QWidget* choicePick(const QString& value, std::vector<std::pair<QString, QString>> choices,
                    std::function<void(const QString&)> onChanged, const QString& key) {
    // A value missing from the choices is not added, unlike in the period and as-of pickers.
    return pick<QString>(value, std::move(choices), std::move(onChanged), key);
}

}  // namespace tovera::accounting
