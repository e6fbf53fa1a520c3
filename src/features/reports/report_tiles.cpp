#include "features/reports/report_tiles.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/tile_rows_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int tileGap = 16;
constexpr int unitGap = 6;
TvTextStyle valueStyle() { return {.size = 26, .weight = QFont::Bold}; }
TvTextStyle unitStyle() { return {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::brand}; }

QColor toneColour(std::optional<TvTone> tone) {
    const ToveraColors& colours = ToveraColors::of();
    if (tone == TvTone::ok) return colours.green;
    if (tone == TvTone::warn) return colours.accent;
    if (tone == TvTone::error) return colours.red;
    return colours.text;
}

}  // namespace

ReportTile::ReportTile(const QString& label, const QString& value, const QString& unit, std::optional<TvTone> tone,
                       const QString& valueKey, QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets{20, 18, 20, 18}, 12, parent) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    label_ = new TextView(label, {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText}, column);
    label_->setMaxLines(1);
    figure_ = new TileFigure(value, unit, column);
    figure_->setObjectName(valueKey);
    figure_->setTone(tone);
    layout->addWidget(label_);
    layout->addWidget(figure_);
    layout->addStretch(1);
    setChild(column);
}

void ReportTile::setLabel(const QString& label) { label_->setText(label); }

void ReportTile::setFigure(const QString& value, const QString& unit) { figure_->set(value, unit); }

void ReportTile::setTone(std::optional<TvTone> tone) { figure_->setTone(tone); }

TileFigure::TileFigure(const QString& value, const QString& unit, QWidget* parent)
    : QWidget(parent), value_(value), unit_(unit) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(value + u' ' + unit);
    onLookChanged(this, [this] {
        updateGeometry();
        update();
    });
}

void TileFigure::set(const QString& value, const QString& unit) {
    value_ = value;
    unit_ = unit;
    setAccessibleName(value + u' ' + unit);
    updateGeometry();
    update();
}

void TileFigure::setTone(std::optional<TvTone> tone) {
    tone_ = tone;
    update();
}

qreal TileFigure::naturalWidth() const {
    const qreal value = QFontMetricsF(valueStyle().font()).horizontalAdvance(value_);
    if (unit_.isEmpty()) return value;
    return value + unitGap + QFontMetricsF(unitStyle().font()).horizontalAdvance(unit_);
}

qreal TileFigure::fitScale() const {
    const qreal natural = naturalWidth();
    return natural > width() && natural > 0 ? width() / natural : 1.0;
}

QSize TileFigure::sizeHint() const {
    const QFontMetricsF value(valueStyle().font());
    const QFontMetricsF unit(unitStyle().font());
    const qreal height = std::max(value.ascent(), unit.ascent()) + std::max(value.descent(), unit.descent());
    return {qCeil(naturalWidth()), qCeil(height)};
}

QSize TileFigure::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TileFigure::paintEvent(QPaintEvent*) {
    const QFont valueFont = valueStyle().font();
    const QFont unitFont = unitStyle().font();
    const QFontMetricsF value(valueFont);
    const QFontMetricsF unit(unitFont);
    const qreal scale = fitScale();
    const qreal valueWidth = value.horizontalAdvance(value_);
    const qreal unitWidth = unit.horizontalAdvance(unit_);
    const qreal baseline = std::max(value.ascent(), unit.ascent());
    const bool rtl = isRightToLeft();
    // In the reading direction from the start edge: the value, 6 px, the unit.
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(rtl ? width() : 0, (height() - sizeHint().height() * scale) / 2);
    painter.scale(scale, scale);
    // The value follows the page too: an amount carries its currency's words.
    painter.setLayoutDirection(layoutDirection());
    painter.setFont(valueFont);
    painter.setPen(toneColour(tone_));
    painter.drawText(QPointF(rtl ? -valueWidth : 0, baseline), value_);
    if (unit_.isEmpty()) return;
    painter.setFont(unitFont);
    painter.setPen(unitStyle().resolvedColor());
    const qreal unitStart = valueWidth + unitGap;
    painter.drawText(QPointF(rtl ? -unitStart - unitWidth : unitStart, baseline), unit_);
}

ReportTiles::ReportTiles(const std::vector<QWidget*>& tiles, std::optional<int> perRow, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new TileRowsLayout(this, tileGap, [perRow](int width, int count) {
        return perRowAt(width, count, perRow);
    });
    for (QWidget* tile : tiles) layout->addWidget(tile);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ReportTiles::perRowAt(int width, int tiles, std::optional<int> perRow) {
    if (width >= 900) return std::max(1, perRow.value_or(tiles));
    if (width >= 520) return 2;
    return 1;
}

}  // namespace tovera
