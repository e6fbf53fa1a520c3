#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "main_runtime/runtime/main_automatic_sync.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "protocol/core/problem_details.h"
#include "protocol/full_sync/full_sync_context.h"

namespace tovera {

// The only ways background services reach back into their runtime. The
// runtime fills them; `isClosed` and `isStarted` are safe on any thread.
struct MainRuntimeLinks {
    std::function<bool()> isClosed;
    std::function<bool()> isStarted;
    std::function<QCoro::Task<MainRuntimeSnapshot>()> snapshot;
    // The snapshot published last, or read at attach before any was.
    std::function<MainRuntimeSnapshot()> published;
    // Publishes a fresh snapshot unless the runtime is closed.
    std::function<QCoro::Task<void>()> publish;
    // The problem becomes the error of the next published snapshot.
    std::function<void(ProblemDetails)> surface;
    // A routine pass followed by the automatic day jobs.
    std::function<QCoro::Task<void>()> pass;
    // A queued Full Sync and how it ended.
    std::function<QCoro::Task<FullSyncOutcome>(FullSyncReason)> synchronize;
};

}  // namespace tovera
