// The attempt loop of the Full Sync coordinator: one attempt's steps, the
// checkpoint tries and the fresh attempts the service asks for.
#include "main_runtime/sync/full_sync_coordinator.h"

#include <cstdint>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"

namespace tovera {
namespace {

bool asksNewAttempt(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const FullSyncNewAttemptRequired&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What the Main has applied and acknowledged, and its sequence boundary.
struct LocalBaseline {
    std::optional<ProtocolInt64> lastSequence;
    ProtocolInt64 applied;
    ProtocolInt64 acknowledged;
};

// Reads all three values in the caller's one transaction, so they describe the same moment.
LocalBaseline baselineOf(const StorageTransaction& transaction) {
    auto row = transaction.connection().prepare(
        "SELECT applied_revision,acknowledged_revision FROM local_sync_state WHERE id=1");
    if (!row.step()) throw StateError("Sync state row required");
    return {transaction.lastSequence(), ProtocolInt64::parse(row.text(0)), ProtocolInt64::parse(row.text(1))};
}

}  // namespace

// Repeats attempts until one ends without asking for a new one. The first attempt is not counted
// as fresh: with a limit of 2, fresh runs 0, 1, 2 and three attempts are made at most.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::attemptLoop(std::string runId) {
    for (int fresh = 0;; ++fresh) {
        FullSyncProgress progress = co_await attempt(runId);
        if (!asksNewAttempt(progress.error)) {
            if (progress.state != "FAILED") co_return progress;
            // A FAILED run may come from this coordinator's own failure report whose retry never
            // went out; that one is carried on, others go to the caller.
            const FullSyncEntry entry = co_await requireEntry(runId);
            const bool automatic = co_await failedAutomatically(entry);
            if (!automatic) co_return progress;
        }
        if (fresh == kFreshAttemptLimit) co_return progress;

        std::exception_ptr failure;
        // A coroutine cannot await inside a catch block, so the failure is kept and blocked is
        // awaited after it.
        try {
            co_await freshAttempt(runId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) co_return co_await blocked(runId, failure);
    }
}

// Turns a failure of the steps into BLOCKED progress that carries it, so attemptLoop can test the
// error. A locally ended run returns at once, without a call to the service.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::attempt(std::string runId) {
    const FullSyncEntry entry = co_await requireEntry(runId);
    if (entry.stage == "CONSUMED" || entry.stage == "SUPERSEDED") co_return FullSyncProgress{entry.stage, nullptr};
    std::exception_ptr failure;
    try {
        co_return co_await attemptSteps(entry);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return co_await blocked(runId, failure);
}

QCoro::Task<FullSyncProgress> FullSyncCoordinator::attemptSteps(FullSyncEntry entry) {
    const std::string runId = entry.context.runId();
    FullSyncRun run = co_await transport_.get(entry.context);
    co_await store_.observe(run);
    // Read again because observe takes in the service's answer, and the stage returned below must
    // reflect it.
    entry = co_await requireEntry(runId);

    const std::string& state = run.state();
    if (state == "FAILED" || state == "SUPERSEDED") co_return FullSyncProgress{state, nullptr};
    // The entry's stage tells a proven success from one without the Main's own completion.
    if (state == "SUCCEEDED" || state == "CONSUMED") co_return FullSyncProgress{entry.stage, nullptr};
    if (state == "REQUESTED") {
        const FullSyncPause pause = co_await store_.freezePause(runId, run.retryCount());
        co_await store_.stage(runId, "PAUSE_PENDING");
        run = co_await transport_.pause(entry.context, pause);
        co_await store_.observe(run);
    }

    co_await store_.stage(runId, "FIRST_DRAIN");
    co_await work_.drain(entry.context);
    co_await store_.stage(runId, "APPLYING");
    const FullSyncTechnicalPermit permit{runId, run.sessionId(), run.retryCount()};
    co_await work_.reconcile(run, permit);
    co_await store_.stage(runId, "SECOND_DRAIN");
    co_await work_.drain(entry.context);
    auto readFresh = [](StorageTransaction& transaction) { return transaction.freshAfterEarlierSession(); };
    const bool freshRestart = co_await storage_.read(std::move(readFresh));
    // Skipped after a fresh restart only at this point: checkpointTries calls incoming in its
    // tries, after afterCheckpoint.
    if (!freshRestart) co_await work_.incoming(run);
    co_return co_await checkpointTries(runId, run);
}

// Each try obtains a checkpoint, lets the incoming work run and then compares the checkpoint with
// the local baseline. A mismatch discards the checkpoint and uses up one try.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::checkpointTries(std::string runId, FullSyncRun run) {
    bool lacksMainWork = false;
    for (int tries = 0; tries < kCheckpointTries; ++tries) {
        co_await store_.stage(runId, "CHECKPOINT");
        const FullSyncEntry entry = co_await requireEntry(runId);
        const InstalledCheckpoint checkpoint = co_await checkpoints_.obtain(entry);
        const bool early = co_await work_.afterCheckpoint(run, checkpoint);
        // Reset per try, so the failure thrown at the end tells of the last try alone.
        lacksMainWork = false;
        if (early) {
            co_await store_.invalidateCheckpoint(runId, entry.attempt);
            co_await work_.incoming(run);
            continue;
        }
        co_await work_.incoming(run);
        const CheckpointMatch match = co_await matchingCompletion(entry, run, checkpoint);
        if (match.completion) co_return co_await complete(entry, *match.completion);
        lacksMainWork = match.lacksMainWork;
        // Never kept: the next try, or the next resume, asks the service for a fresh one.
        co_await store_.invalidateCheckpoint(runId, entry.attempt);
    }
    throw CheckpointFreshnessChanged(lacksMainWork);
}

QCoro::Task<FullSyncCoordinator::CheckpointMatch> FullSyncCoordinator::matchingCompletion(
    FullSyncEntry entry, FullSyncRun run, InstalledCheckpoint checkpoint) {
    auto readBaseline = [](StorageTransaction& transaction) { return baselineOf(transaction); };
    const LocalBaseline local = co_await storage_.read(std::move(readBaseline));
    if (!local.lastSequence) throw MissingEstablishedBoundary();
    const CheckpointManifest& manifest = checkpoint.manifest;
    // With 120 applied and a manifest at 118, this is no error: the empty match makes the caller
    // try a fresh checkpoint.
    if (local.applied != manifest.branchRevision()) co_return CheckpointMatch{};
    // Equal revisions are not enough: an applied cursor that is not acknowledged stops the attempt
    // instead of using up a try.
    if (local.acknowledged != local.applied) throw StateError("Applied cursor is not acknowledged");
    // A completion saved earlier is reused as it was, so a resumed attempt repeats the same proof.
    if (entry.completion) co_return CheckpointMatch{*entry.completion};
    // A checkpoint taken before the service incorporated the Main's last envelopes proves nothing of them.
    if (manifest.serverSequence() != *local.lastSequence ||
        manifest.incorporatedThroughSequence() != *local.lastSequence) {
        co_return CheckpointMatch{std::nullopt, true};
    }
    co_return CheckpointMatch{FullSyncCompletion(manifest.checkpointId(), manifest.hash(), run.retryCount(),
                                                 *local.lastSequence, local.applied)};
}

QCoro::Task<FullSyncProgress> FullSyncCoordinator::complete(FullSyncEntry entry, FullSyncCompletion completion) {
    const std::string runId = entry.context.runId();
    // Saved before it is sent, so an interrupted attempt finds it in its entry and sends the same
    // one.
    co_await store_.saveCompletion(runId, completion);
    co_await store_.stage(runId, "COMPLETING");
    std::optional<FullSyncRun> answer;
    try {
        answer = co_await transport_.complete(entry.context, completion);
    } catch (const ProblemFailure& failure) {
        // Only a stale checkpoint becomes a request for a new attempt; other problems go up
        // unchanged and end as BLOCKED.
        if (!failure.problem().staleCheckpoint()) throw;
        throw FullSyncNewAttemptRequired(failure.problem().detail());
    }
    co_await store_.observe(*answer);
    const FullSyncEntry completed = co_await requireEntry(runId);
    co_return FullSyncProgress{completed.stage, nullptr};
}

// Ends the current attempt at the service with a failure report, unless it is FAILED already, then
// asks for a retry. Both request ids are looked up by attempt first, so a repeat after an
// interruption reuses them.
QCoro::Task<void> FullSyncCoordinator::freshAttempt(std::string runId) {
    const FullSyncEntry entry = co_await requireEntry(runId);
    const int attempt = entry.attempt;
    // The next attempt must itself be a valid attempt number.
    syncAttempt(Json(static_cast<std::int64_t>(attempt) + 1));
    if (entry.run && entry.run->state() == "FAILED") {
        const bool automatic = co_await failedAutomatically(entry);
        if (!automatic) throw StateError("Only automatic failures retry automatically");
    } else {
        const auto reported = co_await store_.attemptRequest(runId, attempt, "FAILURE");
        const std::string failureId = reported ? *reported : newId_();
        co_await fail(runId, failureId);
    }

    const auto retained = co_await store_.attemptRequest(runId, attempt, "RETRY");
    const std::string requestId = retained ? *retained : newId_();
    // Names the attempt that failed, not the next one.
    const Json body{{"request_id", requestId}, {"retry_count", attempt}};
    // Retained before sending; an action already applied is not sent again.
    co_await store_.retainAction(runId, requestId, "RETRY", attempt, body);
    const bool answered = co_await store_.actionApplied(requestId);
    if (answered) co_return;
    const FullSyncRun answer = co_await transport_.retry(entry.context, requestId, attempt);
    co_await store_.saveActionResponse(requestId, answer);
    co_await store_.observe(answer);
}

// Recognises this coordinator's own report by the code in the stored request; without a FAILURE
// request for the attempt the answer is no.
QCoro::Task<bool> FullSyncCoordinator::failedAutomatically(FullSyncEntry entry) {
    const auto requestId = co_await store_.attemptRequest(entry.context.runId(), entry.attempt, "FAILURE");
    if (!requestId) co_return false;
    const auto action = co_await store_.action(*requestId);
    co_return action && memberIs(parseJsonText(action->rawRequest), "code", kNewAttemptCode);
}

// Also passed through on the way to a fresh attempt, so the stored stage reads BLOCKED until a
// later step sets another.
QCoro::Task<FullSyncProgress> FullSyncCoordinator::blocked(std::string runId, std::exception_ptr failure) {
    co_await store_.stage(runId, "BLOCKED");
    co_return FullSyncProgress{"BLOCKED", failure};
}

}  // namespace tovera
