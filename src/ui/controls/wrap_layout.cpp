/*
 * Flows items into rows, with one routine, arrange, both measuring the height and placing the
 * items.
 */
#include "ui/controls/wrap_layout.h"

#include <QStyle>
#include <QWidget>

namespace tovera {

WrapLayout::WrapLayout(QWidget* parent, int gap) : HeightForWidthLayout(parent), gap_(gap) {}

QSize WrapLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
    }
    return {width, arrange(QRect(0, 0, width, 0), false)};
}

// The widest single item sets the least width, since each item can have a row to itself. The
// height is left at 0 because it depends on the width given.
QSize WrapLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    }
    return {width, 0};
}

int WrapLayout::arrange(const QRect& rect, bool place) const {
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        // In a width of 100 with a gap of 8, three items 40 wide start at 0 and 48, then the third
        // would end at 136 and wraps. The gap after a row's last item never forces a wrap.
        if (x > 0 && x + size.width() > rect.width()) {
            x = 0;
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (place) {
            const QRect at(rect.left() + x, rect.top() + y, size.width(), size.height());
            item->setGeometry(QStyle::visualRect(direction, rect, at));
        }
        x += size.width() + gap_;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

}  // namespace tovera
