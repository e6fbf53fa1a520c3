/*
 * Shows a text label over a rounded box painted in its tone's background colour. The tone and the
 * wrap flag are the shared state: the setters store them and call restyle, which updates the
 * label's style, line limit and margins, and paintEvent reads them again for the fill and the
 * corner radius.
 */
#include "ui/controls/status_chip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {

StatusChip::StatusChip(const QString& label, TvTone tone, bool wrap, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), label_(new TextView(label, {}, this)), tone_(tone),
      wrap_(wrap) {
    layout_->addWidget(label_, 0, Qt::AlignVCenter);
    setMinimumHeight(28);
    // Maximum makes the size hint the upper limit of the width, so a layout does not stretch the
    // chip.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    onLookChanged(this, [this] { update(); });
    restyle();
}

void StatusChip::setLabel(const QString& label) { label_->setText(label); }

void StatusChip::setTone(TvTone tone) {
    tone_ = tone;
    restyle();
}

void StatusChip::setWrap(bool wrap) {
    wrap_ = wrap;
    restyle();
}

void StatusChip::setLabelKey(const QString& key) { label_->setObjectName(key); }

QSize StatusChip::minimumSizeHint() const {
    const QMargins margins = layout_->contentsMargins();
    // With a widest word of 50 and side margins of 12 each, the least width is 74.
    return {label_->widestWordWidth() + margins.left() + margins.right(), QWidget::minimumSizeHint().height()};
}

// At a height of 40 the radius is 20 without wrap and 14 with it; at the minimum height of 28 both
// give 14.
void StatusChip::paintEvent(QPaintEvent*) {
    // Without wrap the ends are fully round: a radius of half the height.
    const qreal radius = std::min(wrap_ ? 14.0 : 999.0, height() / 2.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, toneColors(tone_).background);
}

void StatusChip::restyle() {
    label_->setTextStyle({.size = 13, .weight = QFont::DemiBold, .color = toneRoles(tone_).foreground});
    // 0 lifts the limit on lines.
    label_->setMaxLines(wrap_ ? 0 : 2);
    layout_->setContentsMargins(12, wrap_ ? 5 : 4, 12, wrap_ ? 5 : 4);
    update();
}

}  // namespace tovera
