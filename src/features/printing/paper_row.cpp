/*
 * Builds one label and value line, in which one side is fixed at its hinted width and the other
 * gets the only stretch.
 */
#include "features/printing/paper_row.h"

#include <QHBoxLayout>

namespace tovera {

QWidget* paperRow(const PaperRowParts& parts) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const Qt::Alignment vertical = parts.alignTop ? Qt::AlignTop : Qt::AlignVCenter;
    // The fixed policy holds the label at its unwrapped width, so a long value wraps instead of
    // squeezing it.
    if (!parts.valueOwnWidth) parts.label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(parts.label, parts.valueOwnWidth ? 1 : 0, vertical);
    line->addSpacing(parts.gap);
    if (parts.valueOwnWidth) parts.value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(parts.value, parts.valueOwnWidth ? 0 : 1, vertical);
    return row;
}

}  // namespace tovera
