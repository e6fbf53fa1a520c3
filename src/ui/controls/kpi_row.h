#pragma once

#include <QWidget>

#include <vector>

namespace tovera {

// Figure tiles in rows of equal slots, 20 apart: all in one row from 900 wide
// (at least `minColumns` slots), two per row from 520, one below. Empty slots
// stay empty so tiles keep one width on pages with fewer figures; every tile
// of a row is as tall as the tallest.
class KpiRow : public QWidget {
    Q_OBJECT
public:
    explicit KpiRow(const std::vector<QWidget*>& tiles, int minColumns = 0, QWidget* parent = nullptr);

    static int columnsFor(int width, int tiles, int minColumns);
};

}  // namespace tovera
