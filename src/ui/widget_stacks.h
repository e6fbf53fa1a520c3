#pragma once

#include <Qt>

#include <vector>

class QWidget;

namespace tovera {

// The parts one above the other, or side by side, in a margin-free holder; an
// absent part (nullptr) takes no place, so optional parts can be listed inline.
QWidget* column(const std::vector<QWidget*>& parts, int spacing = 12);
QWidget* row(const std::vector<QWidget*>& parts, int spacing = 12, Qt::Alignment alignment = Qt::AlignBottom);

}  // namespace tovera
