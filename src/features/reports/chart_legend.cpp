/*
 * Lays out and paints a chart's legend, wrapping entries onto new lines when the width runs out.
 * One layout function serves both measuring and painting, so the height reported to the parent
 * layout matches what is drawn. It works from the start edge, and positions are mirrored for
 * right-to-left only when painting.
 */
#include "features/reports/chart_legend.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include "ui/design/tovera_look.h"
#include "ui/design/tv_text_style.h"

namespace tovera {
namespace {

constexpr int entryGap = 20;
constexpr int lineGap = 8;
constexpr int swatch = 12;
constexpr int swatchGap = 6;

TvTextStyle labelStyle() { return {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText}; }

// Where each entry stands at a width, from the start edge, flowing in lines.
struct Flow {
    std::vector<QRectF> boxes;
    double height = 0;
};

// An entry that would pass the width starts a new line. At width 100 with entries 60 wide, the
// first takes 0 to 60, and the second would run from 80 to 140, so it moves down.
Flow flow(const std::vector<ChartLegend::Item>& items, double width) {
    const QFontMetricsF metrics(labelStyle().font());
    const double lineHeight = std::max<double>(swatch, metrics.height());
    Flow laid;
    double x = 0;
    double y = 0;
    for (const ChartLegend::Item& item : items) {
        const double entry = swatch + swatchGap + metrics.horizontalAdvance(item.first);
        // The check on x keeps an entry wider than the whole width on its current line instead of
        // leaving an empty line above it.
        if (x > 0 && x + entry > width) {
            x = 0;
            y += lineHeight + lineGap;
        }
        laid.boxes.emplace_back(x, y, entry, lineHeight);
        x += entry + entryGap;
    }
    laid.height = items.empty() ? 0 : y + lineHeight;
    return laid;
}

}  // namespace

ChartLegend::ChartLegend(std::vector<Item> items, QWidget* parent) : QWidget(parent), items_(std::move(items)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A new look may change the font and so the size of the entries, which calls for a new layout
    // as well as a repaint.
    onLookChanged(this, [this] {
        updateGeometry();
        update();
    });
}

void ChartLegend::setItems(std::vector<Item> items) {
    items_ = std::move(items);
    updateGeometry();
    update();
}

bool ChartLegend::hasHeightForWidth() const { return true; }

int ChartLegend::heightForWidth(int width) const { return qCeil(flow(items_, width).height); }

QSize ChartLegend::sizeHint() const {
    double width = 0;
    // At this width nothing wraps, so the right edge of the last box is the length of the whole
    // legend, without a trailing gap.
    for (const QRectF& box : flow(items_, 1e9).boxes) width = box.right();
    return {qCeil(width), heightForWidth(qCeil(width))};
}

// Lets a layout make the legend narrower than its one-line hint; the entries then wrap.
QSize ChartLegend::minimumSizeHint() const { return {0, 0}; }

void ChartLegend::paintEvent(QPaintEvent*) {
    const Flow laid = flow(items_, width());
    const TvTextStyle style = labelStyle();
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const QRectF box = laid.boxes[i];
        const QRectF mark(box.left(), box.top() + (box.height() - swatch) / 2, swatch, swatch);
        painter.setPen(Qt::NoPen);
        painter.setBrush(items_[i].second);
        // Mirrors the box within the widget for right-to-left: in a widget 200 wide, a swatch at 0
        // is drawn at 188.
        painter.drawRoundedRect(QStyle::visualRect(layoutDirection(), rect(), mark.toRect()), 3, 3);
        const QRectF text(box.left() + swatch + swatchGap, box.top(), box.width() - swatch - swatchGap, box.height());
        painter.setPen(style.resolvedColor());
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), text.toAlignedRect()),
                         Qt::AlignVCenter | Qt::AlignLeading, items_[i].first);
    }
}

}  // namespace tovera
