/*
 * Lays out a bar whose arrangement depends on its width, and paints its surface with a line along
 * the bottom. A resize works out which of three arrangements the width calls for, and when that
 * differs from the last one built, rebuild() makes a new page and swaps it in. The status chip and
 * the actions come from the caller and move from page to page, while the titles, toggles and
 * update button are made anew.
 */
#include "frames/terminal_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/controls/brand_logo.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/theme_locale_buttons.h"
#include "updates/update_button.h"

namespace tovera {

namespace {

QWidget* titles(const QString& title, const QString& subtitle, qreal titleSize) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* heading = new TextView(title, {.size = titleSize, .weight = QFont::Bold});
    heading->setObjectName(QStringLiteral("terminal-bar-title"));
    heading->setMaxLines(1);
    auto* line = new TextView(subtitle, {.size = 13, .color = &ToveraColors::mutedText});
    line->setMaxLines(1);
    column->addWidget(heading);
    column->addWidget(line);
    // Ignored drops the text's own width from what the layout asks for, so a long title lives in
    // the space its stretch of 1 leaves instead of forcing the bar wider.
    holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return holder;
}

}  // namespace

TerminalBar::TerminalBar(const QString& title, const QString& subtitle, StatusChip* status, QWidget* actions,
                         AppPreferences& preferences, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle), status_(status), actions_(actions),
      preferences_(preferences) {
    setObjectName(QStringLiteral("terminal-bar"));
    // Gives both widgets an owner before the first resize builds a page for them.
    status_->setParent(this);
    actions_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    // The bottom margin of 1 keeps the page off the line that paintEvent() draws.
    layout->setContentsMargins(0, 0, 0, 1);
}

void TerminalBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const std::pair<bool, bool> fits{width < phoneBelow, width < fullTogglesFrom};
    // builtFor_ starts as {false, false}, which is also the answer from 1280 up, so the null test
    // is what brings about the first build there. Width 599 gives {true, true} and 600 gives
    // {false, true}; going from 700 to 900 changes neither flag and keeps the page.
    if (arrangement_ == nullptr || fits != builtFor_) {
        builtFor_ = fits;
        rebuild();
    }
}

void TerminalBar::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.fillRect(rect(), colours.surface);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colours.line);
}

void TerminalBar::rebuild() {
    const auto [phone, compactToggles] = builtFor_;
    auto* next = new QWidget;
    if (phone) {
        auto* column = new QVBoxLayout(next);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(0);
        top->addWidget(titles(title_, subtitle_, 15), 1);
        top->addSpacing(8);
        top->addWidget(actions_);
        top->addWidget(new UpdateButton(36, 8));
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(8);
        bottom->addWidget(status_, 0, Qt::AlignLeading | Qt::AlignVCenter);
        bottom->addStretch(1);
        bottom->addWidget(new ThemeLocaleButtons(preferences_, true));
        column->addLayout(top);
        column->addLayout(bottom);
    } else {
        next->setMinimumHeight(72);
        auto* row = new QHBoxLayout(next);
        row->setContentsMargins(24, 0, 24, 0);
        row->setSpacing(0);
        row->addWidget(new BrandLogo(144), 0, Qt::AlignVCenter);
        row->addSpacing(16);
        row->addWidget(titles(title_, subtitle_, 17), 1, Qt::AlignVCenter);
        row->addSpacing(12);
        status_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        row->addWidget(status_, 0, Qt::AlignVCenter);
        row->addSpacing(12);
        row->addWidget(new ThemeLocaleButtons(preferences_, compactToggles), 0, Qt::AlignVCenter);
        row->addSpacing(12);
        row->addWidget(actions_, 0, Qt::AlignVCenter);
        row->addWidget(new UpdateButton(40, 12), 0, Qt::AlignVCenter);
    }
    // The chip and the actions are already children of the new page here, so they no longer hang
    // on the old one when it is replaced.
    replacePage(static_cast<QVBoxLayout*>(layout()), arrangement_, next);
}

}  // namespace tovera
