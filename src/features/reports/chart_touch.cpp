/*
 * Follows the pointer over a chart and keeps the selected place and its card in step. ChartTouch
 * filters application events and turns them into point, tap and clear calls; PointedChart maps a
 * point to an index through indexAt and stores it in the shared frame. Each change then goes
 * through showCard, which asks cardOf for fresh content, and a repaint where the picture changes
 * too.
 */
#include "features/reports/chart_touch.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "ui/design/tovera_look.h"

namespace tovera {

ChartTouch::ChartTouch(QWidget* chart, std::function<void(QPointF)> onPoint, std::function<void()> onClear)
    : QObject(chart), chart_(chart), onPoint_(std::move(onPoint)), onClear_(std::move(onClear)) {
    // Without tracking, moves would arrive only while a button is held.
    chart_->setMouseTracking(true);
    chart_->setAttribute(Qt::WA_Hover);
    // On the application, so that a press anywhere else is seen too; the
    // chart's own events pass through it once.
    qApp->installEventFilter(this);
}

void ChartTouch::setOnTap(std::function<void(QPointF)> onTap) { onTap_ = std::move(onTap); }

bool ChartTouch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == chart_) onPoint_(static_cast<QMouseEvent*>(event)->position());
        break;
    case QEvent::MouseButtonRelease:
        if (watched == chart_) {
            const QPointF position = static_cast<QMouseEvent*>(event)->position();
            // The place is selected before the tap is reported, so a tap handler finds the
            // selection already up to date.
            onPoint_(position);
            if (onTap_) onTap_(position);
        }
        break;
    case QEvent::Leave:
        if (watched == chart_) onClear_();
        break;
    case QEvent::Wheel:
        // A scroll moves the chart under a pointer that stays put, and no Leave comes: the card would stay stale.
        onClear_();
        break;
    case QEvent::MouseButtonPress: {
        // Taken here, so the press does not travel on to the chart's parents as one outside it.
        if (watched == chart_) return true;
        // The application filter also sees presses sent to objects that are not widgets, such as
        // the native window; those must not clear the selection. Presses on the chart's children
        // count as inside.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget != chart_ && !chart_->isAncestorOf(widget)) onClear_();
        break;
    }
    default:
        break;
    }
    return false;
}

// The frame may not be constructed yet, so the constructor only binds the reference; the callbacks
// read it later.
PointedChart::PointedChart(ChartFrame& frame, int height, QWidget* parent)
    : QWidget(parent), frame_(frame), card_(new ChartPointCard(this)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    touch_ = new ChartTouch(
        this, [this](QPointF position) { select(indexAt(position)); }, [this] { select(std::nullopt); });
    onLookChanged(this, [this] {
        takeLook();
        showCard();
        update();
    });
}

void PointedChart::takeLook() { frame_.ink = ChartInk::current(); }

void PointedChart::redo(int places) {
    frame_.direction = layoutDirection();
    // Valid indexes run from 0 to places - 1: with 5 places, a selection of 5 is dropped and 4
    // stays.
    if (frame_.selected && *frame_.selected >= places) frame_.selected.reset();
    takeLook();
    // Called directly, since select would return early for an unchanged index although its values
    // may be new.
    showCard();
    update();
}

void PointedChart::select(std::optional<int> index) {
    if (index == frame_.selected) return;
    frame_.selected = index;
    showCard();
    update();
}

void PointedChart::showCard() {
    if (!frame_.selected) {
        card_->hide();
        return;
    }
    // Asked for anew each time, so the anchor and texts match the current size, direction and
    // data.
    ChartCardOf card = cardOf(*frame_.selected);
    card_->show(card.title, std::move(card.rows), card.anchor, size());
}

void PointedChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChart(painter);
}

void PointedChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showCard();
}

void PointedChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        frame_.direction = layoutDirection();
        showCard();
        update();
    }
}

}  // namespace tovera
