/*
 * Swaps start and end for right-to-left, as QMargins takes left before right.
 */
#include "ui/controls/edge_insets.h"

namespace tovera {

QMargins EdgeInsets::margins(Qt::LayoutDirection direction) const {
    return direction == Qt::RightToLeft ? QMargins(end, top, start, bottom) : QMargins(start, top, end, bottom);
}

}  // namespace tovera
