#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

#include "main_runtime/sync/full_sync_ports.h"
#include "main_runtime/sync/joined_run.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/full_sync_transition.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/full_sync/main_session_transition.h"

namespace tovera {

class MainStorage;

// Four checkpoints in a row were early or did not match what the Main holds,
// so the run stays held; `lacksMainWork` when the last one did not yet hold
// the Main's own last committed work.
class CheckpointFreshnessChanged : public StateError {
public:
    explicit CheckpointFreshnessChanged(bool lacksMainWork)
        : StateError("Checkpoint freshness changed repeatedly; gate remains held"), lacksMainWork_(lacksMainWork) {}
    const char* typeName() const noexcept override { return "CheckpointFreshnessChanged"; }
    bool lacksMainWork() const noexcept { return lacksMainWork_; }

private:
    bool lacksMainWork_;
};

// Drives one Full Sync run from its request to the service's verdict. Every
// step is written to the store before and after it runs, so an interrupted
// run resumes from its record with the same identities. Any failure inside an
// attempt leaves the run BLOCKED with the FULL_SYNC gate held.
class FullSyncCoordinator {
public:
    // Runs after a resume ends SUCCEEDED or CONSUMED, with the run's context.
    using Succeeded = std::function<QCoro::Task<void>(FullSyncContext)>;
    // A held proof's consumer call, given the run and the consumer id.
    using ConsumerSend = std::function<QCoro::Task<Json>(FullSyncRun, std::string)>;
    using SessionSend = std::function<QCoro::Task<MainSessionTransitionResult>(FullSyncRun, std::string)>;
    // Writes the consumer's answer through the live transition, inside the confirming transaction.
    using ConsumerApply = std::function<void(const FullSyncTransition&, const Json&)>;

    static constexpr int kFreshAttemptLimit = 3;
    static constexpr const char* kNewAttemptCode = "NEW_ATTEMPT_REQUIRED";
    static constexpr int kCheckpointTries = 4;

    FullSyncCoordinator(MainStorage& storage, FullSyncTransport& transport, FullSyncWork& work,
                        FullSyncCheckpointWork& checkpoints, Succeeded onSucceeded, IdMaker newId = tovera::newId);

    // Begins the run (or continues an unfinished one) and runs it.
    QCoro::Task<FullSyncProgress> start(FullSyncContext context);
    // Runs the recorded run; callers of the same run share one execution,
    // another run while one is in flight is BranchBusinessBlocked.
    QCoro::Task<FullSyncProgress> resume(std::string runId);
    // Reports the current attempt failed, once per request id.
    QCoro::Task<FullSyncProgress> fail(std::string runId, std::string requestId);

    // Spends a held Count or day proof; `actionRequestId` defaults to the consumer id.
    QCoro::Task<void> consume(std::string runId, std::string consumerId, ConsumerApply apply, ConsumerSend send,
                              std::optional<std::string> actionRequestId = std::nullopt);
    // Spends a BOOTSTRAP or LOGOUT proof on the Main session's transition.
    QCoro::Task<void> consumeMainSession(std::string runId, std::string consumerId, ConsumerApply apply,
                                         SessionSend send);
    // Replaces a held run by a fresh successor and runs the successor.
    QCoro::Task<FullSyncProgress> refresh(std::string heldRunId, std::string requestId, std::string successorId);

private:
    QCoro::Task<FullSyncProgress> resumeSteps(std::string runId);
    // Retains the CONSUME action and marks the run CONSUMING; true when it was answered before.
    QCoro::Task<bool> beginConsumption(FullSyncEntry entry, std::string actionId, std::string consumerId);
    QCoro::Task<FullSyncProgress> attemptLoop(std::string runId);
    QCoro::Task<FullSyncProgress> attempt(std::string runId);
    // The attempt's steps from reading the run; failures reach the caller.
    QCoro::Task<FullSyncProgress> attemptSteps(FullSyncEntry entry);
    QCoro::Task<FullSyncProgress> checkpointTries(std::string runId, FullSyncRun run);
    // What a checkpoint try found: the completion once the checkpoint matches
    // the applied revision and the Main's committed work; none when it does not.
    struct CheckpointMatch {
        std::optional<FullSyncCompletion> completion;
        bool lacksMainWork = false;
    };
    QCoro::Task<CheckpointMatch> matchingCompletion(FullSyncEntry entry, FullSyncRun run,
                                                    InstalledCheckpoint checkpoint);
    QCoro::Task<FullSyncProgress> complete(FullSyncEntry entry, FullSyncCompletion completion);
    QCoro::Task<void> freshAttempt(std::string runId);
    // Whether the current attempt's only FAILURE report is the Main's own NEW_ATTEMPT_REQUIRED.
    QCoro::Task<bool> failedAutomatically(FullSyncEntry entry);
    QCoro::Task<FullSyncEntry> requireEntry(std::string runId);
    QCoro::Task<FullSyncProgress> blocked(std::string runId, std::exception_ptr failure);
    // The FAILURE report's body, in the order the service hashes it.
    static Json failureReport(const std::string& requestId, int attempt);

    MainStorage& storage_;
    FullSyncStore store_;
    FullSyncTransport& transport_;
    FullSyncWork& work_;
    FullSyncCheckpointWork& checkpoints_;
    Succeeded onSucceeded_;
    IdMaker newId_;
    std::optional<std::string> resumingRunId_;
    JoinedRun<FullSyncProgress> resuming_;
};

}  // namespace tovera
