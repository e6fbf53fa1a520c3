#pragma once

#include <exception>
#include <optional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/full_sync/full_sync_run.h"

// Plain holders of the Full Sync engine's bookkeeping; they check nothing themselves.
namespace tovera {

// One run attempt as the Full Sync store rebuilds it.
struct FullSyncEntry {
    FullSyncContext context;
    int attempt = 0;
    std::string stage;
    std::optional<FullSyncRun> run;
    std::optional<FullSyncPause> pause;
    std::optional<FullSyncCompletion> completion;
};

// What one Full Sync step reports: a run state or a stage such as BLOCKED.
struct FullSyncProgress {
    std::string state;
    std::exception_ptr error;  // the failure that stopped the step, if any
};

// A request the Full Sync store sent or is about to send for a run.
struct StoredFullSyncAction {
    std::string runId;
    std::string kind;        // RETRY, FAILURE, REFRESH or CONSUME
    std::string rawRequest;  // the body's insertion-order JSON text
    int attempt = 0;
    std::optional<std::string> rawResponse;
};

// Leave for an owner to write during a run of this Main session.
struct FullSyncTechnicalPermit {
    std::string fullSyncRunId;
    std::string sessionId;
    int fullSyncRetryCount = 0;
};

// The run must start a new attempt before it can go on.
class FullSyncNewAttemptRequired : public ToveraFailure {
public:
    explicit FullSyncNewAttemptRequired(std::string reason)
        : ToveraFailure("FullSyncNewAttemptRequired: " + reason), reason_(std::move(reason)) {}
    const char* typeName() const noexcept override { return "FullSyncNewAttemptRequired"; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

}  // namespace tovera
