/*
 * Lays out a headline, a second line and an optional action in a row, and paints the toned box
 * behind them. The tone is kept in tone_ and reaches the screen by two ways: restyle pushes the
 * headline colour and margins into the children, while paintEvent looks up the box colours afresh.
 * Changes of tone or layout direction therefore go through restyle, which also asks for a repaint.
 */
#include "ui/controls/notice_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/controls/edge_insets.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Used for both the painted stripe and the content inset, so the text keeps its distance: 4 + 20
// puts it 24 from the start edge.
constexpr int stripeWidth = 4;
constexpr int cornerRadius = 10;
// The content starts 20 past the stripe.
constexpr EdgeInsets contentInsets{stripeWidth + 20, 16, 20, 14};

}  // namespace

NoticeBanner::NoticeBanner(TvTone tone, const QString& detail, const QString& reason, QWidget* action,
                           QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), detail_(new TextView(detail, {}, this)),
      reason_(new TextView(reason, {.size = 14}, this)), tone_(tone) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(detail_);
    column->addWidget(reason_);
    layout_->setSpacing(16);
    // The stretch of 1 gives the text the spare width.
    layout_->addLayout(column, 1);
    reason_->setVisible(!reason.isEmpty());
    setAction(action);
    onLookChanged(this, [this] { update(); });
    restyle();
}

void NoticeBanner::setTone(TvTone tone) {
    tone_ = tone;
    restyle();
}

void NoticeBanner::setDetail(const QString& detail) { detail_->setText(detail); }

void NoticeBanner::setReason(const QString& reason) {
    reason_->setText(reason);
    reason_->setVisible(!reason.isEmpty());
}

void NoticeBanner::setAction(QWidget* action) { replaceHeld(layout_, action_, action, Qt::AlignVCenter); }

void NoticeBanner::setDetailKey(const QString& key) { detail_->setObjectName(key); }

void NoticeBanner::paintEvent(QPaintEvent*) {
    const TvToneColors colours = toneColors(tone_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The clip rounds the stripe's outer corners along with the box; the stripe is filled last, or
    // the background would cover it.
    painter.setClipPath(shape);
    painter.fillRect(rect(), colours.background);
    // Right to left, a banner 300 wide has its stripe at x = 296.
    const int stripeX = isRightToLeft() ? width() - stripeWidth : 0;
    painter.fillRect(QRect(stripeX, 0, stripeWidth, height()), colours.foreground);
}

void NoticeBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The margins are physical left and right, so they must be worked out again when the direction
    // flips.
    if (event->type() == QEvent::LayoutDirectionChange) restyle();
}

void NoticeBanner::restyle() {
    detail_->setTextStyle({.size = 15, .weight = QFont::DemiBold, .color = toneRoles(tone_).foreground});
    layout_->setContentsMargins(contentInsets.margins(layoutDirection()));
    update();
}

}  // namespace tovera
