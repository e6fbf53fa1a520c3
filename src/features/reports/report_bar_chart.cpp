/*
 * Keeps the chart's data, hands the painter its own copy of the drawable parts, and turns pointer
 * positions into bar indexes through the painter. Setting data and taking the look both write to
 * the painter, and hit testing, cards and painting then read it with the widget's current size, so
 * they agree on where a bar is.
 */
#include "features/reports/report_bar_chart.h"

#include "features/reports/chart_scale.h"
#include "ui/design/tovera_colors.h"

namespace tovera {

ReportBarChart::ReportBarChart(BarChartData data, std::function<QString(double)> valueText,
                               std::function<void(int)> onTap, QWidget* parent)
    : PointedChart(painter_, chartHeight, parent) {
    touch().setOnTap([this](QPointF position) { tapped(position); });
    setData(std::move(data), std::move(valueText), std::move(onTap));
}

void ReportBarChart::setData(BarChartData data, std::function<QString(double)> valueText,
                             std::function<void(int)> onTap) {
    // The painter is filled from data_ after the move, since the parameter is spent by then. The
    // scale is worked out from the painter's stacks, so it has to follow their assignment.
    data_ = std::move(data);
    painter_.labels = data_.labels;
    painter_.stacks = data_.stacks;
    painter_.colors = data_.colors;
    painter_.percents = data_.percents;
    painter_.max = BarPainter::scaleFor(painter_.stacks);
    valueText_ = std::move(valueText);
    onTap_ = std::move(onTap);
    redo(static_cast<int>(painter_.labels.size()));
}

void ReportBarChart::takeLook() {
    PointedChart::takeLook();
    // cardOf reads this colour back, so the card's percent row matches the line.
    painter_.percentColor = data_.percentColor.value_or(ToveraColors::of().brand);
}

std::optional<int> ReportBarChart::indexAt(QPointF position) const { return painter_.indexAt(position, size()); }

void ReportBarChart::tapped(QPointF position) {
    const std::optional<int> index = indexAt(position);
    if (!index || !onTap_) return;
    // A copy: the owner may hand the chart new data, and a new action, from inside it.
    const std::function<void(int)> tap = onTap_;
    tap(*index);
}

// The index must be within the labels, but stacks and percents may be shorter, in which case their
// rows are left out.
ChartCardOf ReportBarChart::cardOf(int index) const {
    const auto at = static_cast<std::size_t>(index);
    ChartCardOf card{data_.labels[at], {}, QPointF(painter_.center(index, size()), painter_.topAt(index, size()))};
    if (at < data_.stacks.size() && !data_.colors.empty()) {
        const std::vector<double>& stack = data_.stacks[at];
        // Counts down so the card lists segments as they are stacked, top first: {3, 5} gives the
        // rows 5, then 3. With three colours, segment 3 takes colour 0 again.
        for (std::size_t j = stack.size(); j-- > 0;) {
            std::optional<QString> name;
            if (j < data_.names.size()) name = data_.names[j];
            card.rows.push_back({data_.colors[j % data_.colors.size()], name, valueText_(stack[j])});
        }
    }
    if (data_.percents && at < data_.percents->size()) {
        card.rows.push_back({painter_.percentColor, data_.percentName, percentLabel((*data_.percents)[at])});
    }
    return card;
}

void ReportBarChart::paintChart(QPainter& painter) const { painter_.paint(painter, size()); }

}  // namespace tovera
