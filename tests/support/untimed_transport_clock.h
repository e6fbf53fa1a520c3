#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "transport/cloud_transport.h"
#include "transport/transport_clock.h"

namespace tovera::test {

// The computer's time with time-outs that never fire, for clients of a test's
// fake: the fake answers once its event loop runs, however loaded the machine
// is, so an exchange never fails for the time it took. One the fake never
// answers waits until the test runner's time-out ends the test.
class UntimedTransportClock final : public TransportClock {
public:
    WallTime now() const override { return system_.now(); }
    std::unique_ptr<ScheduledTimeOut> schedule(std::chrono::milliseconds, std::function<void()>) override {
        return std::make_unique<ScheduledTimeOut>();
    }

private:
    SystemTransportClock system_;
};

// A cloud client's settings over a clock of its own as above, trusting `tls`.
inline CloudTransport::Settings untimedCloudSettings(QSslConfiguration tls) {
    return CloudTransport::Settings{std::make_shared<UntimedTransportClock>(), std::move(tls)};
}

}  // namespace tovera::test
