/*
 * Draws a small floating card of titled values over a chart and works out where it goes. A caller
 * hands show the title, rows, anchor and chart size; placement picks the corner and width, while
 * sizeHint measures the fonts for the height. paintEvent then lays the rows out with the same font
 * measures and gaps, so a change to spacing in one must be made in the other.
 */
#include "features/reports/chart_point_card.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "features/reports/chart_scale.h"
#include "ui/controls/panel_shadow.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_text_style.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

constexpr int cardWidth = 200;
constexpr int across = 12;
constexpr int down = 10;
constexpr int rowGap = 6;
constexpr int swatch = 8;
// The card's own soft edge under it: a graphics effect inside the report's shadowed
// panel would be drawn through the panel's image, leaving only an empty shadow.
constexpr int shadowDepth = 3;

TvTextStyle titleStyle() { return {.size = 14, .weight = QFont::DemiBold}; }
TvTextStyle nameStyle() { return {.size = 13, .color = &ToveraColors::mutedText}; }
TvTextStyle valueStyle() { return {.size = 13, .weight = QFont::DemiBold}; }

}  // namespace

ChartPointCard::ChartPointCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chart-point-card"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    onLookChanged(this, [this] { update(); });
    // Hidden explicitly, so showing the parent chart does not bring up an empty card with it.
    hide();
}

// Hides QWidget::show, hence the qualified call below. The rows must be stored before the geometry
// is set, because sizeHint counts rows_ and the parameter is empty after the move.
void ChartPointCard::show(const QString& title, std::vector<ChartPointRow> rows, QPointF anchor, QSizeF chart) {
    title_ = title;
    rows_ = std::move(rows);
    const QRect box = placement(anchor, chart, static_cast<int>(rows_.size()));
    setGeometry(box.left(), box.top(), box.width(), sizeHint().height());
    raise();
    QWidget::show();
    // A card already visible with the same geometry gets no repaint from the calls above, though
    // its text may have changed.
    update();
}

// The height here is an estimate of 22 a row plus 40. In a 600 by 300 chart with the anchor at
// (100, 50) and three rows, it is 106; above would start at -66, so the card goes below, at 60,
// with its left edge at 0.
QRect ChartPointCard::placement(QPointF anchor, QSizeF chart, int rowCount) {
    const double width = std::min(chart.width(), double(cardWidth));
    // The inner max keeps the upper bound from falling below zero, which std::clamp requires.
    const double left = std::clamp(anchor.x() - width / 2, 0.0, std::max(chart.width() - width, 0.0));
    const double height = 22.0 * rowCount + 40;
    double top = anchor.y() - height - 10;
    // Below the anchor, the box is pushed up where needed to stay off the bottom label band, but
    // never past the chart's top.
    if (top < 0) top = std::min(anchor.y() + 10, std::max(chart.height() - chart::labelBand - height, 0.0));
    return QRectF(left, top, width, height).toRect();
}

// With a title 17 high and two rows 16 high, this gives 20 + 17 + 2 * 22 + 3 = 84. The last 3 are
// for the shadow strip.
QSize ChartPointCard::sizeHint() const {
    const double title = QFontMetricsF(titleStyle().font()).height();
    const double row = std::max<double>(swatch, std::max(QFontMetricsF(nameStyle().font()).height(),
                                                         QFontMetricsF(valueStyle().font()).height()));
    const double rows = static_cast<double>(rows_.size()) * (row + rowGap);
    return {cardWidth, qCeil(2 * down + title + rows) + shadowDepth};
}

void ChartPointCard::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card = rect().adjusted(0, 0, 0, -shadowDepth);
    QColor shade = colours.text;
    shade.setAlphaF(0.08);
    // The same shape, moved down and painted first, so only its lowest strip shows beneath the
    // card.
    paintPanelShape(painter, card.translated(0, shadowDepth), 10, shade, shade);
    paintPanelShape(painter, card, 10, colours.surface, colours.line);
    const bool rtl = isRightToLeft();
    const QRectF inner = QRectF(card).adjusted(across, down, -across, -down);
    // Boxes are worked out from the start edge, then mirrored in right to left.
    const auto mirrored = [&](QRectF box) {
        // With inner running from 12 to 188, a swatch at 12 to 20 moves to 180 to 188.
        return rtl ? QRectF(inner.left() + inner.right() - box.right(), box.top(), box.width(), box.height()) : box;
    };
    const Qt::Alignment start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment end = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight);

    const QFont titleFont = titleStyle().font();
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(colours.text);
    const QRectF titleBox(inner.left(), inner.top(), inner.width(), titleMetrics.height());
    painter.drawText(titleBox, start, titleMetrics.elidedText(title_, Qt::ElideRight, inner.width()));

    const QFont nameFont = nameStyle().font();
    const QFont valueFont = valueStyle().font();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF valueMetrics(valueFont);
    const double rowHeight = std::max<double>(swatch, std::max(nameMetrics.height(), valueMetrics.height()));
    double top = titleBox.bottom();
    for (const ChartPointRow& row : rows_) {
        top += rowGap;
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.color);
        painter.drawRoundedRect(mirrored(QRectF(inner.left(), top + (rowHeight - swatch) / 2, swatch, swatch)), 2, 2);
        // Numbers keep their own direction inside Arabic text.
        const QString value = firstStrongIsolate(row.value);
        // The value is measured first and may take all but the swatch and its gap; the name gets
        // what is left.
        const double valueWidth = std::min(valueMetrics.horizontalAdvance(value), inner.width() - swatch - 6);
        painter.setFont(valueFont);
        painter.setPen(colours.text);
        painter.drawText(mirrored(QRectF(inner.right() - valueWidth, top, valueWidth, rowHeight)), end, value);
        if (row.name) {
            const double nameLeft = inner.left() + swatch + 6;
            // Zero when a wide value leaves no room, so the box and the elision never get a
            // negative width.
            const double nameWidth = std::max(0.0, inner.right() - valueWidth - 8 - nameLeft);
            painter.setFont(nameFont);
            painter.setPen(colours.mutedText);
            painter.drawText(mirrored(QRectF(nameLeft, top, nameWidth, rowHeight)), start,
                             nameMetrics.elidedText(*row.name, Qt::ElideRight, nameWidth));
        }
        top += rowHeight;
    }
}

}  // namespace tovera
