#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

namespace tovera {

// One row of a point card: a swatch, an optional name and the value text.
struct ChartPointRow {
    QColor color;
    std::optional<QString> name;
    QString value;
};

// The small card of the values at a chart's selected place ("chart-point-card").
// It lets pointer events through to the chart under it.
class ChartPointCard : public QWidget {
    Q_OBJECT
public:
    explicit ChartPointCard(QWidget* parent = nullptr);

    void show(const QString& title, std::vector<ChartPointRow> rows, QPointF anchor, QSizeF chart);
    const QString& title() const noexcept { return title_; }
    const std::vector<ChartPointRow>& rows() const noexcept { return rows_; }

    // The card's box in a chart of `chart` size (plot bottom 24 px above its
    // foot): 200 wide (or the chart's width), centred on the anchor inside the
    // chart, above it, or below it when there is no room above.
    static QRect placement(QPointF anchor, QSizeF chart, int rowCount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::vector<ChartPointRow> rows_;
};

}  // namespace tovera
