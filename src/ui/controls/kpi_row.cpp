#include "ui/controls/kpi_row.h"

#include <QStyle>

#include <algorithm>

#include "ui/controls/height_for_width_layout.h"

namespace tovera {
namespace {

constexpr int gap = 20;

// Places the tiles slot by slot; works out the height a width needs.
class KpiRowLayout : public HeightForWidthLayout {
public:
    KpiRowLayout(QWidget* parent, KpiRow::Columns columns) : HeightForWidthLayout(parent), columns_(std::move(columns)) {}

    QSize sizeHint() const override {
        int width = 0;
        for (QLayoutItem* item : items()) width += item->sizeHint().width() + gap;
        width = std::max(0, width - gap);
        return {width, heightForWidth(width)};
    }
    // Heights follow the width (heightForWidth); the least size is the least tile's.
    QSize minimumSize() const override {
        QSize least;
        for (QLayoutItem* item : items()) least = least.expandedTo(item->minimumSize());
        return least;
    }

private:
    // The height of the rows at rect's width; places the items when `place`.
    int arrange(const QRect& rect, bool place) const override {
        const int tiles = count();
        if (tiles == 0) return 0;
        const int columns = std::max(1, columns_(rect.width()));
        const qreal slot = std::max(0.0, (rect.width() - gap * (columns - 1)) / qreal(columns));
        int top = rect.top();
        for (int first = 0; first < tiles; first += columns) {
            const int last = std::min(tiles, first + columns);
            int rowHeight = 0;
            for (int i = first; i < last; ++i) {
                QLayoutItem* item = items()[static_cast<std::size_t>(i)];
                const int natural = item->hasHeightForWidth() ? item->heightForWidth(qFloor(slot))
                                                              : item->sizeHint().height();
                rowHeight = std::max({rowHeight, natural, item->minimumSize().height()});
            }
            if (place) {
                for (int i = first; i < last; ++i) {
                    const int column = i - first;
                    const int left = qRound(rect.left() + column * (slot + gap));
                    const int right = qRound(rect.left() + column * (slot + gap) + slot);
                    const QRect cell(left, top, right - left, rowHeight);
                    items()[static_cast<std::size_t>(i)]->setGeometry(
                        QStyle::visualRect(parentWidget()->layoutDirection(), rect, cell));
                }
            }
            top += rowHeight + gap;
        }
        return top - gap - rect.top();
    }

    KpiRow::Columns columns_;
};

}  // namespace

KpiRow::KpiRow(const std::vector<QWidget*>& tiles, int minColumns, QWidget* parent)
    : KpiRow(tiles, [count = static_cast<int>(tiles.size()), minColumns](int width) {
          return columnsFor(width, count, minColumns);
      }, parent) {}

KpiRow::KpiRow(const std::vector<QWidget*>& tiles, Columns columns, QWidget* parent) : QWidget(parent) {
    auto* layout = new KpiRowLayout(this, std::move(columns));
    for (QWidget* tile : tiles) layout->addWidget(tile);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int KpiRow::columnsFor(int width, int tiles, int minColumns) {
    if (width >= 900) return std::max({tiles, minColumns, 1});
    if (width >= 520) return 2;
    return 1;
}

}  // namespace tovera
