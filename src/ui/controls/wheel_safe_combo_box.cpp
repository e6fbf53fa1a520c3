#include "ui/controls/wheel_safe_combo_box.h"

#include <QWheelEvent>

namespace tovera {

WheelSafeComboBox::WheelSafeComboBox(QWidget* parent) : QComboBox(parent) {
    // The wheel gives no focus, or every turn would take it.
    setFocusPolicy(Qt::StrongFocus);
}

void WheelSafeComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Ignored, the event goes on to the parents: the scroll area takes it.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace tovera
