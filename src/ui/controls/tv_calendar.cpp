/*
 * Shows one month at a time and lets a day be picked by pointer or keys. The outer widget keeps
 * the range, the selection and the shown month; the grid reads them through a reference to draw,
 * to find the day under the pointer and to report picks through the outer widget's signals.
 * Changes by the setters, the keys or the turn buttons are clamped to the range and end in
 * refresh. A click only repaints the grid, as its day already lies in the shown month.
 */
#include "ui/controls/tv_calendar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int kCellWidth = 44;
constexpr int kCellHeight = 38;
constexpr int kNamesHeight = 28;
// A month can touch six weeks: when the 1st is a Sunday, the 31st has index 6 + 30 = 36, and 36 /
// 7 puts it in row 5, the sixth. The fixed size keeps room for that in shorter months too.
constexpr int kWeeks = 6;
constexpr int kTurnSize = 40;

TvButton* turnButton(const QString& key, QWidget* parent) {
    auto* button = new TvButton(iconButtonStyle(kTurnSize), {}, parent);
    button->setObjectName(key);
    button->setLeading(new IconGlyph(QStringLiteral("chevron_left"), 22, &ToveraColors::text));
    return button;
}

// The cast relies on turnButton having set an IconGlyph as the button's leading widget.
void pointTurn(TvButton* button, const QString& glyph) { static_cast<IconGlyph*>(button->leading())->setName(glyph); }

QDate firstOfMonth(QDate day) { return {day.year(), day.month(), 1}; }

}  // namespace

// The weekday names and the days of the shown month, drawn in one widget.
class TvCalendarDays : public QWidget {
public:
    explicit TvCalendarDays(TvCalendar& calendar) : QWidget(&calendar), calendar_(calendar) {
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, moves arrive only while a button is held, and the hover fill would not
        // follow the pointer.
        setMouseTracking(true);
        setFixedSize(7 * kCellWidth, kNamesHeight + kWeeks * kCellHeight);
    }

    // Counts cells from the Monday of the week holding the 1st. With the 1st on a Wednesday (3),
    // the 15th has index 3 - 1 + 15 - 1 = 16: column 2, row 2, so x = 88 and y = 28 + 76 = 104. In
    // right to left the column becomes 4 and x = 176. A value comes back for every day of the
    // shown month, which paintEvent and dayAt rely on when they dereference it unchecked.
    std::optional<QRect> rectOf(QDate day) const {
        if (!day.isValid() || firstOfMonth(day) != calendar_.shown_) return std::nullopt;
        const int index = calendar_.shown_.dayOfWeek() - 1 + day.day() - 1;
        const int column = index % 7;
        const int shownColumn = layoutDirection() == Qt::RightToLeft ? 6 - column : column;
        return QRect(shownColumn * kCellWidth, kNamesHeight + index / 7 * kCellHeight, kCellWidth, kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        const bool arabic = ToveraLanguage::isArabic();
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(TvTextStyle{.size = 12, .weight = QFont::DemiBold}.font());
        painter.setPen(colours.mutedText);
        for (int column = 0; column < 7; ++column) {
            const int shown = rightToLeft ? 6 - column : column;
            painter.drawText(QRect(shown * kCellWidth, 0, kCellWidth, kNamesHeight), Qt::AlignCenter,
                             weekdayName(column + 1, arabic));
        }
        const QFont plain = TvTextStyle{.size = 14}.font();
        const QFont bold = TvTextStyle{.size = 14, .weight = QFont::Bold}.font();
        const QDate shown = calendar_.shown_;
        for (QDate day = shown; day.month() == shown.month(); day = day.addDays(1)) {
            const QRect cell = rectOf(day)->adjusted(2, 2, -2, -2);
            const bool selected = day == calendar_.selected_;
            const bool marked = calendar_.markedFirst_.isValid() && day >= calendar_.markedFirst_ &&
                                day <= calendar_.markedLast_;
            const bool pickable = calendar_.pickable(day);
            // Later fills replace earlier ones: selection over hover, hover over the marked range.
            // A day that cannot be picked gets no hover fill.
            QColor fill = Qt::transparent;
            if (marked) fill = colours.softAccent;
            if (pickable && day == hovered_) fill = colours.softNeutral;
            if (selected) fill = colours.brand;
            if (fill.alpha() > 0) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(cell, 8, 8);
            }
            if (selected && hasFocus()) {
                painter.setPen(QPen(colours.text, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), 7, 7);
            }
            const bool today = day == calendar_.today_;
            painter.setFont(today ? bold : plain);
            // The first match wins: the selected day takes the colour meant for the brand fill,
            // then a day out of range is muted even when it is today.
            painter.setPen(selected ? colours.onBrand : !pickable ? colours.mutedText : today ? colours.brand : colours.text);
            painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QDate day = dayAt(event->position().toPoint());
        // Between the cells of the month dayAt gives an invalid date, which pickable refuses as
        // well.
        if (event->button() != Qt::LeftButton || !calendar_.pickable(day)) return;
        calendar_.selected_ = day;
        update();
        emit calendar_.clicked(day);
    }

    // Qt sends an ordinary press before the double click, so the day is already selected and
    // clicked has been emitted once by the time activated follows.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QDate day = dayAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && calendar_.pickable(day)) emit calendar_.activated(day);
    }

    void mouseMoveEvent(QMouseEvent* event) override { hover(dayAt(event->position().toPoint())); }

    void leaveEvent(QEvent*) override { hover({}); }

    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

    void keyPressEvent(QKeyEvent* event) override {
        const QDate at = calendar_.selected_;
        // Left and Right follow the screen: in right to left the next day is drawn on the left, so
        // Left adds a day there.
        const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        switch (event->key()) {
            case Qt::Key_Left: calendar_.moveSelection(at.addDays(-forward)); break;
            case Qt::Key_Right: calendar_.moveSelection(at.addDays(forward)); break;
            case Qt::Key_Up: calendar_.moveSelection(at.addDays(-7)); break;
            case Qt::Key_Down: calendar_.moveSelection(at.addDays(7)); break;
            // addMonths keeps within the target month: from 31 March, one month back is the last
            // day of February.
            case Qt::Key_PageUp: calendar_.moveSelection(at.addMonths(-1)); break;
            case Qt::Key_PageDown: calendar_.moveSelection(at.addMonths(1)); break;
            case Qt::Key_Home: calendar_.moveSelection(firstOfMonth(at)); break;
            case Qt::Key_End: calendar_.moveSelection(firstOfMonth(at).addMonths(1).addDays(-1)); break;
            case Qt::Key_Space: emit calendar_.clicked(at); break;
            case Qt::Key_Enter:
            case Qt::Key_Return: emit calendar_.activated(at); break;
            // Returns before the accept below, so keys not used here can go on to the parent.
            default: QWidget::keyPressEvent(event); return;
        }
        event->accept();
    }

private:
    // Tries the same rectangles that are drawn, at most 31, so hits follow the mirroring without
    // sums of their own. The row of names and the empty cells give an invalid date.
    QDate dayAt(QPoint point) const {
        const QDate shown = calendar_.shown_;
        for (QDate day = shown; day.month() == shown.month(); day = day.addDays(1)) {
            if (rectOf(day)->contains(point)) return day;
        }
        return {};
    }

    void hover(QDate day) {
        if (day == hovered_) return;
        hovered_ = day;
        update();
    }

    TvCalendar& calendar_;
    QDate hovered_;
};

// The initialisers lean on the order of declaration: selected_ is set before shown_ is derived
// from it. The grid is handed a reference to a calendar still being built, and its constructor
// reads nothing from it.
TvCalendar::TvCalendar(QWidget* parent)
    : QWidget(parent), first_(QDate::currentDate().addYears(-10)), last_(QDate::currentDate().addYears(10)),
      selected_(QDate::currentDate()), shown_(firstOfMonth(selected_)),
      previous_(turnButton(QStringLiteral("calendar-previous"), this)),
      next_(turnButton(QStringLiteral("calendar-next"), this)),
      title_(new TextView(QString(), {.size = 16, .weight = QFont::DemiBold}, this)), days_(new TvCalendarDays(*this)) {
    title_->setAlignment(Qt::AlignHCenter);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(previous_);
    heading->addWidget(title_, 1, Qt::AlignVCenter);
    heading->addWidget(next_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(heading);
    column->addWidget(days_, 0, Qt::AlignHCenter);
    // Focus goes to the days, where the keys move the selection.
    setFocusProxy(days_);
    connect(previous_, &QPushButton::clicked, this, [this] {
        const QDate month = shown_.addMonths(-1);
        showMonth(month.year(), month.month());
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        const QDate month = shown_.addMonths(1);
        showMonth(month.year(), month.month());
    });
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

void TvCalendar::setDateRange(QDate first, QDate last) {
    first_ = first;
    // A last day before the first leaves a range of one day, since std::clamp needs its bounds in
    // order. Selecting the current day again then pulls it into the new range.
    last_ = std::max(first, last);
    setSelectedDate(selected_);
}

void TvCalendar::setSelectedDate(QDate day) {
    // An invalid day stands for today, which is clamped like any other.
    selected_ = std::clamp(day.isValid() ? day : QDate::currentDate(), first_, last_);
    shown_ = firstOfMonth(selected_);
    refresh();
}

void TvCalendar::setMarked(QDate first, QDate last) {
    markedFirst_ = first;
    // An invalid last marks the first day alone.
    markedLast_ = last.isValid() ? last : first;
    days_->update();
}

void TvCalendar::setToday(QDate day) {
    today_ = day;
    days_->update();
}

void TvCalendar::showMonth(int year, int month) {
    // Clamped by months, not days: with a range from 10 March to 5 May, asking for June shows May,
    // and asking for March works though its 1st is out of range. The selection stays where it was.
    shown_ = std::clamp(QDate(year, month, 1), firstOfMonth(first_), firstOfMonth(last_));
    refresh();
}

QWidget* TvCalendar::days() const { return days_; }

std::optional<QRect> TvCalendar::dayRect(QDate day) const { return days_->rectOf(day); }

bool TvCalendar::pickable(QDate day) const { return day.isValid() && day >= first_ && day <= last_; }

// Stops at the ends of the range rather than refusing: a week down from three days before the last
// day lands on the last day. No signal goes out; clicked and activated come from Space and Enter.
void TvCalendar::moveSelection(QDate day) {
    if (!day.isValid()) return;
    selected_ = std::clamp(day, first_, last_);
    shown_ = firstOfMonth(selected_);
    refresh();
}

void TvCalendar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) refresh();
}

void TvCalendar::refresh() {
    title_->setText(formatMonthYear(shown_.toString(Qt::ISODate), ToveraLanguage::isArabic()));
    // At the first or last month of the range the button that would leave it is disabled;
    // showMonth clamps as well.
    previous_->setEnabled(shown_ > firstOfMonth(first_));
    next_->setEnabled(shown_ < firstOfMonth(last_));
    previous_->setToolTip(ToveraLanguage::tr(QStringLiteral("Previous month"), QStringLiteral("الشهر السابق")));
    next_->setToolTip(ToveraLanguage::tr(QStringLiteral("Next month"), QStringLiteral("الشهر التالي")));
    // The icons keep their drawing; each button points away from the month shown.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    pointTurn(previous_, rightToLeft ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"));
    pointTurn(next_, rightToLeft ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"));
    days_->update();
}

}  // namespace tovera
