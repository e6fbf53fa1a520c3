/*
 * Supplies the real clock: system time cut to microseconds, and time-outs run by Qt timers that
 * the returned handle owns.
 */
#include "transport/transport_clock.h"

#include <QTimer>

namespace tovera {
namespace {

class QtTimeOut final : public ScheduledTimeOut {
public:
    QtTimeOut(std::chrono::milliseconds delay, std::function<void()> expire) {
        timer_.setSingleShot(true);
        // A wait of ten seconds is ten seconds, not the coarse timer's 5 % either side.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [expire = std::move(expire)] { expire(); });
        // Expiry is delivered by the creating thread's event loop, so that thread must run one.
        timer_.start(delay);
    }

private:
    // Held by value, so destroying the time-out stops the timer and a dropped handle never
    // expires.
    QTimer timer_;
};

}  // namespace

WallTime SystemTransportClock::now() const {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::unique_ptr<ScheduledTimeOut> SystemTransportClock::schedule(std::chrono::milliseconds delay,
                                                                 std::function<void()> expire) {
    return std::make_unique<QtTimeOut>(delay, std::move(expire));
}

}  // namespace tovera
