#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "features/reports/chart_painters.h"
#include "features/reports/chart_touch.h"

namespace tovera {

// What a bar chart shows: per label a stack of segments from the bottom up,
// segment j in colors[j mod colors.size()] (never empty) named names[j] when
// there is one, and optionally a percent line (0 to 100) on a second axis.
struct BarChartData {
    std::vector<QString> labels;
    std::vector<std::vector<double>> stacks;
    std::vector<QColor> colors;
    std::vector<QString> names;
    std::optional<std::vector<double>> percents;
    // None: the brand colour.
    std::optional<QColor> percentColor;
    std::optional<QString> percentName;
};

// A stacked bar chart 240 px high. The mouse or a tap selects the bar under
// it and shows its values in a card; a tap on a bar also reports its index to
// `onTap`. Mirrored right to left.
class ReportBarChart : public PointedChart {
    Q_OBJECT
public:
    static constexpr int chartHeight = 240;

    ReportBarChart(BarChartData data, std::function<QString(double)> valueText,
                   std::function<void(int)> onTap = {}, QWidget* parent = nullptr);

    // New data; a selection past the new labels is cleared.
    void setData(BarChartData data, std::function<QString(double)> valueText, std::function<void(int)> onTap = {});

    const BarPainter& painter() const noexcept { return painter_; }

protected:
    std::optional<int> indexAt(QPointF position) const override;
    ChartCardOf cardOf(int index) const override;
    void paintChart(QPainter& painter) const override;
    void takeLook() override;

private:
    void tapped(QPointF position);

    BarChartData data_;
    BarPainter painter_;
    std::function<QString(double)> valueText_;
    std::function<void(int)> onTap_;
};

}  // namespace tovera
