#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

#include "transport/transport_clock.h"

namespace tovera::test {

// The transport's clock and time-outs driven by the test: time moves only by
// advance(), which fires every time-out that falls due, in order.
class ManualTransportClock final : public TransportClock {
public:
    explicit ManualTransportClock(WallTime start = WallTime(std::chrono::hours(24 * 365 * 54)));

    WallTime now() const override { return now_; }
    std::unique_ptr<ScheduledTimeOut> schedule(std::chrono::milliseconds delay,
                                               std::function<void()> expire) override;

    void advance(std::chrono::microseconds by);
    void set(WallTime to) { now_ = to; }
    std::size_t pending() const { return pending_.size(); }

private:
    class TimeOut;
    WallTime now_;
    long next_ = 0;
    // Keyed by due time, then by order of setting.
    std::map<std::pair<WallTime, long>, std::function<void()>> pending_;
};

}  // namespace tovera::test
