/*
 * Builds a bar with a leading part (optional menu button and title), the actions, and a trailing
 * part with the toggles and the update button. The constructor assembles these once, and fit()
 * then adapts them to the width, both at the end of construction and on each resize. Margins and
 * the visibility of the actions are set on every call, but the trailing part is reworked only when
 * the compact state flips.
 */
#include "frames/top_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

#include "frames/bar_actions.h"
#include "frames/plain_bar_row.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"
#include "updates/update_button.h"

namespace tovera {

namespace {

TvButton* menuButton(std::function<void()> onMenu) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = &ToveraColors::text;
    // The 24 icon with 12 of padding on either side comes to the minimum width of 48.
    style.paddingStart = style.paddingEnd = 12;
    style.minimumWidth = 48;
    auto* button = new TvButton(style);
    button->setObjectName(QStringLiteral("frame-menu"));
    button->setLeading(new IconGlyph(QStringLiteral("menu"), 24, &ToveraColors::text, IconGlyph::Form::rounded));
    button->setToolTip(ToveraLanguage::tr(QStringLiteral("Menu"), QStringLiteral("القائمة")));
    button->setAccessibleName(button->toolTip());
    QObject::connect(button, &QPushButton::clicked, button, [onMenu = std::move(onMenu)] { onMenu(); });
    return button;
}

}  // namespace

TextView* TopBar::titleLine(const QString& title) {
    auto* line = new TextView(title, {.size = 14, .color = &ToveraColors::mutedText});
    line->setObjectName(QStringLiteral("frame-title"));
    line->setMaxLines(1);
    return line;
}

// Members are initialised in the order the class declares them, so hasActions_ reads `actions`
// before actions_ moves the vector away.
TopBar::TopBar(QWidget* title, std::vector<QWidget*> actions, AppPreferences& preferences,
               std::function<void()> onMenu, QWidget* parent)
    : QWidget(parent), hasMenu_(bool(onMenu)), hasActions_(!actions.empty()), actions_(new BarActions(std::move(actions))),
      trailing_(new QWidget), trailingLayout_(new QHBoxLayout(trailing_)),
      toggles_(new ThemeLocaleButtons(preferences)) {
    setObjectName(QStringLiteral("frame-top-bar"));
    auto* leading = new QWidget;
    auto* leadingLayout = new QHBoxLayout(leading);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    leadingLayout->setSpacing(0);
    if (onMenu) {
        leadingLayout->addWidget(menuButton(std::move(onMenu)));
        leadingLayout->addSpacing(4);
    }
    leadingLayout->addWidget(title, 1, Qt::AlignVCenter);

    trailingLayout_->setContentsMargins(0, 0, 0, 0);
    trailingLayout_->setSpacing(0);
    // This spacing has to stay the first item: fit() casts item 0 to a spacer to resize it.
    trailingLayout_->addSpacing(16);
    trailingLayout_->addWidget(toggles_, 0, Qt::AlignVCenter);

    new PlainBarRow(leading, actions_, trailing_, this);
    fit(width());
}

QSize TopBar::sizeHint() const { return {layout()->sizeHint().width(), 72}; }

// A minimum width of 0 keeps a long title or many actions from holding the frame wide.
QSize TopBar::minimumSizeHint() const { return {0, 72}; }

void TopBar::resizeEvent(QResizeEvent* event) {
    fit(event->size().width());
    QWidget::resizeEvent(event);
}

void TopBar::fit(int width) {
    const bool compact = width < compactBelow;
    actions_->setVisible(hasActions_ && width >= wideFrom);
    // Start and end follow the reading direction. With a menu at width 400 they are 8 and 12,
    // which right to left become a left margin of 12 and a right margin of 8.
    const int start = hasMenu_ ? 8 : (compact ? 16 : 32);
    const int end = compact ? 12 : 32;
    setContentsMargins(layoutDirection() == Qt::RightToLeft ? end : start, 0,
                       layoutDirection() == Qt::RightToLeft ? start : end, 1);
    // The initial -1 equals neither 0 nor 1, so the first call always goes on and makes the update
    // button.
    if (int(compact) == fittedCompact_) return;
    fittedCompact_ = compact;
    toggles_->setCompact(compact);
    static_cast<QSpacerItem*>(trailingLayout_->itemAt(0))->changeSize(compact ? 8 : 16, 0);
    delete update_;
    update_ = compact ? new UpdateButton(36, 8) : new UpdateButton(40, 12);
    trailingLayout_->addWidget(update_, 0, Qt::AlignVCenter);
    // A spacer's changeSize() takes effect once its layout is invalidated.
    trailingLayout_->invalidate();
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), ToveraColors::of().line);
}

}  // namespace tovera
