#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/reports/chart_painters.h"

namespace tovera {

class ChartPointCard;
class ChartTouch;

// A line chart 260 px high, one polyline per series over the labels. The
// mouse or a tap selects the nearest point and shows its values in a card;
// leaving the chart or tapping elsewhere clears it. Mirrored right to left.
class ReportLineChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int chartHeight = 260;

    ReportLineChart(std::vector<ChartSeries> series, std::vector<QString> labels,
                    std::function<QString(double)> valueText, QWidget* parent = nullptr);

    // New data; a selection past the new labels is cleared.
    void setData(std::vector<ChartSeries> series, std::vector<QString> labels,
                 std::function<QString(double)> valueText);

    std::optional<int> selected() const noexcept { return painter_.selected; }
    const LinePainter& painter() const noexcept { return painter_; }
    ChartPointCard* pointCard() const noexcept { return card_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void select(std::optional<int> index);
    void showCard();

    LinePainter painter_;
    std::function<QString(double)> valueText_;
    ChartTouch* touch_;
    ChartPointCard* card_;
};

}  // namespace tovera
