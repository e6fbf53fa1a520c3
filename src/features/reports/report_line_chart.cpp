/*
 * Keeps one LinePainter filled with the chart's data and answers the base class from it: which
 * index lies at a position, what card an index gets and how to draw. The labels set how many
 * points there are, while the series only supply values.
 */
#include "features/reports/report_line_chart.h"

namespace tovera {

ReportLineChart::ReportLineChart(std::vector<ChartSeries> series, std::vector<QString> labels,
                                 std::function<QString(double)> valueText, QWidget* parent)
    : PointedChart(painter_, chartHeight, parent) {
    setData(std::move(series), std::move(labels), std::move(valueText));
}

void ReportLineChart::setData(std::vector<ChartSeries> series, std::vector<QString> labels,
                              std::function<QString(double)> valueText) {
    // Taken before the series are moved away on the next line.
    painter_.max = LinePainter::scaleFor(series);
    painter_.series = std::move(series);
    painter_.labels = std::move(labels);
    valueText_ = std::move(valueText);
    // Counts the painter's labels, as the parameter has been moved from.
    redo(static_cast<int>(painter_.labels.size()));
}

std::optional<int> ReportLineChart::indexAt(QPointF position) const { return painter_.indexAt(position, size()); }

ChartCardOf ReportLineChart::cardOf(int index) const {
    ChartCardOf card{painter_.labels[static_cast<std::size_t>(index)], {}, painter_.pointAt(index, size())};
    for (const ChartSeries& line : painter_.series) {
        // A series may be shorter than the labels: with 5 labels and 3 values, index 4 gets no row
        // from it.
        if (index < static_cast<int>(line.values.size())) {
            card.rows.push_back({line.color, line.name, valueText_(line.values[static_cast<std::size_t>(index)])});
        }
    }
    return card;
}

void ReportLineChart::paintChart(QPainter& painter) const { painter_.paint(painter, size()); }

}  // namespace tovera
