/*
 * Paints the rounded outline of a LinedBox, leaving the inside unfilled.
 */
#include "features/counter/lined_box.h"

#include <QPainter>

#include "ui/design/tovera_colors.h"

namespace tovera {

void LinedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToveraColors::of().line, 1));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half a pixel inwards keeps the whole line inside the
    // widget: a width of 100 is drawn from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace tovera
