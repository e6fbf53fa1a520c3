#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/reports/chart_painters.h"
#include "features/reports/chart_point_card.h"

namespace tovera {

// The pointer of a chart: moving over it or releasing a tap on it calls
// `onPoint` with the position in the chart (a release then `onTap`, when
// given); leaving it, or pressing anywhere outside it, calls `onClear`.
class ChartTouch : public QObject {
    Q_OBJECT
public:
    ChartTouch(QWidget* chart, std::function<void(QPointF)> onPoint, std::function<void()> onClear);

    void setOnTap(std::function<void(QPointF)> onTap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chart_;
    std::function<void(QPointF)> onPoint_;
    std::function<void(QPointF)> onTap_;
    std::function<void()> onClear_;
};

// What the point card of one place shows, and where it points.
struct ChartCardOf {
    QString title;
    std::vector<ChartPointRow> rows;
    QPointF anchor;
};

// The widget half of a report chart: a fixed height across the width it is
// given; the pointer selects the place under it and the point card shows that
// place's values, kept in step with new data, the size, the direction and
// the look. The chart finds places, makes cards and paints.
class PointedChart : public QWidget {
    Q_OBJECT
public:
    std::optional<int> selected() const noexcept { return frame_.selected; }
    ChartPointCard* pointCard() const noexcept { return card_; }

protected:
    // `frame` is the chart's painter's, which the chart builds after this.
    PointedChart(ChartFrame& frame, int height, QWidget* parent);

    virtual std::optional<int> indexAt(QPointF position) const = 0;
    // The card of a selected place.
    virtual ChartCardOf cardOf(int index) const = 0;
    virtual void paintChart(QPainter& painter) const = 0;
    // Takes the colours of the look in force.
    virtual void takeLook();
    // After new data with `places` places: a selection past them is cleared,
    // the look is taken again, and the card and the picture are redone.
    void redo(int places);
    ChartTouch& touch() const noexcept { return *touch_; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void select(std::optional<int> index);
    void showCard();

    ChartFrame& frame_;
    ChartPointCard* card_;
    ChartTouch* touch_;
};

}  // namespace tovera
