/*
 * Paints an arc whose position and length both come from one animation's current value, started
 * when the widget is shown and stopped when it is hidden.
 */
#include "ui/controls/tv_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "ui/controls/repainting_phase.h"
#include "ui/design/tovera_look.h"

namespace tovera {

TvSpinner::TvSpinner(int size, int stroke, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), turn_(repaintingPhase(this, 1400)) {
    setFixedSize(size, size);
    onLookChanged(this, [this] { update(); });
}

QSize TvSpinner::sizeHint() const { return {size_, size_}; }

void TvSpinner::paintEvent(QPaintEvent*) {
    const qreal phase = turn_->currentValue().toReal();
    // The arc turns and breathes between a short and a long sweep.
    const qreal sweep = 100 + 170 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    // Two whole turns per unit of phase, so phase 1 draws the same arc as phase 0; the sweep is
    // 100 degrees at both and 270 at 0.5.
    const qreal start = 360 * phase * 2;
    // The pen is centred on its path, so insetting by half the stroke keeps the arc's outer edge
    // inside the widget.
    const qreal half = stroke_ / 2.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToveraColors::of().brand, stroke_, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree, and negative angles run clockwise.
    painter.drawArc(QRectF(rect()).adjusted(half, half, -half, -half), qRound(-start * 16), qRound(-sweep * 16));
}

void TvSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void TvSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

}  // namespace tovera
