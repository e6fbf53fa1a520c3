/*
 * Stacks a shrinking figure over a label inside a panel. The figure's size and tone are remembered
 * separately, but both reach the text through setTone(), which rebuilds its whole style.
 */
#include "ui/controls/kpi_tile.h"

#include <QVBoxLayout>

#include "ui/controls/fitted_text.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

// Unlike toneColors, info, neutral and accent leave the figure in main text.
TvColor figureColor(std::optional<TvTone> tone) {
    // An absent tone equals none of these values and so falls through to the main text colour.
    if (tone == TvTone::ok) return &ToveraColors::green;
    if (tone == TvTone::warn) return &ToveraColors::accent;
    if (tone == TvTone::error) return &ToveraColors::red;
    return &ToveraColors::text;
}

}  // namespace

KpiTile::KpiTile(const QString& value, const QString& label, std::optional<TvTone> tone, QWidget* parent)
    : ToveraPanel(nullptr, {20, 18, 20, 16}, 12, parent),
      value_(new FittedText(value, {.size = 28, .weight = QFont::Bold})),
      label_(new TextView(label, {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText})) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(value_);
    column->addWidget(label_);
    // Takes up spare height, so the figure and label stay at the top when the tile is stretched to
    // match taller neighbours.
    column->addStretch(1);
    label_->setMaxLines(2);
    setChild(content);
    setMinimumHeight(96);
    // The figure was created without a colour; this gives it the one for its tone.
    setTone(tone);
}

void KpiTile::setValue(const QString& value) { value_->setText(value); }

void KpiTile::setLabel(const QString& label) { label_->setText(label); }

void KpiTile::setTone(std::optional<TvTone> tone) {
    tone_ = tone;
    // The style is replaced as a whole, so the stored size must be repeated or a change of tone
    // would lose it.
    value_->setTextStyle({.size = valueSize_, .weight = QFont::Bold, .color = figureColor(tone)});
}

void KpiTile::setValueSize(qreal size) {
    valueSize_ = size;
    // Applies the new size with the tone last set, keeping the colour.
    setTone(tone_);
}

void KpiTile::setValueKey(const QString& key) { value_->setObjectName(key); }

void KpiTile::setValueDirection(std::optional<Qt::LayoutDirection> direction) {
    value_->setTextDirection(direction);
}

}  // namespace tovera
