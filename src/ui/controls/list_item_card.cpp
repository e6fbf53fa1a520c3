/*
 * Paints a card whose colours follow one number, `selection_`, between 0 and 1. setSelected()
 * starts an animation that moves this number, each step asks for a repaint, and paintEvent() mixes
 * the colours from it. The title, detail and trailing element are child widgets, and taps go
 * through a helper that also supplies the overlay colour.
 */
#include "ui/controls/list_item_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/controls/tap_feedback.h"
#include "ui/controls/two_line.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Mixes each channel in a straight line, alpha included: from 0.2 to 0.6 at t = 0.5 gives 0.4.
QColor blend(const QColor& from, const QColor& to, qreal t) {
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

}  // namespace

// A card created selected starts with `selection_` at 1, so it shows the selected colours at once,
// without easing.
ListItemCard::ListItemCard(const QString& title, const QString& detail, QWidget* trailing, bool selected,
                           QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), text_(new TwoLine(title, detail, std::nullopt, this)),
      tap_(new TapFeedback(this)), ease_(new QVariantAnimation(this)), selected_(selected),
      selection_(selected ? 1 : 0) {
    layout_->setContentsMargins(16, 12, 16, 12);
    layout_->setSpacing(12);
    layout_->addWidget(text_, 1);
    setTrailing(trailing);
    setMinimumHeight(64);
    ease_->setDuration(200);
    connect(ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        selection_ = value.toReal();
        update();
    });
    onLookChanged(this, [this] { update(); });
}

void ListItemCard::setTitle(const QString& title) { text_->setTitle(title); }

void ListItemCard::setDetail(const QString& detail) { text_->setDetail(detail); }

void ListItemCard::setTrailing(QWidget* trailing) { replaceHeld(layout_, trailing_, trailing, Qt::AlignVCenter); }

void ListItemCard::setSelected(bool selected) {
    // Setting the same state again must not restart a running animation.
    if (selected == selected_) return;
    selected_ = selected;
    ease_->stop();
    // Starts from the colours now showing, not from an end point: a card deselected at 0.4 eases
    // from 0.4 to 0 without a jump.
    ease_->setStartValue(selection_);
    ease_->setEndValue(selected ? 1.0 : 0.0);
    ease_->start();
}

void ListItemCard::setOnTap(std::function<void()> onTap) { tap_->setAction(std::move(onTap)); }

void ListItemCard::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inward, the 1 pixel border lies fully inside the widget instead of being cut at
    // its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, blend(colours.surface, colours.softAccent, selection_));
    // Painted over the fill but before the border, so the tap overlay does not tint the outline.
    painter.fillPath(shape, tap_->overlay(colours.text));
    painter.setPen(QPen(blend(colours.line, colours.brand, selection_), 1));
    painter.drawPath(shape);
}

}  // namespace tovera
