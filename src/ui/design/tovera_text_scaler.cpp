/*
 * Works out how much larger text becomes on a wide window and feeds that to ToveraLook: a resize
 * of the outermost ToveraTextSize turns the window's width into a step, and scale() later applies
 * the step to each font size.
 */
#include "ui/design/tovera_text_scaler.h"

#include <QVBoxLayout>

#include "ui/design/tovera_look.h"

namespace tovera {

qreal ToveraTextScaler::scale(qreal fontSize) const {
    const qreal base = fontSize * baseFactor_;
    // A size of zero or less leaves here, before the division by fontSize below.
    if (extraStep_ == 0 || fontSize <= 0) return base;
    // Body text grows by the whole step; from 20 to 28 px the growth falls to half.
    const qreal weight = fontSize <= 20 ? 1.0 : fontSize >= 28 ? 0.5 : 1.0 - (fontSize - 20) / 16;
    // base / fontSize is the base factor, so the step is enlarged with it. With factor 1 and step
    // 2, 15 becomes 17, 24 (weight 0.75) becomes 25.5 and 32 becomes 33.
    return base + extraStep_ * weight * (base / fontSize);
}

qreal ToveraTextScaler::textScaleFactor() const { return scale(15) / 15; }

int ToveraTextScaler::stepForWidth(qreal windowWidth) {
    if (windowWidth >= 1600) return 3;
    if (windowWidth >= 1200) return 2;
    if (windowWidth >= 600) return 1;
    return 0;
}

ToveraTextSize::ToveraTextSize(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child != nullptr) layout->addWidget(child);
}

void ToveraTextSize::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (nested()) return;
    // Runs on each resize, but setTextScaler returns early while the step stays the same.
    ToveraLook::instance().setTextScaler(ToveraTextScaler(1, ToveraTextScaler::stepForWidth(window()->width())));
}

bool ToveraTextSize::nested() const {
    // Starts at the parent, since starting at this would always find itself.
    for (const QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
        if (qobject_cast<const ToveraTextSize*>(above) != nullptr) return true;
    }
    return false;
}

}  // namespace tovera
