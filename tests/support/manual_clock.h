#pragma once

#include <chrono>

#include "platform/clock.h"

namespace tovera::test {

// A clock that stands still until a test moves it, in microseconds.
class ManualClock final : public Clock {
public:
    // 2025-03-05T12:00:00Z unless told otherwise.
    explicit ManualClock(UtcDateTime start = UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} +
                                                         std::chrono::hours{12}})
        : now_(start) {}

    UtcDateTime now() const override { return now_; }
    void set(UtcDateTime time) { now_ = time; }
    void advance(std::chrono::microseconds span) { now_ += span; }

private:
    UtcDateTime now_;
};

}  // namespace tovera::test
