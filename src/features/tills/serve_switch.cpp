/*
 * Draws a sliding on/off switch by hand on top of QAbstractButton, which supplies the clicks, the
 * keyboard handling and the checked state. The constructor makes the button checkable, and each
 * repaint reads the checked, enabled and focus states afresh, so no state is kept here.
 */
#include "features/tills/serve_switch.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design/tovera_look.h"

namespace tovera {

ServeSwitch::ServeSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ServeSwitch::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraLook::instance().theme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the fixed size of 52 by 32 the track is 48 by 24 and the knob 18 across. The margin also
    // holds the focus ring, which reaches 2 pixels beyond the track.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    QColor fill = isChecked() ? colours.brand : colours.line;
    if (!isEnabled()) fill.setAlphaF(0.45);
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(shape, fill);
    const qreal knob = track.height() - 6;
    // The knob sits at the end while on, following the writing direction.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal x = atRight ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(isChecked() ? colours.onBrand : colours.surface);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.accent, 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2, track.height() / 2);
    }
}

}  // namespace tovera
