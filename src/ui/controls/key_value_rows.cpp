/*
 * Builds rows from a flat list of layout items in which labels have even places and values odd
 * ones. setRows() fills that list, and the private layout reads it in pairs, deciding from the
 * width alone whether the two stand side by side or stacked. The pairing is shared by both
 * classes: adding a lone item to the layout would shift the labels and values after it.
 */
#include "ui/controls/key_value_rows.h"

#include <QStyle>

#include <algorithm>

#include "ui/controls/height_for_width_layout.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

constexpr int rowMinimum = 26;
constexpr int stackedPadding = 3;

const TvTextStyle labelStyle{.size = 14, .color = &ToveraColors::mutedText};
const TvTextStyle valueStyle{.size = 14, .weight = QFont::DemiBold};

// Items come in pairs: label, value.
class KeyValueLayout : public HeightForWidthLayout {
public:
    KeyValueLayout(QWidget* parent, int labelWidth, int stackBelow, bool alignTop)
        : HeightForWidthLayout(parent), labelWidth_(labelWidth), stackBelow_(stackBelow), alignTop_(alignTop) {}

    QSize sizeHint() const override {
        int value = 0;
        for (std::size_t i = 1; i < items().size(); i += 2) value = std::max(value, items()[i]->sizeHint().width());
        // Never narrower than the stacking limit, so at its preferred width the layout shows
        // labels and values side by side.
        const int width = std::max(stackBelow_, labelWidth_ + value);
        return {width, heightForWidth(width)};
    }
    // Heights follow the width (heightForWidth); the least size holds one narrow row per pair.
    QSize minimumSize() const override {
        int width = 0;
        for (QLayoutItem* item : items()) width = std::max(width, item->minimumSize().width());
        // The count covers labels and values, hence the half: three pairs are 6 items and give 78.
        return {width, rowMinimum * count() / 2};
    }

private:
    static int heightAt(QLayoutItem* item, int width) {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    // A value keeps its own width when it does not ask for more room, aligned to the start.
    static int valueWidth(QLayoutItem* item, int available) {
        const bool grows = item->expandingDirections() & Qt::Horizontal;
        return grows ? available : std::min(available, item->sizeHint().width());
    }

    // Works out the boxes as if for left to right and measures even when nothing is placed, so the
    // returned height is the same in both modes.
    int arrange(const QRect& rect, bool place) const override {
        const bool beside = rect.width() >= stackBelow_;
        const Qt::LayoutDirection direction = parentWidget()->layoutDirection();
        int top = rect.top();
        // The bound skips a label whose value is not there yet, as happens while setRows() is
        // between its two addWidget() calls.
        for (std::size_t i = 0; i + 1 < items().size(); i += 2) {
            QLayoutItem* label = items()[i];
            QLayoutItem* value = items()[i + 1];
            QRect labelBox;
            QRect valueBox;
            int height = 0;
            if (beside) {
                const int valueSpace = std::max(0, rect.width() - labelWidth_);
                const int valueW = valueWidth(value, valueSpace);
                const int labelH = heightAt(label, labelWidth_);
                const int valueH = heightAt(value, valueW);
                // With a label 20 high and a value 40 high the row is 40, and a centred label
                // starts 10 below its top.
                height = std::max({rowMinimum, labelH, valueH});
                const int labelTop = alignTop_ ? top : top + (height - labelH) / 2;
                const int valueTop = alignTop_ ? top : top + (height - valueH) / 2;
                labelBox = QRect(rect.left(), labelTop, labelWidth_, labelH);
                valueBox = QRect(rect.left() + labelWidth_, valueTop, valueW, valueH);
            } else {
                const int valueW = valueWidth(value, rect.width());
                const int labelH = heightAt(label, rect.width());
                const int valueH = heightAt(value, valueW);
                // A label and a value of 20 each make 46 with the padding; two of 8 would make 22
                // and are raised to 26.
                height = std::max(rowMinimum, stackedPadding + labelH + valueH + stackedPadding);
                labelBox = QRect(rect.left(), top + stackedPadding, rect.width(), labelH);
                valueBox = QRect(rect.left(), top + stackedPadding + labelH, valueW, valueH);
            }
            if (place) {
                // Mirrors the box within the row area on a right-to-left page: in a width of 400,
                // a label 120 wide moves from 0 to 280.
                label->setGeometry(QStyle::visualRect(direction, rect, labelBox));
                value->setGeometry(QStyle::visualRect(direction, rect, valueBox));
            }
            top += height;
        }
        return top - rect.top();
    }

    int labelWidth_;
    int stackBelow_;
    bool alignTop_;
};

}  // namespace

KeyValueRows::KeyValueRows(std::vector<Row> rows, int labelWidth, int stackBelow, bool alignTop, QWidget* parent)
    : QWidget(parent) {
    new KeyValueLayout(this, labelWidth, stackBelow, alignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes after the layout is created, because setRows() works through layout().
    setRows(std::move(rows));
}

void KeyValueRows::setRows(std::vector<Row> rows) {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so both are deleted. This happens before
        // the new rows are added, so a value widget from the old rows must not be passed in again.
        delete item->widget();
        delete item;
    }
    for (const Row& row : rows) {
        layout()->addWidget(new TextView(row.label, labelStyle));
        // A text value without a style of its own takes the value style.
        if (auto* text = qobject_cast<TextView*>(row.value); text && text->textStyle() == TvTextStyle{}) {
            text->setTextStyle(valueStyle);
        }
        layout()->addWidget(row.value);
    }
}

TextView* KeyValueRows::labelAt(int row) const {
    QLayoutItem* item = layout()->itemAt(row * 2);
    // The cast relies on setRows() putting a TextView at each even place; a row past the end gives
    // null.
    return item ? static_cast<TextView*>(item->widget()) : nullptr;
}

}  // namespace tovera
