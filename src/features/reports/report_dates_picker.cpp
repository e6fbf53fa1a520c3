/*
 * Lets the user pick a range of days in a calendar dialog. A tap, a given range and a look change
 * all lead to refresh(), which derives the marks, the summary and the submit button from two
 * dates. An invalid QDate means "not picked": both invalid is no range, a valid start alone is
 * half a range, both valid is a whole one.
 */
#include "features/reports/report_dates_picker.h"

#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "features/reports/accepted_answer.h"
#include "ui/controls/tv_calendar.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;
namespace chrono = std::chrono;

const QDate kFirstDay(2020, 1, 1);

// local_days carries no time zone, so converting either way cannot shift the day.
QDate dateOf(chrono::local_days day) {
    const chrono::year_month_day ymd{day};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The date must be valid; chosen() checks that before calling.
chrono::local_days dayOf(QDate date) {
    return chrono::local_days{chrono::year{date.year()} / chrono::month{static_cast<unsigned>(date.month())} /
                              chrono::day{static_cast<unsigned>(date.day())}};
}

TvForm datesForm() {
    return {.title = L::tr(QStringLiteral("Report period"), QStringLiteral("فترة التقرير")),
            .submitLabel = L::tr(QStringLiteral("Done"), QStringLiteral("تم")),
            .width = 360,
            .submitKey = QStringLiteral("report-dates-done")};
}

}  // namespace

ReportDatesDialog::ReportDatesDialog(std::optional<DayRange> range, QDate today, QWidget* parent)
    : ReportDatesDialog(range, today, parent, new QWidget) {}

// The content widget is made by the public constructor because the base class and the two child
// widgets all need it during initialisation.
ReportDatesDialog::ReportDatesDialog(std::optional<DayRange> range, QDate today, QWidget* parent, QWidget* content)
    : TvFormDialog(datesForm(), content, {}, parent), calendar_(new TvCalendar(content)),
      summary_(new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, content)), today_(today) {
    setObjectName(QStringLiteral("report-dates"));
    setWindowTitle(datesForm().title);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(calendar_);
    column->addWidget(summary_);
    calendar_->setObjectName(QStringLiteral("report-dates-calendar"));
    calendar_->setDateRange(kFirstDay, today_);
    calendar_->setToday(today_);
    if (range) {
        // A given range may reach outside the selectable days: with today 10 March, 1 to 15 March
        // opens as 1 to 10 March.
        start_ = std::clamp(dateOf(range->start), kFirstDay, today_);
        end_ = std::clamp(dateOf(range->end), kFirstDay, today_);
        calendar_->setSelectedDate(end_);
    } else {
        calendar_->setSelectedDate(today_);
    }
    connect(calendar_, &TvCalendar::clicked, this, &ReportDatesDialog::pick);
    calendar_->setFocus();
    setOnSubmit([](TvFormDialog& dialog) { dialog.accept(); });
    onLookChanged(this, [this] { refresh(); });
    refresh();
    adjustSize();
}

void ReportDatesDialog::pick(QDate day) {
    // pick() is public, so it checks the limits itself and does not rely on the calendar's range.
    if (!day.isValid() || day < kFirstDay || day > today_) return;
    if (!start_.isValid() || end_.isValid()) {
        start_ = day;
        end_ = QDate();
    } else {
        // end_ goes first because it needs the old start_. Tapping 12 and then 5 gives end 12,
        // start 5; the other way round start_ would become 5 first and the 12 would be lost.
        // Tapping the same day twice gives a one-day range.
        end_ = std::max(start_, day);
        start_ = std::min(start_, day);
    }
    refresh();
}

std::optional<DayRange> ReportDatesDialog::chosen() const {
    if (!start_.isValid() || !end_.isValid()) return std::nullopt;
    return DayRange{dayOf(start_), dayOf(end_)};
}

void ReportDatesDialog::refresh() {
    calendar_->setMarked(start_, end_);

    const bool arabic = L::isArabic();
    const auto shown = [arabic](QDate day) {
        // Each date is isolated so that its text direction does not reorder the dash and the other
        // date.
        return firstStrongIsolate(formatBusinessDate(day.toString(Qt::ISODate), arabic));
    };
    summary_->setText(!start_.isValid() ? QString()
                      : end_.isValid()  ? shown(start_) + QStringLiteral(" – ") + shown(end_)
                                        : shown(start_) + QStringLiteral(" – …"));
    // Starting a new range turns the button off again until its second day is picked.
    submitButton()->setEnabled(chosen().has_value());
}

// Today is read once, on opening, so a dialog left open past midnight keeps its last selectable
// day.
QCoro::Task<std::optional<DayRange>> pickReportDates(QWidget* context, std::optional<DayRange> range) {
    QCoro::Task<std::optional<DayRange>> picking = acceptedAnswer<DayRange, ReportDatesDialog>(
        new ReportDatesDialog(range, QDate::currentDate(), context->window()),
        [](ReportDatesDialog& dialog) { return dialog.chosen(); });
    co_return co_await std::move(picking);
}

}  // namespace tovera
