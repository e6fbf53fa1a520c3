/*
 * Lays tiles out in rows of equally wide columns, each row as tall as its tallest tile. The
 * columns_ callback picks the number of columns from the width and the tile count. arrange does
 * both jobs: it returns the total height, and moves the tiles only when `place` is set, so
 * measuring and placing cannot disagree.
 */
#include "ui/controls/tile_rows_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tovera {

TileRowsLayout::TileRowsLayout(QWidget* parent, int gap, Columns columns)
    : HeightForWidthLayout(parent), gap_(gap), columns_(std::move(columns)) {}

QSize TileRowsLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : items()) width += item->sizeHint().width() + gap_;
    // Takes off the gap after the last tile: three tiles of 100 with a gap of 10 give 320. Without
    // tiles the result would be negative, hence the 0.
    width = std::max(0, width - gap_);
    return {width, heightForWidth(width)};
}

QSize TileRowsLayout::minimumSize() const {
    QSize least;
    // Room for the widest and the tallest single tile, not for a whole row.
    for (QLayoutItem* item : items()) least = least.expandedTo(item->minimumSize());
    return least;
}

int TileRowsLayout::arrange(const QRect& rect, bool place) const {
    const int tiles = count();
    if (tiles == 0) return 0;
    // At least 1, as the count is a divisor and the loop's step below.
    const int columns = std::max(1, columns_(rect.width(), tiles));
    const qreal slot = std::max(0.0, (rect.width() - gap_ * (columns - 1)) / qreal(columns));
    int top = rect.top();
    for (int first = 0; first < tiles; first += columns) {
        const int last = std::min(tiles, first + columns);
        int rowHeight = 0;
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = items()[static_cast<std::size_t>(i)];
            const int natural =
                item->hasHeightForWidth() ? item->heightForWidth(qFloor(slot)) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, natural, item->minimumSize().height()});
        }
        if (place) {
            for (int i = first; i < last; ++i) {
                const int column = i - first;
                // Both edges are rounded from the exact position, so errors do not add up: a width
                // of 100 with 3 columns and a gap of 10 gives cells 27, 26 and 27 wide, ending at
                // 100.
                const int left = qRound(rect.left() + column * (slot + gap_));
                const int right = qRound(rect.left() + column * (slot + gap_) + slot);
                const QRect cell(left, top, right - left, rowHeight);
                items()[static_cast<std::size_t>(i)]->setGeometry(
                    QStyle::visualRect(parentWidget()->layoutDirection(), rect, cell));
            }
        }
        top += rowHeight + gap_;
    }
    // The loop adds a gap after the last row as well; it is not part of the height.
    return top - gap_ - rect.top();
}

}  // namespace tovera
