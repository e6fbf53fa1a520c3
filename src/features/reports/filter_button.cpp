/*
 * Lays a label and a drop-down mark over a toolbar button and runs a replaceable action when it is
 * pressed. The action also decides whether the button is enabled, so both change together in
 * setOnPressed().
 */
#include "features/reports/filter_button.h"

#include <QHBoxLayout>

#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"

namespace tovera {

FilterButton::FilterButton(const QString& label, std::function<void()> onPressed, int width, QWidget* parent)
    : TvButton(toggleStyle(false, 48, width), QString(), parent),
      label_(new TextView(label, {14, QFont::Medium, &ToveraColors::text})) {
    setFixedWidth(width);
    label_->setMaxLines(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    auto* mark = new IconGlyph(QStringLiteral("expand_more"), 18, &ToveraColors::mutedText);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    // The press reaches the button through its contents.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Connected once; the action is looked up at each press, so replacing it needs no new
    // connection.
    connect(this, &QPushButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    setAccessibleName(label);
    setOnPressed(std::move(onPressed));
}

// The base button has an empty text of its own, so the accessible name has to follow the label.
void FilterButton::setLabel(const QString& label) {
    label_->setText(label);
    setAccessibleName(label);
}

QString FilterButton::label() const { return label_->text(); }

void FilterButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    setEnabled(static_cast<bool>(onPressed_));
}

}  // namespace tovera
