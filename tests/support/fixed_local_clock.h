#pragma once

#include "protocol/core/business_days.h"

namespace tovera::test {

// A local clock that stands still at one moment.
class FixedLocalClock final : public LocalClock {
public:
    explicit FixedLocalClock(LocalDateTime at) : at_(at) {}
    LocalDateTime now() const override { return at_; }

private:
    LocalDateTime at_;
};

}  // namespace tovera::test
