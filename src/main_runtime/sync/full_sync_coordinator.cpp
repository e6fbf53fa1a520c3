/*
 * Drives a Full Sync run from its request through resume to its consumption or to a successor run.
 * start, resume and refresh lead into one attempt loop, which serves a single run at a time;
 * callers for the same run join it. fail, refresh and the two consume methods first retain their
 * action in the store under a request id, so a repeat is recognised and an answered action is not
 * sent again.
 */
#include "main_runtime/sync/full_sync_coordinator.h"

#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"

namespace tovera {
namespace {

bool isHeldStage(const std::string& stage) { return stage == "SUCCEEDED" || stage == "CONSUMED"; }

// Read back from the stored answer: the run of the retained action's first answer.
FullSyncRun storedAnswer(const StoredFullSyncAction& action) { return FullSyncRun::decode(*action.rawResponse); }

// Clears the in-flight resume however the resume steps end.
class ResumeSlot {
public:
    explicit ResumeSlot(std::optional<std::string>& slot) : slot_(slot) {}
    ~ResumeSlot() { slot_.reset(); }
    ResumeSlot(const ResumeSlot&) = delete;
    ResumeSlot& operator=(const ResumeSlot&) = delete;

private:
    std::optional<std::string>& slot_;
};

}  // namespace

// Awaited calls take named locals: GCC 12 destroys temporaries of a co_await expression twice.
FullSyncCoordinator::FullSyncCoordinator(MainStorage& storage, FullSyncTransport& transport, FullSyncWork& work,
                                         FullSyncCheckpointWork& checkpoints, Succeeded onSucceeded, IdMaker newId)
    : storage_(storage), store_(storage), transport_(transport), work_(work), checkpoints_(checkpoints),
      onSucceeded_(std::move(onSucceeded)), newId_(std::move(newId)) {}

// Stores the run, sends the request and goes on into resume. A request that fails leaves the run
// at REQUEST_UNKNOWN, and the failure is returned in the progress instead of thrown.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::start(FullSyncContext context) {
    const std::string runId = context.runId();
    co_await store_.begin(context);
    const FullSyncEntry entry = co_await requireEntry(runId);
    // Ended runs are answered from the store; the request is not sent again.
    if (entry.stage == "SUCCEEDED" || entry.stage == "CONSUMED" || entry.stage == "SUPERSEDED") {
        co_return FullSyncProgress{entry.stage, nullptr};
    }
    // Frozen before the request leaves, so the service's pause can never precede it.
    co_await store_.freezePause(runId, entry.attempt);

    std::exception_ptr failure;
    try {
        const FullSyncRun run = co_await transport_.request(context);
        co_await store_.observe(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<ProblemDetails> refused;
        try {
            std::rethrow_exception(failure);
        } catch (const ProblemFailure& problem) {
            // Only an answer with an error status is recorded as a refusal; other failures leave
            // refused empty.
            if (problem.problem().status() >= 400) refused = problem.problem();
        } catch (...) {
        }
        if (refused) co_await store_.recordRequestFailure(context, *refused);
        co_await store_.stage(runId, "REQUEST_UNKNOWN");
        co_return FullSyncProgress{"REQUEST_UNKNOWN", failure};
    }
    co_return co_await resume(runId);
}

// Joins callers for the same run onto one set of steps; another run's id is refused while the slot
// is taken.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::resume(std::string runId) {
    if (resumingRunId_ && *resumingRunId_ != runId) throw BranchBusinessBlocked(BusinessBlocker::fullSync);
    resumingRunId_ = runId;
    const JoinedRun<FullSyncProgress>::Start steps = [this, runId] { return resumeSteps(runId); };
    co_return co_await resuming_.join(steps);
}

QCoro::Task<FullSyncProgress> FullSyncCoordinator::resumeSteps(std::string runId) {
    // Lives until the coroutine ends, callback included, so a different run is refused while
    // onSucceeded_ is awaited.
    const ResumeSlot slot(resumingRunId_);
    FullSyncProgress progress = co_await attemptLoop(runId);
    // An already consumed run gets here too, so onSucceeded_ can be called again on a later
    // resume.
    if (!progress.error && isHeldStage(progress.state)) {
        const FullSyncEntry entry = co_await requireEntry(runId);
        co_await onSucceeded_(entry.context);
    }
    co_return progress;
}

QCoro::Task<FullSyncProgress> FullSyncCoordinator::fail(std::string runId, std::string requestId) {
    const FullSyncEntry entry = co_await requireEntry(runId);
    const auto existing = co_await store_.action(requestId);
    // One request id stands for one intent: seen with another run or kind, it is a conflict.
    if (existing && (existing->runId != runId || existing->kind != "FAILURE")) throw RequestIntentConflict();
    // A repeat keeps its first attempt number: an id first used at attempt 2 still reports 2 after
    // the run moved to 3.
    const int attempt = existing ? existing->attempt : entry.attempt;
    const Json body = failureReport(requestId, attempt);
    co_await store_.retainAction(runId, requestId, "FAILURE", attempt, body);
    // An answered report is settled from the store, without a second call.
    if (existing && existing->rawResponse) co_return FullSyncProgress{storedAnswer(*existing).state(), nullptr};

    const FullSyncRun answer = co_await transport_.fail(entry.context, requestId, attempt);
    co_await store_.saveActionResponse(requestId, answer);
    co_await store_.observe(answer);
    co_return FullSyncProgress{answer.state(), nullptr};
}

// failedAutomatically looks for this code in the stored request, so a change to the member must be
// made in both places.
Json FullSyncCoordinator::failureReport(const std::string& requestId, int attempt) {
    return Json{{"request_id", requestId},
                {"retry_count", attempt},
                {"code", kNewAttemptCode},
                {"message", "Owner work generated after the pause must drain under a fresh pause"}};
}

// Consumes a successful run that holds the gate: send runs first, then the run is read again from
// the service, and apply is handed on as the step of confirmConsumed.
QCoro::Task<void> FullSyncCoordinator::consume(std::string runId, std::string consumerId, ConsumerApply apply,
                                               ConsumerSend send, std::optional<std::string> actionRequestId) {
    requireUuidId(consumerId);
    const std::string actionId = actionRequestId.value_or(consumerId);
    const FullSyncEntry entry = co_await requireEntry(runId);
    if (!entry.run || !holdsGateWhenSucceeded(entry.run->reason()) || !isHeldStage(entry.run->state())) {
        throw StateError("Held successful proof is required");
    }
    const bool answered = co_await beginConsumption(entry, actionId, consumerId);
    if (answered) co_return;

    const Json answer = co_await send(*entry.run, consumerId);
    const FullSyncRun consumed = co_await transport_.get(entry.context);
    const FullSyncTransition::Step step = [apply, answer](const FullSyncTransition& transition) {
        apply(transition, answer);
    };
    co_await store_.confirmConsumed(consumed, actionId, answer, step);
}

// Like consume, but for bootstrap and logout runs, with the consumer's id also naming the action.
// The session result itself goes to the store, so the run is not fetched again.
QCoro::Task<void> FullSyncCoordinator::consumeMainSession(std::string runId, std::string consumerId,
                                                          ConsumerApply apply, SessionSend send) {
    requireUuidId(consumerId);
    const FullSyncEntry entry = co_await requireEntry(runId);
    const bool sessionReason = entry.run && (entry.run->reason() == FullSyncReason::bootstrap ||
                                             entry.run->reason() == FullSyncReason::logout);
    if (!sessionReason || !isHeldStage(entry.run->state())) {
        throw StateError("Successful Main session proof is required");
    }
    const bool answered = co_await beginConsumption(entry, consumerId, consumerId);
    if (answered) co_return;

    const MainSessionTransitionResult result = co_await send(*entry.run, consumerId);
    const Json raw = parseJsonText(result.rawText());
    const FullSyncTransition::Step step = [apply, raw](const FullSyncTransition& transition) {
        apply(transition, raw);
    };
    co_await store_.confirmMainSessionConsumed(runId, consumerId, result, step);
}

// Answers true when the action was applied before, and the caller then sends nothing. Otherwise
// the stored completion is asserted before the stage moves to CONSUMING, so a run that fails the
// assertion keeps its stage.
QCoro::Task<bool> FullSyncCoordinator::beginConsumption(FullSyncEntry entry, std::string actionId,
                                                        std::string consumerId) {
    const std::string& runId = entry.context.runId();
    const Json body{{"sync_run_id", runId}, {"request_id", consumerId}};
    co_await store_.retainAction(runId, actionId, "CONSUME", entry.attempt, body);
    const bool answered = co_await store_.actionApplied(actionId);
    if (answered) co_return true;
    co_await store_.assertCompletion(runId);
    co_await store_.stage(runId, "CONSUMING");
    co_return false;
}

// Replaces a held run by a successor and resumes that one. A repeated request id replays the
// stored answer, yet adoption and resume still run, which carries on a refresh interrupted in
// between.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::refresh(std::string heldRunId, std::string requestId,
                                                           std::string successorId) {
    const FullSyncEntry entry = co_await requireEntry(heldRunId);
    const auto existing = co_await store_.action(requestId);
    if (existing && (existing->runId != heldRunId || existing->kind != "REFRESH")) throw RequestIntentConflict();
    const int attempt = existing ? existing->attempt : entry.attempt;
    const Json body{{"run_id", successorId}, {"request_id", requestId}, {"retry_count", attempt}};
    co_await store_.retainAction(heldRunId, requestId, "REFRESH", attempt, body);

    std::optional<FullSyncRun> successor;
    if (existing && existing->rawResponse) {
        successor = storedAnswer(*existing);
    } else {
        successor = co_await transport_.refresh(entry.context, requestId, attempt, successorId);
    }
    co_await store_.adoptSuccessor(requestId, heldRunId, *successor);
    co_return co_await resume(successor->id());
}

// Gives the entry as stored at this moment; callers ask again after steps that change the stage.
QCoro::Task<FullSyncEntry> FullSyncCoordinator::requireEntry(std::string runId) {
    auto entry = co_await store_.entry(runId);
    if (!entry) throw StateError("Unknown Full Sync run");
    co_return std::move(*entry);
}

}  // namespace tovera
