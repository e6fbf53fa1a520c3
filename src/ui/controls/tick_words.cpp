/*
 * Pairs a check box with a separate text widget whose clicks toggle it. tickRow builds the row and
 * returns it without a parent, so the caller must take ownership.
 */
#include "ui/controls/tick_words.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace tovera {

TickWords::TickWords(const QString& words, QCheckBox* box, const TvTextStyle& style, QWidget* parent)
    : TextView(words, style, parent), box_(box) {
    setCursor(Qt::PointingHandCursor);
}

void TickWords::mouseReleaseEvent(QMouseEvent* event) {
    // toggle() works on a disabled box too, hence the check; a release outside the words is
    // ignored.
    if (event->button() == Qt::LeftButton && box_->isEnabled() && rect().contains(event->position().toPoint())) {
        box_->toggle();
    }
    TextView::mouseReleaseEvent(event);
}

QWidget* tickRow(QCheckBox* box, const QString& words, const TvTextStyle& style) {
    box->setAccessibleName(words);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(new TickWords(words, box, style), 1);
    return row;
}

}  // namespace tovera
