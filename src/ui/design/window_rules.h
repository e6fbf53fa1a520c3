#pragma once

#include <QtGlobal>

class QWidget;

namespace tovera {

// The two window-width rules of page layout, on the width of the widget's
// window in logical pixels.
// Narrower than 640: the phone layout.
bool phoneLayout(qreal windowWidth);
bool phoneLayout(const QWidget* widget);
// Side spacing of page content: 32 from 600 wide, 16 below.
int pageSide(qreal windowWidth);
int pageSide(const QWidget* widget);

}  // namespace tovera
