#include "features/reports/report_bar_chart.h"

#include <QEvent>
#include <QPainter>

#include "features/reports/chart_point_card.h"
#include "features/reports/chart_scale.h"
#include "features/reports/chart_touch.h"
#include "ui/design/tovera_look.h"

namespace tovera {

ReportBarChart::ReportBarChart(BarChartData data, std::function<QString(double)> valueText,
                               std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), card_(new ChartPointCard(this)) {
    setFixedHeight(chartHeight);
    painter_.direction = layoutDirection();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    touch_ = new ChartTouch(
        this, [this](QPointF position) { select(painter_.indexAt(position, size())); }, [this] { select(std::nullopt); });
    touch_->setOnTap([this](QPointF position) { tapped(position); });
    setData(std::move(data), std::move(valueText), std::move(onTap));
    onLookChanged(this, [this] {
        painter_.ink = ChartInk::current();
        if (!data_.percentColor) painter_.percentColor = ToveraColors::of().brand;
        showCard();
        update();
    });
}

void ReportBarChart::setData(BarChartData data, std::function<QString(double)> valueText,
                             std::function<void(int)> onTap) {
    data_ = std::move(data);
    painter_.labels = data_.labels;
    painter_.stacks = data_.stacks;
    painter_.colors = data_.colors;
    painter_.percents = data_.percents;
    painter_.percentColor = data_.percentColor.value_or(ToveraColors::of().brand);
    painter_.max = BarPainter::scaleFor(painter_.stacks);
    painter_.ink = ChartInk::current();
    valueText_ = std::move(valueText);
    onTap_ = std::move(onTap);
    if (painter_.selected && *painter_.selected >= static_cast<int>(painter_.labels.size())) {
        painter_.selected.reset();
    }
    showCard();
    update();
}

void ReportBarChart::select(std::optional<int> index) {
    if (index == painter_.selected) return;
    painter_.selected = index;
    showCard();
    update();
}

void ReportBarChart::tapped(QPointF position) {
    const std::optional<int> index = painter_.indexAt(position, size());
    if (index && onTap_) onTap_(*index);
}

void ReportBarChart::showCard() {
    if (!painter_.selected) {
        card_->hide();
        return;
    }
    const int i = *painter_.selected;
    std::vector<ChartPointRow> rows;
    if (i < static_cast<int>(data_.stacks.size()) && !data_.colors.empty()) {
        const std::vector<double>& stack = data_.stacks[static_cast<std::size_t>(i)];
        for (std::size_t j = stack.size(); j-- > 0;) {
            std::optional<QString> name;
            if (j < data_.names.size()) name = data_.names[j];
            rows.push_back({data_.colors[j % data_.colors.size()], name, valueText_(stack[j])});
        }
    }
    if (data_.percents && i < static_cast<int>(data_.percents->size())) {
        rows.push_back({painter_.percentColor, data_.percentName,
                        percentLabel((*data_.percents)[static_cast<std::size_t>(i)])});
    }
    const QPointF anchor(painter_.center(i, size()), painter_.topAt(i, size()));
    card_->show(data_.labels[static_cast<std::size_t>(i)], std::move(rows), anchor, size());
}

void ReportBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter_.paint(painter, size());
}

void ReportBarChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showCard();
}

void ReportBarChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        painter_.direction = layoutDirection();
        showCard();
        update();
    }
}

}  // namespace tovera
