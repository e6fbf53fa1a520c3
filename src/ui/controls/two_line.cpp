/*
 * Stacks two text views in a column and restyles the lower one whenever the tone changes.
 */
#include "ui/controls/two_line.h"

#include <QVBoxLayout>

#include "ui/design/text_view.h"

namespace tovera {

TwoLine::TwoLine(const QString& title, const QString& detail, std::optional<TvTone> tone, QWidget* parent)
    : QWidget(parent), title_(new TextView(title, {.size = 15, .weight = QFont::DemiBold}, this)),
      detail_(new TextView(detail, {}, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(title_);
    column->addWidget(detail_);
    title_->setMaxLines(2);
    detail_->setMaxLines(2);
    setTone(tone);
}

void TwoLine::setTitle(const QString& title) { title_->setText(title); }

void TwoLine::setDetail(const QString& detail) { detail_->setText(detail); }

// Replaces the detail's whole style, not just its colour, so the size is given again here. The
// constructor relies on this call to style the detail, which it creates with a default style.
void TwoLine::setTone(std::optional<TvTone> tone) {
    const TvColor colour = tone ? TvColor(toneRoles(*tone).foreground) : TvColor(&ToveraColors::mutedText);
    detail_->setTextStyle({.size = 13, .color = colour});
}

}  // namespace tovera
