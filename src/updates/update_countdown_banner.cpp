/*
 * Shows a running countdown as a card and passes its two buttons on to the engine: one puts the
 * update off, the other applies it at once. The texts and whether the card shows at all are read
 * from the engine again at each of its changes and at each change of the look, so the banner keeps
 * no countdown state of its own. The arrangement is separate: it depends on the window's width
 * alone and is rebuilt when that crosses the limit between wide and narrow.
 */
#include "updates/update_countdown_banner.h"

#include <QBoxLayout>
#include <QEvent>

#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"
#include "updates/app_updates.h"
#include "updates/update_icon.h"
#include "updates/update_texts.h"

namespace tovera {
namespace {

constexpr int edge = 16;
constexpr int cardMaxWidth = 720;
constexpr int narrowBelow = 600;

TvButton* bannerButton(TvButtonKind kind, const QString& key) {
    auto* button = new TvButton(tvButton(kind));
    button->setObjectName(key);
    return button;
}

}  // namespace

UpdateCountdownBanner::UpdateCountdownBanner(AppUpdates& updates, QWidget* parent)
    : QWidget(parent), updates_(updates), card_(new ToveraPanel(nullptr, EdgeInsets::all(16), 12)),
      content_(new QWidget), badge_(new UpdateBadge), title_(new TextView({}, {.size = 14, .weight = QFont::Bold})),
      line_(new TextView({}, {.size = 13, .color = &ToveraColors::mutedText})),
      wait_(bannerButton(TvButtonKind::secondary, QStringLiteral("update-countdown-wait"))),
      now_(bannerButton(TvButtonKind::primary, QStringLiteral("update-countdown-now"))) {
    card_->setObjectName(QStringLiteral("update-countdown"));
    title_->setObjectName(QStringLiteral("update-countdown-title"));
    card_->setChild(content_);
    card_->setMaximumWidth(cardMaxWidth);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(edge, edge, edge, edge);
    outer->addWidget(card_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(wait_, &QPushButton::clicked, this, [this] { updates_.putOff(); });
    connect(now_, &QPushButton::clicked, this, [this] { runDetached(updates_.apply()); });
    connect(&updates_, &AppUpdates::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { refresh(); });
    // The badge, texts and buttons have no parent until a layout on content_ takes them in here.
    // narrow_ is still empty and equals neither true nor false, so this first call builds a layout
    // whatever the width.
    arrange();
    refresh();
}

bool UpdateCountdownBanner::event(QEvent* event) {
    // window() can be another widget once the banner is shown inside a page, so the width is
    // looked up on Show as well as on Resize.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) arrange();
    return QWidget::event(event);
}

void UpdateCountdownBanner::refresh() {
    if (!updates_.secondsLeft()) {
        hide();
        return;
    }
    const UpdateCountdownText text = updateCountdownText(updates_);
    title_->setText(ToveraLanguage::tr(text.title));
    line_->setText(ToveraLanguage::tr(text.line));
    wait_->setText(ToveraLanguage::tr(text.wait));
    now_->setText(ToveraLanguage::tr(text.now));
    show();
}

// Wide texts get an explicit minimum of 1 px, because Qt takes 0 as no minimum set and goes back
// to the size hint.
void UpdateCountdownBanner::arrange() {
    // The window's width counts, not the banner's: at 599 px the buttons stack 48 px high, at 600
    // px they stand in the row at 44 px.
    const bool narrow = window()->width() < narrowBelow;
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    // A widget holds one layout at a time, so the old one must go before the new one is set.
    // Deleting it removes the nested layouts but not the widgets, which stay children of content_
    // and are placed again below.
    delete content_->layout();
    TvButtonStyle waitStyle = tvButton(TvButtonKind::secondary);
    TvButtonStyle nowStyle = tvButton(TvButtonKind::primary);
    waitStyle.minimumHeight = nowStyle.minimumHeight = narrow ? 48 : 44;
    wait_->setButtonStyle(waitStyle);
    now_->setButtonStyle(nowStyle);

    // Wide, the texts may shrink below their widest word: the banner goes narrow before they would break
    // one, and one not yet arranged for its window cannot hold that window wider.
    for (TextView* shown : {title_, line_}) shown->setMinimumWidth(narrow ? 0 : 1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(line_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    if (narrow) {
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addLayout(row);
        column->addSpacing(12);
        column->addWidget(now_);
        column->addSpacing(10);
        column->addWidget(wait_);
        for (TvButton* button : {now_, wait_}) button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // As the top layout of content_ the row would take the style's margins; nested in the
        // column it has none.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(wait_, 0, Qt::AlignVCenter);
        row->addWidget(now_, 0, Qt::AlignVCenter);
        content_->setLayout(row);
        // The buttons outlive each layout, so the Expanding policy of the narrow form has to be
        // replaced here.
        for (TvButton* button : {now_, wait_}) button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
}

}  // namespace tovera
