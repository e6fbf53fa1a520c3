/*
 * Holds the items and leaves their geometry to arrange(), which heightForWidth() runs to measure
 * and setGeometry() runs to place. As both use the same code, the height reported for a width
 * matches the rows placed at it.
 */
#include "ui/controls/height_for_width_layout.h"

namespace tovera {

HeightForWidthLayout::HeightForWidthLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// takeAt() hands each item over to its caller, so it is deleted here; a widget inside an item
// belongs to its parent widget.
HeightForWidthLayout::~HeightForWidthLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void HeightForWidthLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int HeightForWidthLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* HeightForWidthLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* HeightForWidthLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

Qt::Orientations HeightForWidthLayout::expandingDirections() const { return Qt::Horizontal; }

bool HeightForWidthLayout::hasHeightForWidth() const { return true; }

int HeightForWidthLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void HeightForWidthLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace tovera
