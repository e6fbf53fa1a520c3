/*
 * Measures one line of text at its full size and, when the widget is narrower, scales the painter
 * instead of choosing a smaller font. Setters that can change the size go through restyle(), which
 * renews both layout and picture; the direction needs just a repaint.
 */
#include "ui/controls/fitted_text.h"

#include <QPainter>
#include <QTextLayout>

#include "ui/design/tovera_look.h"

namespace tovera {

FittedText::FittedText(const QString& text, const TvTextStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    onLookChanged(this, [this] { restyle(); });
}

void FittedText::setText(const QString& text) {
    text_ = text;
    restyle();
}

void FittedText::setTextStyle(const TvTextStyle& style) {
    style_ = style;
    restyle();
}

void FittedText::setTextDirection(std::optional<Qt::LayoutDirection> direction) {
    direction_ = direction;
    update();
}

qreal FittedText::naturalWidth() const { return QFontMetricsF(style_.font()).horizontalAdvance(text_); }

qreal FittedText::fitScale() const {
    const qreal natural = naturalWidth();
    // Text 200 wide in a widget 150 wide is drawn at 0.75.
    return natural > width() && natural > 0 ? width() / natural : 1.0;
}

QSize FittedText::sizeHint() const {
    const ToveraLook& look = ToveraLook::instance();
    // The height does not depend on the width, so shrunk text keeps the row as tall as before.
    const int height = qCeil(look.textScaler().scale(style_.size) * look.theme().lineHeight);
    return {qCeil(naturalWidth()), height};
}

// A minimum width of 0 lets a layout squeeze the widget below its text, which is when fitScale()
// drops under 1.
QSize FittedText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FittedText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    const QFont font = style_.font();
    QTextLayout layout(text_, font);
    // Drawn from the left of its own box; the box is placed at the start edge.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction_.value_or(layoutDirection()));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(naturalWidth() + 1);
    layout.endLayout();

    const qreal scale = fitScale();
    const qreal drawnWidth = line.naturalTextWidth() * scale;
    // The page's direction picks the edge, not the text's own: 120 drawn in a width of 200 starts
    // at 80 on a right-to-left page.
    const qreal x = isRightToLeft() ? width() - drawnWidth : 0;
    const qreal y = (height() - line.height() * scale) / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(style_.resolvedColor());
    // Moving before scaling keeps x and y in widget pixels.
    painter.translate(x, y);
    painter.scale(scale, scale);
    layout.draw(&painter, QPointF(0, 0));
}

void FittedText::restyle() {
    updateGeometry();
    update();
}

}  // namespace tovera
