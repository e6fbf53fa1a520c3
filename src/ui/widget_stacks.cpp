/*
 * Arranges given widgets in a new holder that has no parent yet. Adding a widget to the holder's
 * layout makes the holder its parent, so the caller has only the holder left to place or delete.
 * column() and row() skip absent parts, whereas filterRow() needs a real widget in every entry.
 */
#include "ui/widget_stacks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace tovera {

QWidget* column(const std::vector<QWidget*>& parts, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        if (part != nullptr) layout->addWidget(part);
    }
    return holder;
}

QWidget* row(const std::vector<QWidget*>& parts, int spacing, Qt::Alignment alignment) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        // Given an alignment, a part keeps its own height instead of filling the row's.
        if (part != nullptr) layout->addWidget(part, 0, alignment);
    }
    return holder;
}

QWidget* filterRow(const std::vector<RowFilter>& filters, const std::vector<QWidget*>& actions) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const RowFilter& filter : filters) {
        // The quarter is rounded down: a width of 200 may shrink to 150, and one of 150 to 113.
        filter.part->setMinimumWidth(filter.width - filter.width / 4);
        filter.part->setMaximumWidth(filter.width);
        // Stretched like the gap after them, they grow to their width before the gap takes the rest.
        filter.part->setSizePolicy(QSizePolicy::Preferred, filter.part->sizePolicy().verticalPolicy());
        layout->addWidget(filter.part, 1, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    for (QWidget* action : actions) layout->addWidget(action, 0, Qt::AlignVCenter);
    return holder;
}

}  // namespace tovera
