/*
 * Paints the update glyph and the round badge behind it. Colours are resolved while painting, so a
 * change of the look needs just a repaint. The badge draws its disc itself and leaves the glyph to
 * a child icon centred in it; setAttention() recolours both together.
 */
#include "updates/update_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/design/tovera_look.h"
#include "ui/design/tv_tone.h"

namespace tovera {
namespace {

constexpr int badgeSize = 36;

}  // namespace

UpdateIcon::UpdateIcon(int size, TvColor color, QWidget* parent) : QWidget(parent), size_(size), color_(color) {
    setFixedSize(size, size);
    // Presses go to whatever lies under the glyph, so it can sit on a button without taking its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    onLookChanged(this, [this] { update(); });
}

void UpdateIcon::setColor(TvColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize UpdateIcon::sizeHint() const { return {size_, size_}; }

void UpdateIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen scales with the grid: at size 30 a unit is 1.5 px and the stroke of 2 units is 3 px
    // wide.
    const qreal unit = size_ / 20.0;
    painter.scale(unit, unit);
    painter.setPen(QPen(color_.resolve(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath glyph;
    glyph.moveTo(10, 3);
    glyph.lineTo(10, 12);
    glyph.moveTo(6.5, 8.5);
    glyph.lineTo(10, 12);
    glyph.lineTo(13.5, 8.5);
    glyph.moveTo(4, 12);
    glyph.lineTo(4, 16);
    glyph.lineTo(16, 16);
    glyph.lineTo(16, 12);
    painter.drawPath(glyph);
}

UpdateBadge::UpdateBadge(bool attention, QWidget* parent)
    : QWidget(parent), attention_(attention), icon_(new UpdateIcon(20, &ToveraColors::brand, this)) {
    setFixedSize(badgeSize, badgeSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon_, 0, Qt::AlignCenter);
    onLookChanged(this, [this] { update(); });
    // The icon was made in the brand colour; this turns it red when the badge starts with
    // attention.
    setAttention(attention);
}

void UpdateBadge::setAttention(bool attention) {
    attention_ = attention;
    icon_->setColor(attention ? TvColor(&ToveraColors::red) : TvColor(&ToveraColors::brand));
    update();
}

void UpdateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toneColors(attention_ ? TvTone::error : TvTone::info).background);
    painter.drawEllipse(rect());
}

}  // namespace tovera
