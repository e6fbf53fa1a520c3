#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace tovera::test {

// One notch of the wheel turned over the widget; whether it took the turn
// (an ignored one is what the application hands on to the page around it).
inline bool turnWheelOver(QWidget& widget, int notch = -120) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    return wheel.isAccepted();
}

}  // namespace tovera::test
