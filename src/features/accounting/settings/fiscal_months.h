#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovera {
struct PeriodRow;
}

// The accounting months of a fiscal year and the rules that lock them in
// order. A month is the text of its first day, "YYYY-MM-01"; month texts sort
// as plain text, which is calendar order.
namespace tovera::settings {

// The month `n` months after `month` (before it when negative).
std::string addMonths(const std::string& month, int n);
// The calendar day after a "YYYY-MM-DD" day.
std::string dayAfter(const std::string& day);

// The fiscal year, starting in `startMonth`, whose close the owner is offered:
// the earliest one the service has not closed when all its months are locked,
// else the one that holds the earliest open month (the latest month when every
// month is locked).
struct FiscalYear {
    // The calendar year the fiscal year begins in.
    int year = 0;
    std::string start;
    // The year's months from the first month the books have, in order.
    std::vector<std::string> months;
    // Every locked month the books have, of any year.
    std::set<std::string> locked;

    std::string from() const;
    std::string last() const;
    std::string lastDay() const;
    std::vector<std::string> open() const;
    bool ready() const;
    // The first day after the year.
    std::string nextStart() const;

    // None without rows. A row whose month is not "YYYY-MM-01" fails as an
    // AccountingFailure, so the months' read shows as failed.
    static std::optional<FiscalYear> of(const std::vector<PeriodRow>& rows, int startMonth);
};

// The month's name, and its name with the year, in the language in force.
QString monthName(const std::string& month);
QString monthTitle(const std::string& month);
// What stops a month's lock: attention items, then statements being matched.
QString blockersText(std::int64_t items, std::int64_t statements);

// One month of the periods tab as the lock rules see it.
struct MonthLine {
    std::string month;
    bool locked = false;
    QString attention;
    // Why the Lock button is disabled; none when it may be pressed.
    std::optional<QString> reason;
    // What to settle first, each with its own button: the attention items, and the bank statements being matched.
    std::int64_t itemsToFix = 0;
    std::int64_t statementsToFinish = 0;
};
// The months newest first. Only the earliest open month may be locked, once
// it has ended (its last day is before `today`), nothing blocks it and the
// user may close.
std::vector<MonthLine> monthLines(const std::vector<PeriodRow>& rows, std::int64_t items, std::int64_t statements,
                                  const std::string& today, bool canClose);

// The year panel's button reason; the button is enabled only when `closable`.
struct YearReason {
    QString text;
    bool closable = false;
};
YearReason yearReason(const FiscalYear& year, bool canClose);
// "<locked> of <n>" followed by the first and last locked month when any is.
QString lockedSummary(const FiscalYear& year);

// "CLOSE <year>", the same in both languages.
QString closeConfirmation(const FiscalYear& year);
// The year is ready and the typed text, trimmed, is exactly the confirmation.
bool closeConfirmed(const FiscalYear& year, const QString& typed);
// "<locked> of <n> · <first open> to <last open> still open", or "<n> of <n>".
QString closeMonthsLine(const FiscalYear& year);

// Words the periods tab and its dialogs share.
QString notShownWords();
QString monthsListWords();

}  // namespace tovera::settings
