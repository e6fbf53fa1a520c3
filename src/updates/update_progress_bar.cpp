/*
 * Paints a horizontal bar and keeps its animation in step with its state. A set value_ is painted
 * as a share from the leading edge; without one, the phase in running_ moves a stripe along the
 * track. Setting a value, showing and hiding the bar all start or stop that phase, so a hidden bar
 * asks for no repaints.
 */
#include "updates/update_progress_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

#include "ui/controls/repainting_phase.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int barHeight = 8;
// The running stripe's share of the bar.
constexpr qreal stripe = 0.3;

}  // namespace

UpdateProgressBar::UpdateProgressBar(QWidget* parent) : QWidget(parent), running_(repaintingPhase(this, 1400)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onLookChanged(this, [this] { update(); });
}

void UpdateProgressBar::setValue(std::optional<double> value) {
    value_ = value;
    animate();
    update();
}

QSize UpdateProgressBar::sizeHint() const { return {200, barHeight}; }

void UpdateProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animate();
}

void UpdateProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    running_->stop();
}

void UpdateProgressBar::animate() {
    // isVisible is also false while a parent is hidden, so a value cleared before the panel is
    // shown starts nothing here; showEvent calls this again.
    if (value_ || !isVisible()) {
        running_->stop();
    } else if (running_->state() != QAbstractAnimation::Running) {
        running_->start();
    }
}

void UpdateProgressBar::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, colours.softNeutral);
    painter.setClipPath(shape);
    qreal from = 0;
    qreal to = 0;
    if (value_) {
        to = std::clamp(*value_, 0.0, 1.0);
    } else {
        const qreal at = running_->currentValue().toReal();
        // Phase 0 gives -0.3 to 0, 0.5 gives 0.35 to 0.65 and 1 gives 1 to 1.3, so the stripe
        // enters and leaves completely; the clip hides what lies outside the track.
        from = at * (1 + stripe) - stripe;
        to = from + stripe;
    }
    QRectF done(track.left() + from * track.width(), track.top(), (to - from) * track.width(), track.height());
    // Mirrors the span: on a 200 px track, 0 to 50 becomes 150 to 200.
    if (layoutDirection() == Qt::RightToLeft) done.moveRight(track.right() - (done.left() - track.left()));
    QPainterPath filled;
    filled.addRoundedRect(done, radius, radius);
    painter.fillPath(filled, colours.brand);
}

}  // namespace tovera
