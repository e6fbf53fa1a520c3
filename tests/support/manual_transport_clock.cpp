/*
 * Fires transport time-outs as a test moves time, from a map sorted by due time and then by order
 * of setting. Each handle erases its own key when destroyed, so it must not outlive the clock it
 * refers to.
 */
#include "support/manual_transport_clock.h"

namespace tovera::test {

class ManualTransportClock::TimeOut final : public ScheduledTimeOut {
public:
    TimeOut(ManualTransportClock& clock, std::pair<WallTime, long> key) : clock_(clock), key_(key) {}
    ~TimeOut() override { clock_.pending_.erase(key_); }

private:
    ManualTransportClock& clock_;
    std::pair<WallTime, long> key_;
};

ManualTransportClock::ManualTransportClock(WallTime start) : now_(start) {}

std::unique_ptr<ScheduledTimeOut> ManualTransportClock::schedule(std::chrono::milliseconds delay,
                                                                 std::function<void()> expire) {
    const std::pair<WallTime, long> key{now_ + delay, next_++};
    pending_.emplace(key, std::move(expire));
    return std::make_unique<TimeOut>(*this, key);
}

void ManualTransportClock::advance(std::chrono::microseconds by) {
    const WallTime until = now_ + by;
    while (!pending_.empty() && pending_.begin()->first.first <= until) {
        const auto due = pending_.begin();
        now_ = due->first.first;
        // Taken out of the map before the call, so expire() may drop its own handle or schedule
        // another time-out; one due by `until` fires in this same advance.
        const std::function<void()> expire = std::move(due->second);
        pending_.erase(due);
        expire();
    }
    now_ = until;
}

}  // namespace tovera::test
