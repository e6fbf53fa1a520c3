/*
 * Makes the texts, buttons, rows and cards that call-centre views share, and carries a view's kept
 * fields through a rebuild. A view parks its fields before it deletes the old layout, puts them in
 * the new one, then calls restoreFocus(); the place noted while parking is held in between.
 */
#include "features/call_center/call_center_parts.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera {

// A second call before restoreFocus() keeps the place from the first: by then the fields have
// already moved, so a new reading would lose where the caret was.
void KeptFields::park() {
    // Taken before the fields leave the old build, which takes the keyboard from them.
    if (!place_) place_.emplace(&owner_);
    for (const QPointer<QWidget>& field : fields_) {
        // A field deleted elsewhere has turned null here and is passed over.
        if (!field) continue;
        field->hide();
        field->setParent(&owner_);
    }
}

// Does nothing without a park() before it.
void KeptFields::restoreFocus() {
    if (place_) place_->restore(&owner_);
    place_.reset();
}

TextView* callCenterText(const QString& text, qreal size, TvColor color, QFont::Weight weight, const QString& key) {
    auto* view = new TextView(text, {.size = size, .weight = weight, .color = color});
    if (!key.isEmpty()) view->setObjectName(key);
    return view;
}

TvButton* callCenterTextButton(const QString& key, const QString& label, TvColor color, bool enabled,
                               std::function<void()> onPressed) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = color;
    style.fontSize = 14;
    style.minimumHeight = 40;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    // onPressed is called unchecked, so it must hold a function.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

TvButton* callCenterOutlinedButton(const QString& key, const QString& label, bool primary, bool enabled,
                                   std::function<void()> onPressed) {
    TvButtonStyle style = tvButton(primary ? TvButtonKind::ghost : TvButtonKind::secondary);
    if (primary) {
        style.foreground = &ToveraColors::brand;
        style.bordered = true;
    }
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

QBoxLayout* callCenterRow(QWidget* holder, bool wide, int gap) {
    auto* row = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    return row;
}

CallCenterCard::CallCenterCard(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    onLookChanged(this, [this] { update(); });
}

void CallCenterCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TvColor surface = &ToveraColors::surface;
    const TvColor line = &ToveraColors::line;
    QPainterPath shape;
    // Half a pixel in on each side, so the 1-pixel border stays inside: at width 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, surface.resolve());
    painter.setPen(QPen(line.resolve(), 1));
    painter.drawPath(shape);
}

}  // namespace tovera
