/*
 * Lays out and paints a ruled table whose geometry comes from two functions, columnBoxes and
 * rowBoxes. Grid uses them to measure and place the cells, and PaperTable uses them again to paint
 * the rules, so lines and cells agree. Cells are one flat run of layout items, and a cell's row
 * and column follow from its position alone.
 */
#include "features/printing/paper_table.h"

#include <QPainter>
#include <QStyle>

#include <numeric>

#include "ui/controls/height_for_width_layout.h"

namespace tovera {

class PaperTable::Grid final : public HeightForWidthLayout {
public:
    Grid(QWidget* parent, std::vector<qreal> ratios, int rule, int margin)
        : HeightForWidthLayout(parent), ratios_(std::move(ratios)), rule_(rule), margin_(margin) {}

    int columns() const { return static_cast<int>(ratios_.size()); }

    // Takes the parent's present width as the wanted one, so the hinted height fits the wrapping
    // at that width.
    QSize sizeHint() const override {
        const int width = parentWidget() ? parentWidget()->width() : 0;
        return {width, heightForWidth(width)};
    }

    // The left edges and widths of the columns' boxes, left to right, at a width.
    std::vector<std::pair<int, int>> columnBoxes(int width) const {
        const int inner = std::max(0, width - (columns() + 1) * rule_);
        const qreal total = std::accumulate(ratios_.begin(), ratios_.end(), qreal(0));
        std::vector<std::pair<int, int>> boxes;
        qreal share = 0;
        int left = rule_;
        for (const qreal ratio : ratios_) {
            share += ratio;
            // Rounding the running share, not each column, makes the widths add up exactly. Width
            // 100, rule 2 and ratios 1, 1, 1 leave 92 inside: the boxes are (2, 31), (35, 30) and
            // (67, 31), ending at 98 where the last rule starts.
            const int right = rule_ + qRound(inner * share / total) + static_cast<int>(boxes.size()) * rule_;
            boxes.emplace_back(left, right - left);
            left = right + rule_;
        }
        return boxes;
    }

    // The top edges and heights of the rows' boxes at a width.
    std::vector<std::pair<int, int>> rowBoxes(int width) const {
        const auto boxes = columnBoxes(width);
        std::vector<std::pair<int, int>> rows;
        int top = rule_;
        // Only complete rows count; leftover cells get no box and no geometry.
        for (int first = 0; first + columns() <= count(); first += columns()) {
            int height = 0;
            for (int c = 0; c < columns(); ++c) {
                QLayoutItem* item = itemAt(first + c);
                const int room = std::max(0, boxes[static_cast<std::size_t>(c)].second - 2 * margin_);
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(room) : item->sizeHint().height());
            }
            rows.emplace_back(top, height + 2 * margin_);
            // With rule 2, margin 4 and a tallest cell of 20, the first row is (2, 28) and the
            // next starts at 32.
            top += height + 2 * margin_ + rule_;
        }
        return rows;
    }

protected:
    // Returns the full height including the closing rule; items move only when `place` is true.
    int arrange(const QRect& rect, bool place) const override {
        const auto rows = rowBoxes(rect.width());
        if (place) {
            const auto boxes = columnBoxes(rect.width());
            const Qt::LayoutDirection direction = parentWidget()->layoutDirection();
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < columns(); ++c) {
                    QLayoutItem* item = itemAt(static_cast<int>(r) * columns() + c);
                    const auto [left, width] = boxes[static_cast<std::size_t>(c)];
                    const int room = std::max(0, width - 2 * margin_);
                    const int height = item->hasHeightForWidth() ? item->heightForWidth(room) : item->sizeHint().height();
                    const QRect cell(rect.left() + left + margin_,
                                     rect.top() + rows[r].first + (rows[r].second - height) / 2, room, height);
                    // Boxes are computed left to right and mirrored here, so the first column
                    // lands on the right in a right-to-left page.
                    item->setGeometry(QStyle::visualRect(direction, rect, cell));
                }
            }
        }
        // A table without rows still has its top and bottom rules.
        return rows.empty() ? 2 * rule_ : rows.back().first + rows.back().second + rule_;
    }

private:
    std::vector<qreal> ratios_;
    int rule_;
    int margin_;
};

PaperTable::PaperTable(std::vector<qreal> ratios, int rule, int margin, QWidget* parent)
    : QWidget(parent), grid_(new Grid(this, std::move(ratios), rule, margin)), rule_(rule) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Pass exactly one widget per column, since a short or long row would shift the cells of the rows
// after it.
void PaperTable::addRow(const std::vector<QWidget*>& cells) {
    for (QWidget* cell : cells) grid_->addWidget(cell);
}

void PaperTable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    for (const auto& [top, height] : grid_->rowBoxes(w)) painter.fillRect(QRect(0, top - rule_, w, rule_), Qt::black);
    painter.fillRect(QRect(0, h - rule_, w, rule_), Qt::black);
    for (const auto& [left, width] : grid_->columnBoxes(w)) {
        painter.fillRect(QStyle::visualRect(layoutDirection(), rect(), QRect(left - rule_, 0, rule_, h)), Qt::black);
    }
    // The loop draws the rule before each column, which leaves one outer edge open: the right one,
    // or the left one when mirrored. Painting both covers either direction.
    painter.fillRect(QRect(w - rule_, 0, rule_, h), Qt::black);
    painter.fillRect(QRect(0, 0, rule_, h), Qt::black);
}

}  // namespace tovera
