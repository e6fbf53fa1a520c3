/*
 * Draws check boxes and radio buttons by hand on top of Fusion and leaves other primitives to it.
 * drawPrimitive() picks the painter routine, which centres a square in the given rectangle and
 * sizes its strokes and marks from that square, while pixelMetric() makes layouts reserve a
 * matching square.
 */
#include "ui/design/tovera_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include "ui/design/tovera_colors.h"

namespace tovera {
namespace {

constexpr int indicatorSize = 18;

// The largest square that fits, centred: an 18 by 24 rectangle at the origin gives side 18 at y =
// 3. Halving as a real number keeps odd differences centred.
QRectF indicatorBox(const QRect& rect) {
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
}

void drawCheckBox(const QStyleOption& option, QPainter& painter) {
    const ToveraColors& colours = ToveraColors::of();
    const bool enabled = option.state & QStyle::State_Enabled;
    // Partly checked counts as checked here, so it gets the same filled box; only the mark
    // differs.
    const bool checked = option.state & (QStyle::State_On | QStyle::State_NoChange);
    const QRectF box = indicatorBox(option.rect).adjusted(1, 1, -1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(enabled ? colours.brand : colours.mutedText);
        painter.drawRoundedRect(box, 2, 2);
        QPen mark(colours.onBrand, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        const qreal s = box.width();
        // A partly checked box gets a dash over its middle half: from 4 to 12 in a box 16 wide.
        if (option.state & QStyle::State_NoChange) {
            painter.drawLine(QPointF(box.left() + s * 0.25, box.center().y()),
                             QPointF(box.right() - s * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            tick.moveTo(box.left() + s * 0.22, box.top() + s * 0.52);
            tick.lineTo(box.left() + s * 0.42, box.top() + s * 0.72);
            tick.lineTo(box.left() + s * 0.78, box.top() + s * 0.30);
            painter.drawPath(tick);
        }
        return;
    }
    // A pen straddles its path, so the outline is drawn half a pen width (0.75) further in. Its
    // outer edge then meets the edge of the filled box, and the control does not change size when
    // it is checked.
    painter.setPen(QPen(colours.mutedText, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
}

void drawRadioButton(const QStyleOption& option, QPainter& painter) {
    const ToveraColors& colours = ToveraColors::of();
    const bool selected = option.state & QStyle::State_On;
    const bool enabled = option.state & QStyle::State_Enabled;
    // Brand needs both selected and enabled; an unselected or a disabled button is drawn in the
    // muted colour.
    const QColor colour = selected && enabled ? colours.brand : colours.mutedText;
    const QRectF box = indicatorBox(option.rect).adjusted(2, 2, -2, -2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
    if (!selected) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // In an 18 px indicator the ring's path is 14 wide, so the inset is 3.78 and the dot about 6.4
    // across.
    const qreal inset = box.width() * 0.27;
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
}

}  // namespace

// The proxy style takes ownership of the Fusion style created here.
ToveraStyle::ToveraStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ToveraStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            // The routines change pen, brush and antialiasing; without save and restore these
            // would leak into whatever the caller paints next.
            painter->save();
            drawCheckBox(*option, *painter);
            painter->restore();
            return;
        case PE_IndicatorRadioButton:
            painter->save();
            drawRadioButton(*option, *painter);
            painter->restore();
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// Width and height have to stay equal, because indicatorBox() would leave the longer side partly
// empty.
int ToveraStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return indicatorSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

}  // namespace tovera
