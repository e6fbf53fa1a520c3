#pragma once

#include <QDate>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/reports/report_periods.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera {

class TextView;
class TvCalendar;

// The custom period's picker: a calendar of the days from 1 January 2020 to
// `today` with today marked; a first tap starts the range, the next ends it
// (in either order), a third starts again. "Done" is on once a range is whole.
class ReportDatesDialog : public TvFormDialog {
    Q_OBJECT
public:
    ReportDatesDialog(std::optional<DayRange> range, QDate today, QWidget* parent = nullptr);

    TvCalendar* calendar() const noexcept { return calendar_; }
    // The whole range picked, none while only its start is.
    std::optional<DayRange> chosen() const;
    // What a tap on a day does.
    void pick(QDate day);

private:
    ReportDatesDialog(std::optional<DayRange> range, QDate today, QWidget* parent, QWidget* content);
    void refresh();

    TvCalendar* calendar_;
    TextView* summary_;
    QDate today_;
    QDate start_;
    QDate end_;
};

// Shows the picker over the context's window from `range`, counting the days
// up to the device's current date: the chosen range, or none when cancelled.
QCoro::Task<std::optional<DayRange>> pickReportDates(QWidget* context, std::optional<DayRange> range);

}  // namespace tovera
