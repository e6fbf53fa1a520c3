#pragma once

#include <QWidget>

#include <vector>

namespace tovera {

// A table on paper: black rules `rule` wide around it and between all rows
// and columns, columns in fixed width ratios in the page's direction, every
// cell `margin` inside its box and centred in it vertically.
class PaperTable : public QWidget {
    Q_OBJECT
public:
    PaperTable(std::vector<qreal> ratios, int rule, int margin, QWidget* parent = nullptr);

    // One row, its cells in column order; the table takes them.
    void addRow(const std::vector<QWidget*>& cells);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Grid;
    Grid* grid_;
    int rule_;
};

}  // namespace tovera
