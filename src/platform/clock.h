#pragma once

#include "protocol/core/business_days.h"

namespace tovera {

// The current instant in microseconds. Engines that wait on time take one, so
// tests can set the time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcDateTime now() const = 0;
};

// The operating system's time.
const Clock& systemClock();

}  // namespace tovera
