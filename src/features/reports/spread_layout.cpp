#include "features/reports/spread_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tovera {

namespace {

int heightAt(QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

SpreadLayout::SpreadLayout(QWidget* parent, int itemGap, int runGap)
    : HeightForWidthLayout(parent), itemGap_(itemGap), runGap_(runGap) {}

QSize SpreadLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : shown()) width += (width > 0 ? itemGap_ : 0) + item->sizeHint().width();
    return {width, arrange(QRect(0, 0, width, 0), false)};
}

QSize SpreadLayout::minimumSize() const { return {0, 0}; }

int SpreadLayout::arrange(const QRect& rect, bool place) const {
    const std::vector<QLayoutItem*> items = shown();
    std::vector<int> widths;
    int total = 0;
    for (QLayoutItem* item : items) {
        widths.push_back(std::min(item->sizeHint().width(), rect.width()));
        total += widths.back();
    }
    const bool oneRun = items.size() < 2 || total + itemGap_ <= rect.width();
    const Qt::LayoutDirection direction = parentWidget()->layoutDirection();
    std::vector<int> heights;
    for (std::size_t i = 0; i < items.size(); ++i) heights.push_back(heightAt(items[i], widths[i]));
    if (oneRun) {
        const int height = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
        for (std::size_t i = 0; place && i < items.size(); ++i) {
            const bool atEnd = i == 1;
            const int left = atEnd ? rect.width() - widths[i] : 0;
            const QRect at(rect.left() + left, rect.top() + (height - heights[i]) / 2, widths[i], heights[i]);
            items[i]->setGeometry(QStyle::visualRect(direction, rect, at));
        }
        return height;
    }
    int top = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (place) {
            const QRect at(rect.left(), rect.top() + top, widths[i], heights[i]);
            items[i]->setGeometry(QStyle::visualRect(direction, rect, at));
        }
        top += heights[i] + runGap_;
    }
    return top - runGap_;
}

std::vector<QLayoutItem*> SpreadLayout::shown() const {
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) visible.push_back(item);
    }
    return visible;
}

}  // namespace tovera
