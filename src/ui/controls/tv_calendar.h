#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

namespace tovera {

class TextView;
class TvButton;
class TvCalendarDays;

// A month of days to pick from in the kit's look: the month and year in the
// app's names between a previous and a next month button ("calendar-previous",
// "calendar-next"), the weekday names from Monday, and the days in a grid that
// mirrors in right to left. Days outside the range are muted and cannot be picked.
class TvCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TvCalendar(QWidget* parent = nullptr);

    // The selection and the month shown move into the range.
    void setDateRange(QDate first, QDate last);
    QDate minimumDate() const noexcept { return first_; }
    QDate maximumDate() const noexcept { return last_; }
    // Selects the day (moved into the range) and shows its month.
    void setSelectedDate(QDate day);
    QDate selectedDate() const noexcept { return selected_; }
    // Days drawn in the soft accent, as a range being chosen; an invalid first clears them.
    void setMarked(QDate first, QDate last);
    // The day drawn bold in the brand colour.
    void setToday(QDate day);

    int shownYear() const noexcept { return shown_.year(); }
    int shownMonth() const noexcept { return shown_.month(); }
    // Another month, kept within the range's months.
    void showMonth(int year, int month);
    // The grid of the days, for pointing at them.
    QWidget* days() const;
    // Where the day is drawn in the grid; none when its month is not shown.
    std::optional<QRect> dayRect(QDate day) const;

signals:
    // A day picked by a tap or by Space.
    void clicked(QDate day);
    // A day confirmed by a double tap or Enter.
    void activated(QDate day);

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class TvCalendarDays;

    bool pickable(QDate day) const;
    // Moves the selection with the keys, across months as needed.
    void moveSelection(QDate day);
    void refresh();

    QDate first_;
    QDate last_;
    QDate selected_;
    QDate shown_;
    QDate markedFirst_;
    QDate markedLast_;
    QDate today_;
    TvButton* previous_;
    TvButton* next_;
    TextView* title_;
    TvCalendarDays* days_;
};

}  // namespace tovera
