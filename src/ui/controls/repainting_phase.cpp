/*
 * Builds a looping animation as a child of the widget, which is repainted on each value change; it
 * is returned stopped, so the caller must start it.
 */
#include "ui/controls/repainting_phase.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tovera {

QVariantAnimation* repaintingPhase(QWidget* widget, int periodMs) {
    auto* phase = new QVariantAnimation(widget);
    phase->setStartValue(0.0);
    phase->setEndValue(1.0);
    phase->setDuration(periodMs);
    phase->setLoopCount(-1);
    QObject::connect(phase, &QVariantAnimation::valueChanged, widget, [widget] { widget->update(); });
    return phase;
}

}  // namespace tovera
