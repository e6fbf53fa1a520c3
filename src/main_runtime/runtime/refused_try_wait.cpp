/*
 * Stamps a try as refused before it starts, so one that throws keeps later tries waiting for the
 * full time.
 */
#include "main_runtime/runtime/refused_try_wait.h"

#include "platform/clock.h"

namespace tovera {

bool RefusedTryWait::waiting() const { return lastRefused_ && clock_.now() - *lastRefused_ < kWait; }

QCoro::Task<void> RefusedTryWait::run(Attempt attempt) {
    lastRefused_ = clock_.now();
    QCoro::Task<bool> trying = attempt();
    if (co_await std::move(trying)) lastRefused_.reset();
}

}  // namespace tovera
