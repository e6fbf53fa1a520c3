/*
 * Lays out its first item at no more than a maximum width. Measuring and placing share arrange(),
 * so the height reported is the height the item gets at that width.
 */
#include "ui/controls/capped_width_layout.h"

#include <QStyle>
#include <QWidget>

namespace tovera {

CappedWidthLayout::CappedWidthLayout(QWidget* parent, int maximumWidth, bool centred)
    : HeightForWidthLayout(parent), maximumWidth_(maximumWidth), centred_(centred) {}

QSize CappedWidthLayout::sizeHint() const {
    if (items().empty()) return {};
    const int width = std::min(maximumWidth_, items().front()->sizeHint().width());
    return {width, arrange(QRect(0, 0, width, 0), false)};
}

QSize CappedWidthLayout::minimumSize() const {
    if (items().empty()) return {};
    // The height is left at 0 because the one needed depends on the width finally given.
    return {std::min(maximumWidth_, items().front()->minimumSize().width()), 0};
}

int CappedWidthLayout::arrange(const QRect& rect, bool place) const {
    if (items().empty()) return 0;
    QLayoutItem* item = items().front();
    const int width = std::min(maximumWidth_, rect.width());
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    if (place) {
        // With a cap of 300 in a width of 500, a centred item starts at 100.
        const int start = centred_ ? (rect.width() - width) / 2 : 0;
        const QRect at(rect.left() + start, rect.top(), width, height);
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        // In a right-to-left parent the same item uncentred moves from 0 to 200.
        item->setGeometry(QStyle::visualRect(direction, rect, at));
    }
    return height;
}

// The holder takes over `child` but has no parent itself; the caller must place it.
QWidget* cappedWidth(QWidget* child, int maximumWidth, bool centred) {
    auto* holder = new QWidget;
    auto* layout = new CappedWidthLayout(holder, maximumWidth, centred);
    layout->addWidget(child);
    return holder;
}

}  // namespace tovera
