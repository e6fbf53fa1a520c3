#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tovera {

// One line of a line chart: a value per label position from the first; a
// shorter list ends the line early.
struct ChartSeries {
    QColor color;
    std::vector<double> values;
    std::optional<QString> name;
};

// The colours a chart paints with, from the palette in force.
struct ChartInk {
    QColor grid;
    QColor label;
    QColor surface;

    static ChartInk current();
};

// What a chart painter draws with besides its data: the colours, the
// direction and the selected place.
struct ChartFrame {
    ChartInk ink;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::optional<int> selected;
};

// Draws a line chart and finds its points: the value axis in the leading
// gutter (on the right in right-to-left), one polyline per series, the
// selected point ringed under a guide, and the thinned bottom labels.
class LinePainter : public ChartFrame {
public:
    std::vector<ChartSeries> series;
    std::vector<QString> labels;
    double max = 4;

    // niceMax of the largest value of all series.
    static double scaleFor(const std::vector<ChartSeries>& series);

    double x(int index, QSizeF size) const;
    double y(QSizeF size, double value) const;
    // Where the point card of `index` points: the highest value there (at least 0).
    QPointF pointAt(int index, QSizeF size) const;
    std::optional<int> indexAt(QPointF position, QSizeF size) const;
    void paint(QPainter& painter, QSizeF size) const;
};

// Draws a stacked bar chart, optionally with a percent line on a second axis
// at the trailing side, and finds its bars.
class BarPainter : public ChartFrame {
public:
    std::vector<QString> labels;
    std::vector<std::vector<double>> stacks;
    std::vector<QColor> colors;
    std::optional<std::vector<double>> percents;
    QColor percentColor;
    double max = 4;

    // niceMax of the largest stack sum, the sums starting from 0.
    static double scaleFor(const std::vector<std::vector<double>>& stacks);

    // (bar width, slot width).
    std::pair<double, double> geometry(QSizeF size) const;
    double center(int index, QSizeF size) const;
    // The top of stack `index` (the plot bottom when there is none).
    double topAt(int index, QSizeF size) const;
    std::optional<int> indexAt(QPointF position, QSizeF size) const;
    void paint(QPainter& painter, QSizeF size) const;

private:
    double gap() const;
};

}  // namespace tovera
