/*
 * Paints an antialiased rounded rectangle over its whole area, resolving the colour at each paint,
 * so a change of look needs no more than a repaint.
 */
#include "ui/controls/filled_box.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design/tovera_look.h"

namespace tovera {

FilledBox::FilledBox(TvColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {
    onLookChanged(this, [this] { update(); });
}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill_.resolve());
}

}  // namespace tovera
