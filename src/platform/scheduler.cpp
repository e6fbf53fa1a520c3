#include "platform/scheduler.h"

#include <QMetaObject>
#include <QTimer>

namespace tovera {
namespace {

class QtTimer final : public ScheduledTimer {
public:
    QtTimer(std::chrono::microseconds interval, bool repeat, Scheduler::Callback fire) {
        // QTimer counts milliseconds; a timer never fires before its time.
        timer_.setInterval(std::chrono::ceil<std::chrono::milliseconds>(interval));
        timer_.setSingleShot(!repeat);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<ScheduledTimer> QtScheduler::once(std::chrono::microseconds delay, Callback fire) {
    return std::make_unique<QtTimer>(delay, false, std::move(fire));
}

std::unique_ptr<ScheduledTimer> QtScheduler::every(std::chrono::microseconds period, Callback fire) {
    return std::make_unique<QtTimer>(period, true, std::move(fire));
}

void QtScheduler::post(QObject* context, Callback task) {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

}  // namespace tovera
