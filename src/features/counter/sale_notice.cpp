/*
 * Shows one transient notice at a time, centred at the bottom of a window, and removes it after
 * five seconds. showSaleNotice looks up the SaleNotices object owned by the context's window and
 * passes the request on; show replaces the notice, places it and starts the timer that ends it. An
 * event filter on the window places the notice again on each resize.
 */
#include "features/counter/sale_notice.h"

#include <QEvent>
#include <QVBoxLayout>

#include <chrono>

#include "ui/controls/notice_banner.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

constexpr std::chrono::seconds noticeTime{5};
constexpr int noticeWidth = 480;
constexpr int edge = 16;

}  // namespace

SaleNotices::SaleNotices(QWidget* window, Scheduler& scheduler) : QObject(window), window_(window), scheduler_(scheduler) {
    setObjectName(QStringLiteral("sale-notices"));
    window_->installEventFilter(this);
}

SaleNotices::~SaleNotices() = default;

void SaleNotices::show(const QString& text, const std::optional<QString>& key, TvTone tone, QWidget* action) {
    // A timer's callback deletes whatever shown_ holds by then, so the old timer is dropped before
    // a new notice takes its place.
    ending_.reset();
    delete shown_;
    auto* holder = new QWidget(window_);
    holder->setObjectName(key.value_or(QString()));
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new NoticeBanner(tone, text, {}, action, holder);
    banner->setObjectName(QStringLiteral("sale-notice"));
    banner->setAccessibleDescription(text);
    column->addWidget(banner);
    shown_ = holder;
    place();
    holder->show();
    holder->raise();
    announceAlert(banner, text);
    ending_ = scheduler_.once(noticeTime, [this] {
        delete shown_;
        ending_.reset();
    });
}

void SaleNotices::place() {
    if (!shown_) return;
    // A 400 px window gives a 368 px notice; from 512 px up it stays at 480.
    const int width = std::min(noticeWidth, window_->width() - 2 * edge);
    // heightForWidth is -1 when the height does not depend on the width; the size hint then
    // decides.
    const int height = shown_->heightForWidth(width) > 0 ? shown_->heightForWidth(width) : shown_->sizeHint().height();
    shown_->setGeometry((window_->width() - width) / 2, window_->height() - edge - height, width, height);
}

bool SaleNotices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

void showSaleNotice(QWidget* context, const QString& text, const std::optional<QString>& key, TvTone tone,
                    QWidget* action) {
    // Without a place for notices no banner takes the action over, so it is deleted here.
    SaleNotices* notices = context->window()->findChild<SaleNotices*>(QString(), Qt::FindDirectChildrenOnly);
    if (notices)
        notices->show(text, key, tone, action);
    else
        delete action;
}

}  // namespace tovera
