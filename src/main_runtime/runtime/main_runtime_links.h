#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

#include "protocol/core/problem_details.h"
#include "protocol/full_sync/full_sync_context.h"

namespace tovera {

struct MainRuntimeSnapshot;

// The only ways background services reach back into their runtime. The
// runtime fills them; `isClosed` and `isStarted` are safe on any thread.
struct MainRuntimeLinks {
    std::function<bool()> isClosed;
    std::function<bool()> isStarted;
    std::function<QCoro::Task<MainRuntimeSnapshot>()> snapshot;
    // Publishes a fresh snapshot unless the runtime is closed.
    std::function<QCoro::Task<void>()> publish;
    // The problem becomes the error of the next published snapshot.
    std::function<void(ProblemDetails)> surface;
    // A routine pass followed by the automatic day jobs.
    std::function<QCoro::Task<void>()> pass;
    // A queued Full Sync; its failure, or none.
    std::function<QCoro::Task<std::exception_ptr>(FullSyncReason)> synchronize;
};

}  // namespace tovera
