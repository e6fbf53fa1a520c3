/*
 * Sizes a scroll area by its content or, while held, leaves its height to the layout.
 */
#include "features/counter/held_scroll.h"

namespace tovera {

HeldScroll::HeldScroll(const QString& key, QWidget* parent) : QScrollArea(parent) {
    setObjectName(key);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void HeldScroll::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    // The size hints depend on held_, so the layout must be told to ask for them again.
    updateGeometry();
}

int HeldScroll::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (content == nullptr) return 0;
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

}  // namespace tovera
