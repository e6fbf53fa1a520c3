/*
 * Reads the system clock, rounded down to whole microseconds, through one object created on first
 * use and shared by callers.
 */
#include "platform/clock.h"

namespace tovera {
namespace {

class SystemClock final : public Clock {
public:
    UtcDateTime now() const override {
        return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    }
};

}  // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace tovera
