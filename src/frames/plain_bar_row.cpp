/*
 * Lays out exactly three widgets in a bar, with the trailing one at its natural width and the
 * other two sharing the rest. The width arithmetic is a static function free of widgets, and
 * setGeometry turns its result into positions.
 */
#include "frames/plain_bar_row.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace tovera {

PlainBarRow::PlainBarRow(QWidget* leading, QWidget* middle, QWidget* trailing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (QWidget* widget : {leading, middle, trailing}) {
        addChildWidget(widget);
        // The layout owns these items but not the widgets, which belong to their parent widget.
        items_[index++] = new QWidgetItem(widget);
    }
}

PlainBarRow::~PlainBarRow() {
    for (QLayoutItem* item : items_) delete item;
}

// Width 600 with naturals 300, 500 and 100 leaves 500 free. The reserve is min(300, 500, max(120,
// 250)) = 250, so the middle gets 250 and the leading one 250. With a middle of only 150, the
// leading one gets its full 300.
PlainBarRow::Widths PlainBarRow::split(int width, int leadingNatural, int middleNatural, int trailingNatural) {
    const int free = std::max(0, width - trailingNatural);
    // The title keeps its whole width while the actions still get half the row; they fold before it is cut.
    const int reserve = std::min({leadingNatural, free, std::max(titleReserve, free / 2)});
    const int middle = std::min(middleNatural, std::max(0, free - reserve));
    const int leading = std::min(leadingNatural, std::max(0, free - middle));
    return {leading, middle, trailingNatural};
}

// The row has no place for further items; ownership arrives with the call, so the item is deleted.
void PlainBarRow::addItem(QLayoutItem* item) { delete item; }

QLayoutItem* PlainBarRow::itemAt(int index) const {
    return index >= 0 && index < 3 ? items_[index] : nullptr;
}

QLayoutItem* PlainBarRow::takeAt(int index) {
    if (index < 0 || index >= 3) return nullptr;
    // Ownership passes to the caller, and the emptied slot keeps the destructor from deleting the
    // item.
    return std::exchange(items_[index], nullptr);
}

int PlainBarRow::count() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](auto* item) { return item != nullptr; }));
}

QSize PlainBarRow::sizeHint() const {
    QSize hint;
    for (QLayoutItem* item : items_) {
        if (item == nullptr) continue;
        hint.setWidth(hint.width() + item->sizeHint().width());
        hint.setHeight(std::max(hint.height(), item->sizeHint().height()));
    }
    return hint;
}

QSize PlainBarRow::minimumSize() const {
    QSize minimum;
    // Only the trailing width counts, so the bar can shrink until the other two have no room.
    if (items_[2] != nullptr) minimum = items_[2]->sizeHint();
    return minimum;
}

void PlainBarRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (count() != 3) return;
    const Widths widths = split(rect.width(), items_[0]->sizeHint().width(), items_[1]->sizeHint().width(),
                                items_[2]->sizeHint().width());
    const bool rtl = parentWidget() != nullptr && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const int starts[] = {0, rect.width() - widths.trailing - widths.middle, rect.width() - widths.trailing};
    const int sizes[] = {widths.leading, widths.middle, widths.trailing};
    for (int index = 0; index < 3; ++index) {
        const int height = std::min(rect.height(), items_[index]->sizeHint().height());
        // In right-to-left reading the start is mirrored: in a 600 px row, a 100 px trailing
        // widget moves from x 500 to x 0.
        const int x = rtl ? rect.width() - starts[index] - sizes[index] : starts[index];
        items_[index]->setGeometry(
            QRect(rect.x() + x, rect.y() + (rect.height() - height) / 2, sizes[index], height));
    }
}

}  // namespace tovera
