#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovera {
class AccountingScope;
}  // namespace tovera

namespace tovera::accounting {


// An inclusive range of business days "YYYY-MM-DD".
struct ReportPeriod {
    QString from;
    QString to;

    // From the first of today's month to today.
    static ReportPeriod monthToDate(const QString& today);
    // The whole month before today's.
    static ReportPeriod lastMonth(const QString& today);
    // From the first of the month two before today's to today.
    static ReportPeriod lastThreeMonths(const QString& today);
    // Calendar quarters: with `current`, the date's quarter up to the date at
    // most; otherwise the whole quarter before the date's.
    static ReportPeriod quarter(const QString& date, bool current = false);

    // "Mar 2025", "1 – 15 Mar 2025", "Jan – Mar 2025" or "1 Jan – 15 Mar 2025", in the language in force.
    QString label() const;
    // The month's name alone when both days lie in one month, else the label.
    QString monthWord() const;

    friend bool operator==(const ReportPeriod&, const ReportPeriod&) = default;
};

// What the period picker offers, newest first: the month to date, up to 24
// whole months and 5 quarters back to the books-start month, the last three
// months and the year to date; `current` first when it is none of them; no
// period twice.
std::vector<ReportPeriod> periodChoices(const QString& today, const QString& booksStart, const ReportPeriod& current);
// The whole month before the period's first month, then the same days a year earlier.
std::vector<ReportPeriod> compareChoices(const ReportPeriod& period);
// Today, then the last day of each earlier month back to the books-start month, at most 24.
std::vector<QString> asOfChoices(const QString& today, const QString& booksStart);

// The accounting start date of the settings, empty while none is known.
QString booksStart(const AccountingScope& scope);
// The workspace's branch; else for a user other than the owner the first
// of the user's branches; else none (all branches).
std::optional<std::string> defaultBranch(const AccountingScope& scope);
// "All branches" for none, the name of one of the user's branches, else "One branch".
QString branchName(const AccountingScope& scope, const std::optional<std::string>& branchId);

// The report pickers: labelled drop-downs that hand the chosen value to
// `onChanged`; the screen keeps the value and sets new filters. `today` is
// the device's business day.
QWidget* periodPick(const AccountingScope& scope, const QString& today, const ReportPeriod& period,
                    std::function<void(const ReportPeriod&)> onChanged);
// "report-compare": "No compare", then "Compare: <label>" of each choice, and the current one last when it is neither.
QWidget* comparePick(const ReportPeriod& period, const std::optional<ReportPeriod>& compare,
                     std::function<void(const std::optional<ReportPeriod>&)> onChanged);
// "report-branch": "All branches" only for the owner or a user without branches, then the user's branches.
QWidget* branchPick(const AccountingScope& scope, const std::optional<std::string>& branchId,
                    std::function<void(const std::optional<std::string>&)> onChanged);
// "report-as-of": "As of <day>" for each choice, the current day first when it is none of them.
QWidget* asOfPick(const AccountingScope& scope, const QString& today, const QString& asOf,
                  std::function<void(const QString&)> onChanged);
// Two choices: false, then true.
QWidget* boolPick(bool value, const QString& falseLabel, const QString& trueLabel, std::function<void(bool)> onChanged,
                  const QString& key);
// The caller's choices as they are.
QWidget* choicePick(const QString& value, std::vector<std::pair<QString, QString>> choices,
                    std::function<void(const QString&)> onChanged, const QString& key = {});

}  // namespace tovera::accounting
