#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tovera {

using WallTime = std::chrono::sys_time<std::chrono::microseconds>;

// A time-out that has been set; dropping it cancels it.
class ScheduledTimeOut {
public:
    virtual ~ScheduledTimeOut() = default;
};

// The wall clock and the time-outs of the cloud transport, so that tests drive
// both without waiting.
class TransportClock {
public:
    virtual ~TransportClock() = default;
    virtual WallTime now() const = 0;
    // Calls `expire` once, on the event loop, after `delay`, unless the handle
    // is dropped first.
    virtual std::unique_ptr<ScheduledTimeOut> schedule(std::chrono::milliseconds delay,
                                                       std::function<void()> expire) = 0;
};

// The computer's clock and Qt timers.
class SystemTransportClock final : public TransportClock {
public:
    WallTime now() const override;
    std::unique_ptr<ScheduledTimeOut> schedule(std::chrono::milliseconds delay,
                                               std::function<void()> expire) override;
};

}  // namespace tovera
