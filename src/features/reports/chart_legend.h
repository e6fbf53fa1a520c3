/*
 * Declares a widget that names a chart's series beside their colours and needs more height as it
 * gets narrower.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace tovera {

// Series names behind their colour swatches, flowing in lines.
class ChartLegend : public QWidget {
    Q_OBJECT
public:
    using Item = std::pair<QString, QColor>;

    explicit ChartLegend(std::vector<Item> items, QWidget* parent = nullptr);

    // Replaces all entries and asks for a new layout too, as the number of lines may change.
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const noexcept { return items_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Item> items_;
};

}  // namespace tovera
