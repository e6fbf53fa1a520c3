#include "ui/controls/tovera_panel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

ToveraPanel::ToveraPanel(QWidget* child, EdgeInsets inset, int radius, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), inset_(inset), radius_(radius),
      shadow_(new QGraphicsDropShadowEffect(this)) {
    layout_->setSpacing(0);
    shadow_->setOffset(0, 6);
    shadow_->setBlurRadius(18);
    setGraphicsEffect(shadow_);
    setChild(child);
    onLookChanged(this, [this] { restyle(); });
    restyle();
}

void ToveraPanel::setChild(QWidget* child) { replaceHeld(layout_, child_, child); }

void ToveraPanel::setInset(EdgeInsets inset) {
    inset_ = inset;
    layout_->setContentsMargins(inset_.margins(layoutDirection()));
}

void ToveraPanel::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, colours.surface);
    painter.setPen(QPen(colours.line, 1));
    painter.drawPath(shape);
}

void ToveraPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) setInset(inset_);
}

void ToveraPanel::restyle() {
    const ToveraLook& look = ToveraLook::instance();
    QColor shadow = look.theme().shadow;
    shadow.setAlphaF(look.theme().dark ? 0.35 : 0.07);
    shadow_->setColor(shadow);
    setInset(inset_);
    update();
}

}  // namespace tovera
