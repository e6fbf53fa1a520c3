#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "transport/transport_clock.h"

namespace tovera::test {

// The computer's time with time-outs that never fire, for clients of a fake
// served on the same event loop: the fake answers once the loop runs, however
// loaded the machine is, so an exchange never fails for the time it took. One
// the fake never answers waits until the test runner's time-out ends the test.
class UntimedTransportClock final : public TransportClock {
public:
    WallTime now() const override { return system_.now(); }
    std::unique_ptr<ScheduledTimeOut> schedule(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_unique<ScheduledTimeOut>();
    }

private:
    SystemTransportClock system_;
};

}  // namespace tovera::test
