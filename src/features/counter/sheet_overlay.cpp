/*
 * Lays a sheet over its window on a backdrop and works out where popovers go. The overlay covers
 * the window and watches both it and the sheet: a resize or a layout request runs relayout, which
 * asks the place rule for the sheet's rectangle, and mouse events on a bottom sheet go to dragged.
 * A tap on the backdrop, a long enough drag or the end of a watched object leads to close, which
 * emits closed and deletes the overlay later. overlayClosed turns that end into a task to await.
 */
#include "features/counter/sheet_overlay.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPropertyAnimation>

#include <QCoro/QCoroFuture>

#include "ui/controls/window_overlay.h"

#include <algorithm>
#include <memory>

namespace tovera {

namespace {

constexpr qreal margin = 16;
constexpr qreal gap = 4;
constexpr qreal inset = 12;
constexpr qreal widest = 560;
// This much room below the anchor is enough to open there, even with more room above.
constexpr qreal enoughBelow = 360;

// std::clamp needs low not above high. A 290 px child on a 300 px page gives high = 300 - 16 - 290
// = -6, which is raised to 16, so the child starts at the margin.
qreal clampTo(qreal value, qreal low, qreal high) { return std::clamp(value, low, std::max(low, high)); }

}  // namespace

// On a page 800 high with an anchor from 500 to 540, below is 240 and above 480: less than 360 and
// the smaller of the two, so the popover opens above.
bool PopoverLayout::opensBelow(const QSizeF& page) const {
    if (!anchor) return true;
    const qreal below = page.height() - margin - anchor->bottom() - gap;
    const qreal above = anchor->top() - gap - margin;
    return below >= enoughBelow || below >= above;
}

QSizeF PopoverLayout::constraintsFor(const QSizeF& page) const {
    const qreal width = std::max<qreal>(0, std::min(page.width() - 2 * margin, widest));
    qreal height = page.height() - 2 * margin;
    if (anchor)
        height = opensBelow(page) ? page.height() - margin - anchor->bottom() - gap : anchor->top() - gap - margin;
    return {width, std::max<qreal>(0, height)};
}

QPointF PopoverLayout::positionFor(const QSizeF& page, const QSizeF& child) const {
    const qreal w = child.width();
    const qreal h = child.height();
    if (!anchor)
        return {clampTo((page.width() - w) / 2, margin, page.width() - margin - w),
                clampTo((page.height() - h) / 2, margin, page.height() - margin - h)};
    const qreal x = rtl ? anchor->right() - inset - w : anchor->left() + inset;
    const qreal y = opensBelow(page) ? anchor->bottom() + gap : anchor->top() - gap - h;
    return {clampTo(x, margin, page.width() - margin - w), clampTo(y, margin, page.height() - margin - h)};
}

bool PopoverLayout::shouldRelayout(const PopoverLayout& previous) const {
    return anchor != previous.anchor || rtl != previous.rtl;
}

QColor sheetBackdrop() {
    QColor colour = QColor::fromRgba(0xFF090B12);
    colour.setAlphaF(0.4);
    return colour;
}

SheetOverlay::SheetOverlay(QWidget* window, QWidget* sheet, QColor backdrop, Place place, Motion motion)
    : QWidget(window), sheet_(sheet), backdrop_(backdrop), place_(std::move(place)), motion_(motion) {
    setObjectName(QStringLiteral("sheet-overlay"));
    // The scanner under an open sheet must not reach the order below it.
    markWindowOverlay(*this);
    setAccessibleName(tr("Dismiss"));
    sheet_->setParent(this);
    setGeometry(window->rect());
    window->installEventFilter(this);
    sheet_->installEventFilter(this);
    relayout();
    show();
    raise();
    // Keys go to the sheet, not to a field left focused under it.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::PopupFocusReason);
    enter(motion);
}

void SheetOverlay::enter(Motion motion) {
    if (motion == Motion::bottomSheet) return;
    QPropertyAnimation* animation = nullptr;
    if (motion == Motion::fadeIn) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0);
        setGraphicsEffect(fade);
        animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(150);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Drawn without the effect once in, so the sheet's own shadow paints as usual.
        connect(animation, &QAbstractAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    } else {
        // The constructor has run relayout by now, so this is the sheet's final place.
        const QPoint placed = sheet_->pos();
        // The sheet starts just past the end edge, which is the left one in a right-to-left
        // layout.
        const int offEdge = layoutDirection() == Qt::RightToLeft ? -sheet_->width() : width();
        animation = new QPropertyAnimation(sheet_, "pos", this);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(QPoint(offEdge, placed.y()));
        animation->setEndValue(placed);
    }
    entrance_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SheetOverlay::dragged(QMouseEvent* event) {
    // Global, since the sheet moves under the pointer and its own coordinates would shift with it.
    const int y = qRound(event->globalPosition().y());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) dragFrom_ = y;
        return false;
    case QEvent::MouseMove:
        if (!dragFrom_) return false;
        // Measured from the rule's place, not from the last position; an upward drag leaves the
        // sheet there.
        sheet_->move(sheet_->x(), place_(size(), *sheet_).y() + std::max(0, y - *dragFrom_));
        return true;
    case QEvent::MouseButtonRelease: {
        if (!dragFrom_) return false;
        const int down = y - *dragFrom_;
        dragFrom_.reset();
        // A 400 px sheet closes beyond 200 px and settles back at 200.
        if (down > sheet_->height() / 2) {
            close();
        } else {
            relayout();
        }
        // After a downward drag the release is kept from the sheet.
        return down > 0;
    }
    default:
        return false;
    }
}

void SheetOverlay::close() {
    // closed is emitted once, however many taps, drags or destroyed askers lead here. Deletion
    // waits for the event loop, as close may run inside this object's own event handler.
    if (closing_) return;
    closing_ = true;
    hide();
    emit closed();
    deleteLater();
}

void SheetOverlay::relayout() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    const QRect placed = place_(size(), *sheet_);
    // A slide under way keeps moving toward where the sheet now belongs.
    if (auto* slide = qobject_cast<QPropertyAnimation*>(entrance_.data()); slide && slide->targetObject() == sheet_) {
        // Setting the position here as well would fight the running slide.
        sheet_->resize(placed.size());
        slide->setEndValue(placed.topLeft());
        return;
    }
    sheet_->setGeometry(placed);
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    if (watched == sheet_ && event->type() == QEvent::LayoutRequest) relayout();
    if (watched == sheet_ && motion_ == Motion::bottomSheet &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease) &&
        dragged(static_cast<QMouseEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A tap outside the sheet closes it.
void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    if (!sheet_->geometry().contains(event->position().toPoint())) close();
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backdrop_);
}

void closeWhenGone(SheetOverlay* overlay, const QObject* asker) {
    QObject::connect(asker, &QObject::destroyed, overlay, &SheetOverlay::close);
}

QCoro::Task<void> overlayClosed(SheetOverlay* overlay) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // A closed overlay is later destroyed too, and one can be destroyed without closing. Both
    // signals come here, and the promise finishes just once.
    const auto settle = [promise] {
        if (promise->future().isFinished()) return;
        promise->finish();
    };
    QObject::connect(overlay, &SheetOverlay::closed, overlay, settle);
    QObject::connect(overlay, &QObject::destroyed, [settle] { settle(); });
    co_await done;
}

}  // namespace tovera
