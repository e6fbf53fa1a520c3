#include "ui/controls/wheel_safe_combo_box.h"

#include <QWheelEvent>

namespace tovera {

WheelSafeComboBox::WheelSafeComboBox(QWidget* parent) : QComboBox(parent) {
    // The wheel gives no focus, or every turn would take it.
    setFocusPolicy(Qt::StrongFocus);
}

namespace {

// Sized to its contents, the box still draws its label a pixel in from each
// side of the field those contents were measured for.
QSize withLabelInset(const QComboBox& box, QSize hint) {
    if (box.sizeAdjustPolicy() == QComboBox::AdjustToContents) hint.rwidth() += 2;
    return hint;
}

}  // namespace

QSize WheelSafeComboBox::sizeHint() const { return withLabelInset(*this, QComboBox::sizeHint()); }

QSize WheelSafeComboBox::minimumSizeHint() const { return withLabelInset(*this, QComboBox::minimumSizeHint()); }

void WheelSafeComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Ignored, the event goes on to the parents: the scroll area takes it.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace tovera
