/*
 * Checks the answer that ends a Full Sync against its run: the session id and end state first,
 * then the sync result, which the run judges itself.
 */
#include "protocol/full_sync/main_session_transition.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/full_sync/full_sync_run.h"

namespace tovera {

MainSessionTransitionResult::MainSessionTransitionResult(std::string rawText, const Json& answer,
                                                         const FullSyncRun& run)
    : rawText_(std::move(rawText)),
      sessionId_(uuidField(answer, "session_id")),
      logout_(run.reason() == FullSyncReason::logout) {
    // A logout run settles on "state" RELEASED, a run with any other reason on "bootstrap_state"
    // READY.
    const bool settled = logout_ ? memberIs(answer, "state", "RELEASED")
                                 : memberIs(answer, "bootstrap_state", "READY");
    if (sessionId_ != run.sessionId() || !settled) {
        throw FormatException("Invalid Main transition response");
    }
    run.requireResult(objectField(answer, "sync_result"));
}

}  // namespace tovera
