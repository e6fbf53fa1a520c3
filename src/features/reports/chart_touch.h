#pragma once

#include <QObject>
#include <QPointF>

#include <functional>

class QWidget;

namespace tovera {

// The pointer of a chart: moving over it or releasing a tap on it calls
// `onPoint` with the position in the chart (a release then `onTap`, when
// given); leaving it, or pressing anywhere outside it, calls `onClear`.
class ChartTouch : public QObject {
    Q_OBJECT
public:
    ChartTouch(QWidget* chart, std::function<void(QPointF)> onPoint, std::function<void()> onClear);

    void setOnTap(std::function<void(QPointF)> onTap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chart_;
    std::function<void(QPointF)> onPoint_;
    std::function<void(QPointF)> onTap_;
    std::function<void()> onClear_;
};

}  // namespace tovera
