/*
 * Turns a report period into its first and last day and into the words shown for it, and makes the
 * labels of the branch filter and the product categories. The days are passed on as ISO text: what
 * periodDates() returns can be given to periodWords(), which formats it for a custom range and
 * ignores it for the named periods. Nothing is stored here; the results depend on the arguments
 * and, for translated text, on the language in force.
 */
#include "features/reports/report_periods.h"

#include "protocol/core/business_days.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using namespace std::chrono;
using L = ToveraLanguage;

// The conversion gives midnight at the start of the day, and isoDay() makes the text from that.
std::string dayText(local_days day) { return isoDay(LocalDateTime(day)); }

}  // namespace

QString periodKeyName(ReportPeriod period) {
    switch (period) {
        case ReportPeriod::today: return QStringLiteral("today");
        case ReportPeriod::thisWeek: return QStringLiteral("thisWeek");
        case ReportPeriod::thisMonth: return QStringLiteral("thisMonth");
        case ReportPeriod::thisYear: return QStringLiteral("thisYear");
        case ReportPeriod::dates: return QStringLiteral("dates");
    }
    // Reached only by a value outside the enum, as each member returns above.
    return {};
}

PeriodDays periodDates(ReportPeriod period, local_days today, const std::optional<DayRange>& range) {
    const year_month_day date{today};
    switch (period) {
        case ReportPeriod::today: return {dayText(today), dayText(today)};
        case ReportPeriod::thisWeek: {
            // ISO weekdays run from Monday = 1 to Sunday = 7.
            const unsigned isoWeekday = weekday{today}.iso_encoding();
            // On a Wednesday isoWeekday is 3 and the week starts 3 - 1 = 2 days back; on a Monday
            // it is 1 and the week is today alone.
            return {dayText(today - days{isoWeekday - 1}), dayText(today)};
        }
        // On the 17th of a month this covers the 1st to the 17th, not the whole month.
        case ReportPeriod::thisMonth: return {dayText(local_days{date.year() / date.month() / 1}), dayText(today)};
        case ReportPeriod::thisYear: return {dayText(local_days{date.year() / January / 1}), dayText(today)};
        case ReportPeriod::dates:
            // The range is used as given: its ends are neither put in order nor cut off at today.
            if (range) return {dayText(range->start), dayText(range->end)};
            return {dayText(today), dayText(today)};
    }
    return {dayText(today), dayText(today)};
}

Words periodWords(ReportPeriod period, const std::optional<std::string>& from, const std::optional<std::string>& to) {
    switch (period) {
        case ReportPeriod::today: return {QStringLiteral("Today"), QStringLiteral("اليوم")};
        case ReportPeriod::thisWeek: return {QStringLiteral("This week"), QStringLiteral("هذا الأسبوع")};
        case ReportPeriod::thisMonth: return {QStringLiteral("This month"), QStringLiteral("هذا الشهر")};
        case ReportPeriod::thisYear: return {QStringLiteral("This year"), QStringLiteral("هذا العام")};
        case ReportPeriod::dates: break;
    }
    // One day alone is treated like none.
    if (!from || !to) return {QStringLiteral("Dates…"), QStringLiteral("تواريخ…")};
    // Called once for each language, because Words carries both texts.
    const auto days = [&from, &to](bool arabic) {
        return formatBusinessDate(QString::fromStdString(*from), arabic) + QStringLiteral(" – ") +
               formatBusinessDate(QString::fromStdString(*to), arabic);
    };
    return {days(false), days(true)};
}

QString periodName(ReportPeriod period, const std::optional<std::string>& from, const std::optional<std::string>& to) {
    return L::tr(periodWords(period, from, to));
}

QString branchesLabel(const std::vector<OwnerBranch>& branches, const std::vector<std::string>& selectedIds) {
    if (selectedIds.size() == 1) {
        for (const OwnerBranch& branch : branches) {
            if (branch.id() == selectedIds.front()) return QString::fromStdString(branch.name());
        }
        return L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع"));
    }
    // Also reached with nothing selected, which reads "0 branches".
    const QString n = QString::number(selectedIds.size());
    return L::tr(n + QStringLiteral(" branches"), n + QStringLiteral(" فروع"));
}

QString categoryName(std::string_view code) {
    if (code == "MEDICINE") return L::tr(QStringLiteral("Medicine"), QStringLiteral("دواء"));
    if (code == "MEDICAL_DEVICE") return L::tr(QStringLiteral("Medical device"), QStringLiteral("جهاز طبي"));
    if (code == "MEDICAL_SUPPLY") return L::tr(QStringLiteral("Medical supplies"), QStringLiteral("مستلزمات طبية"));
    if (code == "SKINCARE") return L::tr(QStringLiteral("Skincare"), QStringLiteral("عناية بالبشرة"));
    if (code == "VITAMIN") return L::tr(QStringLiteral("Vitamins"), QStringLiteral("فيتامينات"));
    // "OTHER" has no test of its own and ends here together with unknown codes.
    return otherWords();
}

}  // namespace tovera
