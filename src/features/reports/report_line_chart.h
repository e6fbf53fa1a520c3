#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "features/reports/chart_painters.h"
#include "features/reports/chart_touch.h"

namespace tovera {

// A line chart 260 px high, one polyline per series over the labels. The
// mouse or a tap selects the nearest point and shows its values in a card;
// leaving the chart or tapping elsewhere clears it. Mirrored right to left.
class ReportLineChart : public PointedChart {
    Q_OBJECT
public:
    static constexpr int chartHeight = 260;

    ReportLineChart(std::vector<ChartSeries> series, std::vector<QString> labels,
                    std::function<QString(double)> valueText, QWidget* parent = nullptr);

    // New data; a selection past the new labels is cleared.
    void setData(std::vector<ChartSeries> series, std::vector<QString> labels,
                 std::function<QString(double)> valueText);

    const LinePainter& painter() const noexcept { return painter_; }

protected:
    std::optional<int> indexAt(QPointF position) const override;
    ChartCardOf cardOf(int index) const override;
    void paintChart(QPainter& painter) const override;

private:
    LinePainter painter_;
    std::function<QString(double)> valueText_;
};

}  // namespace tovera
