#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/runtime/refused_try_wait.h"
#include "protocol/full_sync/full_sync_context.h"

namespace tovera {

class Clock;

// How a queued Full Sync ended: its failure, or none when it succeeded. A
// record, because a task cannot carry a bare exception_ptr as its value.
struct FullSyncOutcome {
    std::exception_ptr failure;
};

// True while something else has the Main: its bootstrap is not ready, it is
// released, a count is active, or the COUNT or FULL_SYNC gate is held.
bool heldByAnotherActivity(const MainRuntimeSnapshot& snapshot);

// The two Full Syncs the Main starts by itself: the new day's, and the one
// that applies required work blocking the branch. Each waits after a refused
// try. Reaches the runtime only through its links; lives as long as the runtime.
class MainAutomaticSync {
public:
    using Check = std::function<QCoro::Task<bool>()>;

    struct Links {
        std::function<bool()> isClosed;
        std::function<QCoro::Task<MainRuntimeSnapshot>()> snapshot;
        std::function<QCoro::Task<FullSyncOutcome>(FullSyncReason)> synchronize;
    };

    // An absent check answers false.
    struct Checks {
        Check newDayDue;
        // True while a shift must be closed before the day turns.
        Check shiftToCloseFirst;
        // True while required work blocks the branch.
        Check blockingWork;
    };

    MainAutomaticSync(Links links, Checks checks, const Clock& clock);

    // One at a time: asked while it runs, the running job looks once more
    // when its try ends, since what it checked (a shift count) may have changed.
    QCoro::Task<void> newDay();
    // Yields to a due new day, which goes first.
    QCoro::Task<void> applyExpiry();

private:
    QCoro::Task<void> newDayOnce();
    QCoro::Task<bool> synchronized(FullSyncReason reason);

    Links links_;
    Checks checks_;
    RefusedTryWait newDayWait_;
    RefusedTryWait expiryWait_;
    bool newDayRunning_ = false;
    bool newDayAgain_ = false;
};

}  // namespace tovera
