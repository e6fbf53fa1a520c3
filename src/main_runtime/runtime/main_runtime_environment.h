#pragma once

#include <memory>

#include "main_runtime/write/main_clock.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/core/new_id.h"

namespace tovera {

// The time, timers and identifiers a Main runtime and its services use: the
// system's in the program, a test's own otherwise.
struct MainRuntimeEnvironment {
    std::shared_ptr<const MainClock> clock;
    std::shared_ptr<const Clock> utcClock;
    std::shared_ptr<Scheduler> scheduler;
    IdMaker newId;

    static MainRuntimeEnvironment system();
};

}  // namespace tovera
