/*
 * Lays the tiles out through a shared layout, giving it columnsFor() as the rule for the number of
 * slots at a width.
 */
#include "ui/controls/kpi_row.h"

#include <algorithm>

#include "ui/controls/tile_rows_layout.h"

namespace tovera {

KpiRow::KpiRow(const std::vector<QWidget*>& tiles, int minColumns, QWidget* parent) : QWidget(parent) {
    auto* layout = new TileRowsLayout(this, 20, [minColumns](int width, int count) {
        return columnsFor(width, count, minColumns);
    });
    for (QWidget* tile : tiles) layout->addWidget(tile);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int KpiRow::columnsFor(int width, int tiles, int minColumns) {
    // Three tiles with a minimum of 4 get 4 slots, one of them empty; the 1 covers no tiles and no
    // minimum.
    if (width >= 900) return std::max({tiles, minColumns, 1});
    if (width >= 520) return 2;
    return 1;
}

}  // namespace tovera
