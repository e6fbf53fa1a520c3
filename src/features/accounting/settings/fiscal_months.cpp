/*
 * Works out which fiscal year can be closed and which month can be locked, and puts the reasons
 * into words for the periods tab and its dialogs. FiscalYear::of turns the service's period rows
 * into one year with its months and the set of locked ones, and the year's texts and the close
 * check are computed from that value. monthLines takes the same kind of rows to one line each and
 * leaves at most one month free to be locked. Nothing here keeps state between calls. Months are
 * compared as text, so their zero-padded form matters throughout.
 */
#include "features/accounting/settings/fiscal_months.h"

#include <QDate>

#include <algorithm>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/shapes.h"
#include "ui/counted_words.h"

namespace tovera::settings {
namespace {

QString say(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }

// Reads fixed positions: "2025-07-01" gives 2025 here and 7 below. std::stoi throws on text
// without digits, so FiscalYear::of passes its rows through isMonthText first.
int yearOf(const std::string& month) { return std::stoi(month.substr(0, 4)); }
int monthNumberOf(const std::string& month) { return std::stoi(month.substr(5, 2)); }
bool isLocked(const PeriodRow& row) { return row.status == "LOCKED"; }

// "YYYY-MM-01" with a month from 01 to 12.
bool isMonthText(const std::string& month) {
    // The shape is tested first, because substr(8) throws on a shorter text and the month is read
    // by position.
    if (!isDateShape(month) || month.substr(8) != "01") return false;
    const int number = monthNumberOf(month);
    return number >= 1 && number <= 12;
}

// Takes a copy, so the caller's rows keep their order.
std::vector<PeriodRow> byMonth(std::vector<PeriodRow> rows) {
    std::ranges::stable_sort(rows, {}, &PeriodRow::month);
    return rows;
}

std::string lastDayOf(const std::string& month) {
    PeriodRow row;
    row.month = month;
    return row.lastDay();
}

QString nothingNeedsAttention() { return say(QStringLiteral("Nothing needs attention"), QStringLiteral("لا شيء يحتاج انتباهًا")); }

QString itemsPhrase(std::int64_t items) {
    if (items == 1) return say(QStringLiteral("1 item needs attention"), QStringLiteral("عنصر واحد يحتاج انتباهك"));
    return say(QStringLiteral("%1 items need attention"), QStringLiteral("%1 عناصر تحتاج انتباهك")).arg(items);
}

QString statementsPhrase(std::int64_t statements) {
    if (statements == 1) return say(QStringLiteral("1 statement is being matched"), QStringLiteral("كشف واحد قيد المطابقة"));
    return say(QStringLiteral("%1 statements are being matched"), QStringLiteral("%1 كشوف قيد المطابقة")).arg(statements);
}

}  // namespace

std::string addMonths(const std::string& month, int n) {
    // Counts months from year 0 with January as 0. For "2025-11-01" and n = 3 the total is 24300 +
    // 10 + 3 = 24313, which gives year 2026 and month 24313 - 24312 + 1 = 2, so "2026-02-01".
    const int total = yearOf(month) * 12 + (monthNumberOf(month) - 1) + n;
    // Integer division rounds toward zero, so a negative total needs its own form to round down:
    // -1 gives year -1 and month 12.
    const int year = total >= 0 ? total / 12 : (total - 11) / 12;
    const int number = total - year * 12 + 1;
    return std::to_string(year) + (number < 10 ? "-0" : "-") + std::to_string(number) + "-01";
}

std::string dayAfter(const std::string& day) {
    const QDate date(std::stoi(day.substr(0, 4)), std::stoi(day.substr(5, 2)), std::stoi(day.substr(8, 2)));
    // QDate carries over month ends and leap years: "2024-02-28" gives "2024-02-29", and
    // "2025-12-31" gives "2026-01-01".
    return date.addDays(1).toString(Qt::ISODate).toStdString();
}

std::string FiscalYear::from() const { return months.empty() ? start : months.front(); }
std::string FiscalYear::last() const { return addMonths(start, 11); }
std::string FiscalYear::lastDay() const { return lastDayOf(last()); }
std::string FiscalYear::nextStart() const { return addMonths(start, 12); }

std::vector<std::string> FiscalYear::open() const {
    std::vector<std::string> shown;
    // Keeps the order of `months`, so callers may take front() and back() as the earliest and
    // latest open month.
    for (const std::string& month : months) {
        if (!locked.contains(month)) shown.push_back(month);
    }
    return shown;
}

// A year without months has no open ones either, so the first test keeps it from counting as
// ready.
bool FiscalYear::ready() const { return !months.empty() && open().empty(); }

std::optional<FiscalYear> FiscalYear::of(const std::vector<PeriodRow>& rows, int startMonth) {
    // A month the rules cannot read fails the read of the months, as a server fault would.
    for (const PeriodRow& row : rows) {
        if (!isMonthText(row.month)) throw AccountingFailure::refused("INTERNAL_SERVER_ERROR", "Expected month YYYY-MM-01");
    }
    if (rows.empty()) return std::nullopt;
    const std::vector<PeriodRow> sorted = byMonth(rows);
    std::set<std::string> locked;
    for (const PeriodRow& row : sorted) {
        if (isLocked(row)) locked.insert(row.month);
    }
    // With startMonth 7, "2025-06-01" belongs to 2024 and "2025-07-01" to 2025; with startMonth 1
    // nothing is subtracted.
    const auto yearNumberOf = [startMonth](const std::string& month) {
        return yearOf(month) - (monthNumberOf(month) < startMonth ? 1 : 0);
    };
    const auto yearHolding = [&](const std::string& month) {
        FiscalYear year;
        year.year = yearNumberOf(month);
        year.start = std::to_string(year.year) + (startMonth < 10 ? "-0" : "-") + std::to_string(startMonth) + "-01";
        for (int at = 0; at < 12; ++at) {
            std::string each = addMonths(year.start, at);
            // Months before the first listed row are left out, but months after the last row stay
            // in. Those have no row, so they are not in the locked set and count as open, which
            // keeps a year unready until its last month is listed and locked.
            if (each >= sorted.front().month) year.months.push_back(std::move(each));
        }
        year.locked = locked;
        return year;
    };
    // A year is closed once any of its months says so: a service may mark only some of them.
    std::set<int> closed;
    for (const PeriodRow& row : sorted) {
        if (row.closedAt) closed.insert(yearNumberOf(row.month));
    }
    // December is locked once January has begun and is listed: the locked year is still to close.
    const auto unclosed =
        std::ranges::find_if(sorted, [&](const PeriodRow& row) { return !closed.contains(yearNumberOf(row.month)); });
    // Example with a January start: all of 2025 is locked but not closed, and January 2026 is
    // open. The first unclosed row is January 2025 and its year is ready, so 2025 is returned
    // rather than 2026.
    if (unclosed != sorted.end()) {
        FiscalYear earliest = yearHolding(unclosed->month);
        if (earliest.ready()) return earliest;
    }
    const auto open = std::ranges::find_if_not(sorted, isLocked);
    return yearHolding(open != sorted.end() ? open->month : sorted.back().month);
}

QString monthName(const std::string& month) {
    const Words& name = monthNames().at(static_cast<std::size_t>(monthNumberOf(month) - 1));
    return ToveraLanguage::tr(name.en, name.ar);
}

QString monthTitle(const std::string& month) {
    return monthName(month) + u' ' + QString::fromStdString(month.substr(0, 4));
}

QString blockersText(std::int64_t items, std::int64_t statements) {
    // Zero counts add no phrase, so two zeros give an empty text, while 2 and 1 give "2 items need
    // attention and 1 statement is being matched".
    QStringList phrases;
    if (items > 0) phrases.push_back(itemsPhrase(items));
    if (statements > 0) phrases.push_back(statementsPhrase(statements));
    return phrases.join(say(QStringLiteral(" and "), QStringLiteral(" و")));
}

std::vector<MonthLine> monthLines(const std::vector<PeriodRow>& rows, std::int64_t items, std::int64_t statements,
                                  const std::string& today, bool canClose) {
    const std::vector<PeriodRow> sorted = byMonth(rows);
    // Points past the end when every month is locked. It is read only for rows that are not
    // locked, and such a row proves that it points to one.
    const auto next = std::ranges::find_if_not(sorted, isLocked);
    const std::int64_t blockers = items + statements;
    std::vector<MonthLine> lines;
    for (auto row = sorted.rbegin(); row != sorted.rend(); ++row) {
        MonthLine line{.month = row->month, .locked = isLocked(*row)};
        if (line.locked) {
            line.attention = nothingNeedsAttention();
        } else if (row->month != next->month) {
            const QString name = monthName(next->month);
            line.attention = say(QStringLiteral("Counted once %1 is locked"), QStringLiteral("يُحسب بعد قفل %1")).arg(name);
            line.reason = say(QStringLiteral("Lock %1 first"), QStringLiteral("اقفل %1 أولًا")).arg(name);
        } else {
            // This is the earliest open month. Its obstacles are tested in order: not yet ended,
            // then blockers, then permission. The first that applies becomes the reason; with none
            // the reason stays empty.
            line.attention = blockers == 0 ? nothingNeedsAttention() : blockersText(items, statements);
            const std::string lastDay = row->lastDay();
            // ISO days compare as text. A month ending "2025-06-30" is still refused on that day,
            // and the reason names the day after, 2025-07-01.
            if (lastDay >= today) {
                line.reason = say(QStringLiteral("%1 has not ended: it can be locked from %2"),
                                  QStringLiteral("%1 لم ينته: يمكن قفله من %2"))
                                  .arg(monthName(row->month), showDate(QString::fromStdString(dayAfter(lastDay))));
            } else if (blockers > 0) {
                line.reason = blockersText(items, statements);
                // Set in this branch alone: a month that has not ended shows the counts in its
                // attention text but leaves these two at zero.
                line.itemsToFix = items;
                line.statementsToFinish = statements;
            } else if (!canClose) {
                line.reason = say(QStringLiteral("Locking needs the \"Lock months and close the year\" permission"),
                                  QStringLiteral("القفل يحتاج صلاحية \"قفل الشهور وإغلاق السنة\""));
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

YearReason yearReason(const FiscalYear& year, bool canClose) {
    const std::vector<std::string> open = year.open();
    if (!open.empty()) {
        if (open.size() == 1) {
            // Leaves closable at its default, false; the last return is the one that sets it.
            return {say(QStringLiteral("Lock %1 first."), QStringLiteral("اقفل %1 أولًا.")).arg(monthName(open.front()))};
        }
        return {say(QStringLiteral("Lock %1 to %2 first."), QStringLiteral("اقفل من %1 إلى %2 أولًا."))
                    .arg(monthName(open.front()), monthName(open.back()))};
    }
    if (!canClose) {
        return {say(QStringLiteral("Closing needs the \"Lock months and close the year\" permission."),
                    QStringLiteral("الإغلاق يحتاج صلاحية \"قفل الشهور وإغلاق السنة\"."))};
    }
    return {counted(static_cast<std::int64_t>(year.months.size()), {QStringLiteral("Its 1 month is locked"), QStringLiteral("All %1 months are locked")},
                    {QStringLiteral("شهرها الوحيد مقفل"), QStringLiteral("شهراها مقفلان"), QStringLiteral("كل الشهور الـ%1 مقفلة"),
                     QStringLiteral("كل الشهور الـ%1 مقفلة"), QStringLiteral("كل الشهور الـ%1 مقفلة")}),
            true};
}

QString lockedSummary(const FiscalYear& year) {
    const std::size_t count = year.months.size();
    std::vector<std::string> locked;
    // year.locked holds months of other years too, so the count goes through the year's own
    // months. With January to March locked out of twelve the text is "3 of 12 · January – March".
    for (const std::string& month : year.months) {
        if (year.locked.contains(month)) locked.push_back(month);
    }
    QString summary = say(QStringLiteral("%1 of %2"), QStringLiteral("%1 من %2")).arg(locked.size()).arg(count);
    // One month locked is named alone, not as a range from it to itself.
    if (locked.size() == 1) summary += QStringLiteral(" · ") + monthName(locked.front());
    if (locked.size() > 1) summary += QStringLiteral(" · %1 – %2").arg(monthName(locked.front()), monthName(locked.back()));
    return summary;
}

QString closeConfirmation(const FiscalYear& year) { return QStringLiteral("CLOSE %1").arg(year.year); }

bool closeConfirmed(const FiscalYear& year, const QString& typed) {
    // The comparison minds case, so "close 2025" fails. ready() is tested as well, so the right
    // text alone does not confirm a year with open months.
    return year.ready() && trimmed(typed) == closeConfirmation(year);
}

QString closeMonthsLine(const FiscalYear& year) {
    const std::size_t count = year.months.size();
    const std::vector<std::string> open = year.open();
    // arg() replaces every %1, so one argument fills both places: "12 of 12".
    if (open.empty()) return say(QStringLiteral("%1 of %1"), QStringLiteral("%1 من %1")).arg(count);
    if (open.size() == 1) {
        return say(QStringLiteral("%1 of %2 · %3 still open"), QStringLiteral("%1 من %2 · %3 ما زال مفتوحًا"))
            .arg(count - 1)
            .arg(count)
            .arg(monthName(open.front()));
    }
    // With November and December open out of twelve this gives "10 of 12 · November to December
    // still open".
    return say(QStringLiteral("%1 of %2 · %3 to %4 still open"), QStringLiteral("%1 من %2 · من %3 إلى %4 ما زالت مفتوحة"))
        .arg(count - open.size())
        .arg(count)
        .arg(monthName(open.front()), monthName(open.back()));
}

QString notShownWords() { return say(QStringLiteral("Not shown"), QStringLiteral("غير معروض")); }
QString monthsListWords() { return say(QStringLiteral("the months list"), QStringLiteral("قائمة الشهور")); }

}  // namespace tovera::settings
