/*
 * Works out where the parts of line and bar charts stand, paints them, and finds the point or bar
 * under a position. Painting and finding share the same position methods, so a hit matches what
 * was drawn as long as both get the same size. The painters are plain data filled in by the
 * caller, with `max` above zero because values are divided by it; scaleFor derives it from the
 * data. Painting goes from back to front: axis, selection mark, data, then bottom labels.
 */
#include "features/reports/chart_painters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "features/reports/chart_scale.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_text_style.h"

namespace tovera {
namespace {

double plotBottom(QSizeF size) { return size.height() - chart::labelBand; }
// From the zero line to the top grid line.
double plotHeight(QSizeF size) { return plotBottom(size) - chart::plotTop; }

QFont chartFont() { return TvTextStyle{.size = chart::fontSize}.font(); }

// Scales the alpha the colour already has instead of replacing it: 0.5 applied to a
// half-transparent colour gives 0.25.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The value axis: five grid lines from 0 to `max`, their numbers in the
// leading gutter and, with `percent`, 0% to 100% beyond the trailing gap.
void paintAxis(QPainter& painter, QSizeF size, const ChartInk& ink, Qt::LayoutDirection direction, double max,
               double gap, bool percent = false) {
    const double bottom = plotBottom(size);
    const double width = size.width();
    const bool rtl = direction == Qt::RightToLeft;
    const QFont font = chartFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // The positions below are mirrored by hand, so the painter is kept left-to-right for the
    // numbers and percentages.
    painter.setLayoutDirection(Qt::LeftToRight);
    for (int i = 0; i <= 4; ++i) {
        const double y = bottom - plotHeight(size) * i / 4;
        painter.setPen(QPen(ink.grid, 1));
        const double from = rtl ? gap : chart::leadingGutter;
        const double to = rtl ? width - chart::leadingGutter : width - gap;
        painter.drawLine(QPointF(from, y), QPointF(to, y));
        painter.setPen(ink.label);
        const QString number = axisLabel(i * max / 4);
        const double numberWidth = metrics.horizontalAdvance(number);
        // Left-to-right numbers all end at 48, so one 20 wide starts at 28. Right-to-left numbers
        // start 8 beyond the right end of the grid lines.
        const double left = rtl ? width - chart::leadingGutter + 8 : 48 - numberWidth;
        // drawText takes a baseline, so the text's top is placed half its height above the grid
        // line and the ascent is added.
        const double baseline = y - metrics.height() / 2 + metrics.ascent();
        painter.drawText(QPointF(left, baseline), number);
        if (percent) {
            const QString share = QString::number(i * 25) + u'%';
            painter.drawText(QPointF(rtl ? 4 : width - gap + 6, baseline), share);
        }
    }
}

// The bottom labels that fit, thinned, each centred under its place.
void paintLabels(QPainter& painter, QSizeF size, const std::vector<QString>& labels,
                 const std::function<double(int)>& xOf, const QColor& colour, Qt::LayoutDirection direction) {
    if (labels.empty()) return;
    const QFont font = chartFont();
    const QFontMetricsF metrics(font);
    std::vector<double> widths;
    widths.reserve(labels.size());
    double widest = 0;
    for (const QString& label : labels) {
        widths.push_back(metrics.horizontalAdvance(label));
        widest = std::max(widest, widths.back());
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.setLayoutDirection(direction);
    const double top = plotBottom(size) + chart::labelGap;
    // Thinning goes by the widest label and by the caller's own positions, so line points and bar
    // centres share this code.
    for (const int i : thinnedLabels(static_cast<int>(labels.size()), widest, size.width(), xOf)) {
        const double width = widths[static_cast<std::size_t>(i)];
        // Keeps the outer labels inside the chart: one 40 wide centred at 10 would start at -10
        // and is moved to 0. The inner max keeps the upper bound from dropping below 0 when a
        // label is wider than the chart, as std::clamp needs ordered bounds.
        const double left = std::clamp(xOf(i) - width / 2, 0.0, std::max(size.width() - width, 0.0));
        painter.drawText(QPointF(left, top + metrics.ascent()), labels[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

double LinePainter::scaleFor(const std::vector<ChartSeries>& series) {
    // Starting from 0 means that negative values never set the scale, and that no data gives
    // niceMax(0).
    double largest = 0;
    for (const ChartSeries& line : series) {
        for (const double value : line.values) largest = std::max(largest, value);
    }
    return niceMax(largest);
}

double LinePainter::x(int index, QSizeF size) const {
    const int n = static_cast<int>(labels.size());
    // Spreads the labels evenly from edge to edge: of five, index 1 lies a quarter of the way. A
    // single label goes in the middle, which also avoids dividing by zero.
    const double t = n > 1 ? double(index) / (n - 1) : 0.5;
    const double run = size.width() - chart::leadingGutter - chart::trailingGap;
    return direction == Qt::RightToLeft ? size.width() - chart::leadingGutter - t * run
                                        : chart::leadingGutter + t * run;
}

double LinePainter::y(QSizeF size, double value) const {
    // Values outside 0 to `max` are drawn on the nearest edge of the plot. With a `max` of 8, a
    // value of 2 lies a quarter of the way up.
    return plotBottom(size) - std::clamp(value, 0.0, max) / max * plotHeight(size);
}

QPointF LinePainter::pointAt(int index, QSizeF size) const {
    double highest = 0;
    for (const ChartSeries& line : series) {
        // A series that ends before this index has no say in the highest value.
        if (index < static_cast<int>(line.values.size())) {
            highest = std::max(highest, line.values[static_cast<std::size_t>(index)]);
        }
    }
    return {x(index, size), y(size, highest)};
}

std::optional<int> LinePainter::indexAt(QPointF position, QSizeF size) const {
    const int n = static_cast<int>(labels.size());
    // A position below the plot is among the bottom labels and hits nothing; one above the top
    // grid line still counts.
    if (n == 0 || position.y() > plotBottom(size)) return std::nullopt;
    int nearest = 0;
    double distance = std::abs(position.x() - x(0, size));
    for (int i = 1; i < n; ++i) {
        const double d = std::abs(position.x() - x(i, size));
        // The strict comparison leaves a position midway between two points with the lower index.
        if (d < distance) {
            nearest = i;
            distance = d;
        }
    }
    // A hit may be half a step away, but at least 16, so dense points can still be reached: steps
    // of 60 allow 30, steps of 10 allow 16. With a single label, half the chart's width is
    // allowed.
    const double tolerance =
        n > 1 ? std::max(std::abs(x(1, size) - x(0, size)) / 2, 16.0) : std::max(size.width() / 2, 16.0);
    if (distance > tolerance) return std::nullopt;
    return nearest;
}

void LinePainter::paint(QPainter& painter, QSizeF size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxis(painter, size, ink, direction, max, chart::trailingGap);
    const int n = static_cast<int>(labels.size());
    const bool marked = selected && *selected < n;
    if (marked) {
        const double at = x(*selected, size);
        painter.setPen(QPen(withOpacity(ink.label, 0.5), 1));
        // Drawn before the series so that their lines lie over the guide.
        painter.drawLine(QPointF(at, 0), QPointF(at, plotBottom(size)));
    }
    painter.setBrush(Qt::NoBrush);
    QPolygonF points;
    for (const ChartSeries& line : series) {
        // Values beyond the last label have no position and are left out.
        const int count = std::min(static_cast<int>(line.values.size()), n);
        points.clear();
        points.reserve(count);
        for (int j = 0; j < count; ++j) points.append({x(j, size), y(size, line.values[static_cast<std::size_t>(j)])});
        painter.setPen(QPen(line.color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points);
        // A polyline of one point draws nothing, so a lone value is shown as a dot.
        if (n == 1 && count == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(line.color);
            painter.drawEllipse(points.front(), 4, 4);
        }
        // A series that ends before the selected place gets no ring. The surface colour fills the
        // ring so its own line does not show through.
        if (marked && *selected < count) {
            painter.setPen(QPen(line.color, 2.5));
            painter.setBrush(ink.surface);
            painter.drawEllipse(points[*selected], 5, 5);
        }
    }
    paintLabels(painter, size, labels, [this, size](int i) { return x(i, size); }, ink.label, direction);
}

double BarPainter::scaleFor(const std::vector<std::vector<double>>& stacks) {
    double largest = 0;
    for (const std::vector<double>& stack : stacks) {
        double sum = 0;
        for (const double value : stack) sum += value;
        largest = std::max(largest, sum);
    }
    return niceMax(largest);
}

double BarPainter::gap() const { return percents ? chart::percentTrailingGap : chart::trailingGap; }

std::pair<double, double> BarPainter::geometry(QSizeF size) const {
    // Counting at least one label avoids dividing by zero. A plot 400 wide with 10 labels gives
    // slots of 40 and bars of 24; with 5 labels the slots are 80 and the bars stop at 36 instead
    // of 48.
    const double slot =
        (size.width() - chart::leadingGutter - gap()) / std::max(static_cast<int>(labels.size()), 1);
    return {std::min(0.6 * slot, 36.0), slot};
}

double BarPainter::center(int index, QSizeF size) const {
    const double slot = geometry(size).second;
    // Measured from the leading edge to the middle of the slot, then subtracted from the full
    // width for right-to-left. Slot 0 is thus the rightmost one there.
    const double fromLeft = chart::leadingGutter + slot * index + slot / 2;
    return direction == Qt::RightToLeft ? size.width() - fromLeft : fromLeft;
}

double BarPainter::topAt(int index, QSizeF size) const {
    double sum = 0;
    if (index >= 0 && index < static_cast<int>(stacks.size())) {
        for (const double value : stacks[static_cast<std::size_t>(index)]) sum += value;
    }
    return plotBottom(size) - sum / max * plotHeight(size);
}

std::optional<int> BarPainter::indexAt(QPointF position, QSizeF size) const {
    if (position.y() > plotBottom(size)) return std::nullopt;
    const double slot = geometry(size).second;
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        // The whole slot counts, not just the bar, so the space beside a narrow or short bar hits
        // it as well. On a border between two slots the lower index is found first.
        if (std::abs(position.x() - center(i, size)) <= slot / 2) return i;
    }
    return std::nullopt;
}

void BarPainter::paint(QPainter& painter, QSizeF size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxis(painter, size, ink, direction, max, gap(), percents.has_value());
    const double bottom = plotBottom(size);
    const double room = plotHeight(size);
    const auto [barWidth, slot] = geometry(size);
    // The band fills the selected slot from the top of the chart to the zero line and is painted
    // before the bars, so it stays behind them.
    if (selected && *selected >= 0 && *selected < static_cast<int>(labels.size())) {
        painter.fillRect(QRectF(center(*selected, size) - slot / 2, 0, slot, bottom), withOpacity(ink.label, 0.08));
    }
    painter.setPen(Qt::NoPen);
    // Stops at the shorter of labels and stacks. With no colours nothing is drawn, since the
    // colour index below is taken modulo their number.
    for (int i = 0; i < static_cast<int>(labels.size()) && i < static_cast<int>(stacks.size()) && !colors.empty(); ++i) {
        const double middle = center(i, size);
        const std::vector<double>& stack = stacks[static_cast<std::size_t>(i)];
        double base = bottom;
        for (std::size_t j = 0; j < stack.size(); ++j) {
            const double height = stack[j] / max * room;
            // Slivers under half a pixel are skipped and do not raise the base for the next
            // segment.
            if (height < 0.5) continue;
            // Only the last segment with a positive value gets rounded corners: in a stack of 3, 2
            // and 0 that is the 2.
            const bool top = std::all_of(stack.begin() + static_cast<std::ptrdiff_t>(j) + 1, stack.end(),
                                         [](double later) { return later <= 0; });
            const QRectF box(middle - barWidth / 2, base - height, barWidth, height);
            const QColor& colour = colors[j % colors.size()];
            const double radius = std::min(3.0, std::min(box.width(), box.height()) / 2);
            // Rects are the painter's fast fill; a rounding under a pixel would not show, so only wider tops get it.
            if (top && radius >= 1) {
                // The body is filled square from one radius below the top, and a rounded strip two
                // radii high covers the rest. For a radius of 3 the strip spans 0 to 6 and the
                // body starts at 3, which hides the strip's lower corners.
                painter.fillRect(box.adjusted(0, radius, 0, 0), colour);
                painter.setBrush(colour);
                painter.drawRoundedRect(QRectF(box.left(), box.top(), box.width(), 2 * radius), radius, radius);
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.fillRect(box, colour);
            }
            // The next segment stands on top of this one.
            base -= height;
        }
    }
    if (percents && !percents->empty()) {
        QPolygonF line;
        for (std::size_t i = 0; i < percents->size(); ++i) {
            // Percentages use their own scale of 0 to 100 whatever `max` is: 50 lies halfway up
            // the plot, and values outside the range stay on its edge.
            const double share = std::clamp((*percents)[i], 0.0, 100.0);
            line.append({center(static_cast<int>(i), size), bottom - share / 100 * room});
        }
        painter.setPen(QPen(percentColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        // One dot drawn once and stamped at every point: a year of ellipses each laid out anew is slow.
        constexpr double dotRadius = 3.5;
        const qreal ratio = painter.device()->devicePixelRatioF();
        // The diameter of 7 plus one pixel on each side for the smoothed edge makes 9.
        const int side = static_cast<int>(std::ceil(2 * dotRadius)) + 2;
        // The image is sized in device pixels so the dot stays sharp: at a ratio of 2 it is 18 by
        // 18, while the ratio set below lets it be drawn in logical units.
        QImage dot(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        dot.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it has to be cleared before the dot is drawn.
        dot.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is used as a source below.
            QPainter stamp(&dot);
            stamp.setRenderHint(QPainter::Antialiasing);
            stamp.setPen(Qt::NoPen);
            stamp.setBrush(percentColor);
            stamp.drawEllipse(QPointF(side / 2.0, side / 2.0), dotRadius, dotRadius);
        }
        // Images are placed by their top left corner, so half the side is subtracted to centre the
        // dot on the point.
        for (const QPointF& point : line) painter.drawImage(point - QPointF(side / 2.0, side / 2.0), dot);
    }
    paintLabels(painter, size, labels, [this, size](int i) { return center(i, size); }, ink.label, direction);
}

// Reads the palette at the time of the call, so a change of look needs a new call. The values are
// matched to the fields by order: grid, label, surface.
ChartInk ChartInk::current() {
    const ToveraColors& colours = ToveraColors::of();
    return {colours.line, colours.mutedText, colours.surface};
}

}  // namespace tovera
