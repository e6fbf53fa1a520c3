/*
 * Arranges a title above a subtitle, with an optional trailing widget beside them in the same row.
 * The constructor and the setters keep one rule: the subtitle label always exists but is hidden
 * while its text is empty.
 */
#include "ui/controls/panel_heading.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

PanelHeading::PanelHeading(const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)),
      title_(new TextView(title, {.size = 18, .weight = QFont::DemiBold}, this)),
      subtitle_(new TextView(subtitle, {.size = 14, .color = &ToveraColors::mutedText}, this)) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    // The stretch of 1 gives the text the spare width, which pushes the trailing widget to the far
    // end.
    layout_->addLayout(column, 1);
    subtitle_->setVisible(!subtitle.isEmpty());
    setTrailing(trailing);
}

void PanelHeading::setTitle(const QString& title) { title_->setText(title); }

void PanelHeading::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
    // Hidden rather than left blank, so that the layout reserves neither its line nor the spacing
    // of 4.
    subtitle_->setVisible(!subtitle.isEmpty());
}

void PanelHeading::setTrailing(QWidget* trailing) { replaceHeld(layout_, trailing_, trailing, Qt::AlignVCenter); }

}  // namespace tovera
