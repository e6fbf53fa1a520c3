#include "features/reports/chart_touch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tovera {

ChartTouch::ChartTouch(QWidget* chart, std::function<void(QPointF)> onPoint, std::function<void()> onClear)
    : QObject(chart), chart_(chart), onPoint_(std::move(onPoint)), onClear_(std::move(onClear)) {
    chart_->setMouseTracking(true);
    chart_->setAttribute(Qt::WA_Hover);
    chart_->installEventFilter(this);
    // A press anywhere else in the application clears the chart's selection.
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
            onPoint_(position);
            if (onTap_) onTap_(position);
        }
        break;
    case QEvent::Leave:
        if (watched == chart_) onClear_();
        break;
    case QEvent::MouseButtonPress: {
        // Taken here, so the press does not travel on to the chart's parents as one outside it.
        if (watched == chart_) return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget != chart_ && !chart_->isAncestorOf(widget)) onClear_();
        break;
    }
    default:
        break;
    }
    return false;
}

}  // namespace tovera
