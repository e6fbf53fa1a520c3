/*
 * Builds the widgets that loading sheets share: a close button, a scrolling body filled by the
 * caller, and a failure notice with an optional retry button. The functions hand what they make to
 * a parent, a layout or the caller and keep no state.
 */
#include "features/counter/sheet_frame.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {

TvButton* sheetCloseButton(const QString& key, QWidget* parent) {
    auto* close = new TvButton(tvButton(TvButtonKind::ghost), {}, parent);
    close->setObjectName(key);
    close->setLeading(new IconGlyph(QStringLiteral("close"), 22, &ToveraColors::mutedText));
    close->setToolTip(ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق")));
    return close;
}

void addScrollingBody(QVBoxLayout* column, QWidget* sheet, const QMargins& margins, int spacing,
                      const std::function<void(QVBoxLayout*)>& fill) {
    auto* scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* holder = new QWidget;
    auto* body = new QVBoxLayout(holder);
    body->setContentsMargins(margins);
    body->setSpacing(spacing);
    fill(body);
    // The resizable holder grows to the viewport's height; the stretch takes the spare room, so
    // short content stays at the top.
    body->addStretch(1);
    // The scroll area takes ownership here, and Qt wants the holder's layout in place before this
    // call.
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
}

void addFailureNotice(QVBoxLayout* body, QWidget* sheet, const SheetFailure& failure, int retryGap,
                      std::function<void()> retry) {
    auto* notice = new NoticeBanner(failure.tone, failure.headline, failure.reason);
    notice->setObjectName(failure.key);
    body->addWidget(notice);
    if (!failure.retryKey) return;
    auto* again = new TvButton(tvButton(TvButtonKind::secondary),
                               ToveraLanguage::tr(QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى")));
    again->setObjectName(*failure.retryKey);
    // The sheet is the context of both the connection and the queued call, so a retry still
    // waiting when the sheet is destroyed is dropped.
    QObject::connect(again, &QPushButton::clicked, sheet, [sheet, retry = std::move(retry)] {
        QMetaObject::invokeMethod(sheet, retry, Qt::QueuedConnection);
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, retryGap, 0, 0);
    row->addWidget(again);
    row->addStretch(1);
    body->addLayout(row);
}

}  // namespace tovera
