/*
 * Answers two questions from the snapshot's own fields alone: a missing server offset counts as
 * not off, a missing clean sync as waiting.
 */
#include "main_runtime/runtime/main_runtime_snapshot.h"

#include "transport/main_server_clock.h"

namespace tovera {

bool MainRuntimeSnapshot::clockOff() const noexcept {
    return serverOffset && (*serverOffset > MainServerClock::kOffLimit || *serverOffset < -MainServerClock::kOffLimit);
}

bool MainRuntimeSnapshot::waitsForSync() const noexcept {
    return !bootstrapReady || !lastCleanSync || pendingUploads != 0 || !requiredWork.empty();
}

}  // namespace tovera
