/*
 * Holds one child widget inside a painted rounded shape with a shadow effect. The layout's margins
 * come from the inset, turned for the layout direction, so the inset is applied again when that
 * direction changes. A change of look recolours the shadow, reapplies the inset and asks for a
 * repaint, which reads the palette anew.
 */
#include "ui/controls/tovera_panel.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/panel_shadow.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

ToveraPanel::ToveraPanel(QWidget* child, EdgeInsets inset, int radius, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), inset_(inset), radius_(radius),
      shadow_(new PanelShadow(radius, 18, QPointF(0, 6), this)) {
    layout_->setSpacing(0);
    setGraphicsEffect(shadow_);
    setChild(child);
    onLookChanged(this, [this] { restyle(); });
    restyle();
}

void ToveraPanel::setChild(QWidget* child) { replaceHeld(layout_, child_, child); }

void ToveraPanel::setInset(EdgeInsets inset) {
    // Kept as given, before turning, so that changeEvent can turn the same inset for the new
    // direction.
    inset_ = inset;
    layout_->setContentsMargins(inset_.margins(layoutDirection()));
}

void ToveraPanel::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    paintPanelShape(painter, rect(), radius_, colours.surface, colours.line);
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
