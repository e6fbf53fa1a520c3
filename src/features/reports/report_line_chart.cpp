#include "features/reports/report_line_chart.h"

#include <QEvent>
#include <QPainter>

#include "features/reports/chart_point_card.h"
#include "features/reports/chart_touch.h"
#include "ui/design/tovera_look.h"

namespace tovera {

ReportLineChart::ReportLineChart(std::vector<ChartSeries> series, std::vector<QString> labels,
                                 std::function<QString(double)> valueText, QWidget* parent)
    : QWidget(parent), card_(new ChartPointCard(this)) {
    setFixedHeight(chartHeight);
    painter_.direction = layoutDirection();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    touch_ = new ChartTouch(
        this, [this](QPointF position) { select(painter_.indexAt(position, size())); }, [this] { select(std::nullopt); });
    setData(std::move(series), std::move(labels), std::move(valueText));
    onLookChanged(this, [this] {
        painter_.ink = ChartInk::current();
        showCard();
        update();
    });
}

void ReportLineChart::setData(std::vector<ChartSeries> series, std::vector<QString> labels,
                              std::function<QString(double)> valueText) {
    painter_.max = LinePainter::scaleFor(series);
    painter_.series = std::move(series);
    painter_.labels = std::move(labels);
    painter_.ink = ChartInk::current();
    valueText_ = std::move(valueText);
    if (painter_.selected && *painter_.selected >= static_cast<int>(painter_.labels.size())) {
        painter_.selected.reset();
    }
    showCard();
    update();
}

void ReportLineChart::select(std::optional<int> index) {
    if (index == painter_.selected) return;
    painter_.selected = index;
    showCard();
    update();
}

void ReportLineChart::showCard() {
    if (!painter_.selected) {
        card_->hide();
        return;
    }
    const int i = *painter_.selected;
    std::vector<ChartPointRow> rows;
    for (const ChartSeries& line : painter_.series) {
        if (i < static_cast<int>(line.values.size())) {
            rows.push_back({line.color, line.name, valueText_(line.values[static_cast<std::size_t>(i)])});
        }
    }
    card_->show(painter_.labels[static_cast<std::size_t>(i)], std::move(rows), painter_.pointAt(i, size()), size());
}

void ReportLineChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.paint(painter, size());
}

void ReportLineChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showCard();
}

void ReportLineChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        painter_.direction = layoutDirection();
        showCard();
        update();
    }
}

}  // namespace tovera
