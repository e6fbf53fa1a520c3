#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "protocol/core/business_days.h"

namespace tovera {

class Clock;

// Holds a job back for a while after a try of it was refused or failed.
class RefusedTryWait {
public:
    // Answers true when the try succeeded.
    using Attempt = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::seconds kWait{300};

    explicit RefusedTryWait(const Clock& clock) : clock_(clock) {}

    // Less than the wait has passed since the last refused try.
    bool waiting() const;
    // The try counts as refused until it answers true.
    QCoro::Task<void> run(Attempt attempt);

private:
    const Clock& clock_;
    std::optional<UtcDateTime> lastRefused_;
};

}  // namespace tovera
