/*
 * Applies the width rules to a number or to a widget's whole window.
 */
#include "ui/design/window_rules.h"

#include <QWidget>

namespace tovera {

bool phoneLayout(qreal windowWidth) { return windowWidth < 640; }

bool phoneLayout(const QWidget* widget) { return phoneLayout(widget->window()->width()); }

// From 600 up to 640, a phone layout has the wide spacing.
int pageSide(qreal windowWidth) { return windowWidth >= 600 ? 32 : 16; }

int pageSide(const QWidget* widget) { return pageSide(widget->window()->width()); }

}  // namespace tovera
