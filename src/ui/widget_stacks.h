#pragma once

#include <Qt>

#include <vector>

class QWidget;

namespace tovera {

// The parts one above the other, or side by side, in a margin-free holder; an
// absent part (nullptr) takes no place, so optional parts can be listed inline.
QWidget* column(const std::vector<QWidget*>& parts, int spacing = 12);
QWidget* row(const std::vector<QWidget*>& parts, int spacing = 12, Qt::Alignment alignment = Qt::AlignBottom);

// A filter with the width it takes when the row has room.
struct RowFilter {
    QWidget* part;
    int width;
};

// A wide page's filters at the start and its actions at the end, 12 apart:
// short of room, each filter gives up to a quarter of its width before the
// row runs past the page.
QWidget* filterRow(const std::vector<RowFilter>& filters, const std::vector<QWidget*>& actions);

}  // namespace tovera
