/*
 * Marks overlay widgets with a dynamic property and searches a window's descendants, at any depth,
 * for a visible marked one.
 */
#include "ui/controls/window_overlay.h"

#include <QWidget>

namespace tovera {
namespace {

const char kOverlayMark[] = "toveraWindowOverlay";

}  // namespace

void markWindowOverlay(QWidget& overlay) { overlay.setProperty(kOverlayMark, true); }

bool windowOverlayOver(const QWidget& widget) {
    const QWidget* window = widget.window();
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        // An unmarked widget has no such property, and the invalid value reads as false.
        if (child->property(kOverlayMark).toBool() && child->isVisible() && !child->isAncestorOf(&widget)) {
            return true;
        }
    }
    return false;
}

}  // namespace tovera
