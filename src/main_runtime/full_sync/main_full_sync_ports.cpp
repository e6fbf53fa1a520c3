/*
 * Implements the Full Sync ports over the cloud client, the routine upload and feed links, and the
 * checkpoint store. Transport calls forward to the client with the stored login. Uploading and
 * pulling are bounded, and work left over at the bound is raised as a StateError, so a normal
 * return means the outbox was reported empty or the feed caught up. Obtaining a checkpoint picks
 * up from what is already retained or installed for the attempt.
 */
#include "main_runtime/full_sync/main_full_sync_ports.h"

#include <exception>
#include <optional>

#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/discovered_full_sync_owners.h"
#include "main_runtime/sync/feed_pull.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/sync/branch_change.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// Raises the drain's problem when the client raised a ProblemFailure.
void raiseProblem(const std::exception_ptr& problem) {
    if (!problem) return;
    try {
        // Rethrowing is how the type behind an exception_ptr is found. A ProblemFailure goes on to
        // the caller; anything else is dropped here, and drain then decides by the upload state.
        std::rethrow_exception(problem);
    } catch (const ProblemFailure&) {
        throw;
    } catch (...) {
    }
}

// Reads the single metadata row. A missing row throws rather than counting as sequence zero, and
// the column is read as text and parsed.
ProtocolInt64 incorporatedSequence(StorageTransaction& transaction) {
    auto row = transaction.connection().prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    if (!row.step()) throw StateError("Main metadata row required");
    return ProtocolInt64::parse(row.text(0));
}

}  // namespace

// Awaited calls take named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<FullSyncRun> MainFullSyncTransport::request(FullSyncContext context) {
    co_return co_await client_.requestFullSync(login_, std::move(context));
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::get(FullSyncContext context) {
    co_return co_await client_.fullSyncRun(login_, std::move(context));
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::pause(FullSyncContext context, FullSyncPause pause) {
    co_return co_await client_.pauseFullSync(login_, std::move(context), std::move(pause));
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::retry(FullSyncContext context, std::string requestId, int retryCount) {
    co_return co_await client_.retryFullSync(login_, std::move(context), std::move(requestId), retryCount);
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::fail(FullSyncContext context, std::string requestId, int retryCount) {
    co_return co_await client_.failFullSync(login_, std::move(context), std::move(requestId), retryCount);
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::complete(FullSyncContext context, FullSyncCompletion completion) {
    co_return co_await client_.completeFullSync(login_, std::move(context), std::move(completion));
}

QCoro::Task<FullSyncRun> MainFullSyncTransport::refresh(FullSyncContext context, std::string requestId,
                                                        int retryCount, std::string successorRunId) {
    co_return co_await client_.refreshFullSync(login_, std::move(context), std::move(requestId), retryCount,
                                               std::move(successorRunId));
}

QCoro::Task<void> MainFullSyncWork::drain(FullSyncContext context) {
    // The owners' step finishes before the first upload round; if it throws, nothing is uploaded
    // here.
    co_await owners_.beforeDrain(context);
    // Each round uploads up to the routine limit. Nine bounded rounds and an empty tenth return
    // normally; ten bounded rounds reach the throw after the loop.
    for (int round = 0; round < kDrainRounds; ++round) {
        const UploadProgress progress = co_await links_.drain(RoutineSynchronizer::kUploadLimit);
        if (progress.state == UploadState::empty) co_return;
        // Comes before the state check so that a service problem reaches the caller as itself
        // instead of as the general StateError below. It is raised even when the state is bounded.
        raiseProblem(progress.problem);
        // Bounded is the one state that earns another round. Other non-empty states end the drain
        // at once, with the state's name in the message.
        if (progress.state != UploadState::bounded) {
            throw StateError(std::string("Full Sync outbox remains ") + uploadStateName(progress.state));
        }
    }
    throw StateError("Full Sync outgoing drain remains bounded");
}

QCoro::Task<void> MainFullSyncWork::reconcile(FullSyncRun run, FullSyncTechnicalPermit permit) {
    co_await owners_.reconcile(std::move(run), std::move(permit));
}

QCoro::Task<void> MainFullSyncWork::incoming(FullSyncRun) {
    QCoro::Task<FeedPullRun> pulling = pullAndApply(applier_, links_.pull, kPageLimit);
    const FeedPullRun pulled = co_await std::move(pulling);
    // Thrown before the acknowledgement, so acknowledge runs only after a pull that caught up.
    // Changes applied by the pull are not undone here.
    if (!pulled.caughtUp) throw StateError("Full Sync incoming recovery remains bounded");
    co_await applier_.acknowledge(links_.acknowledge);
}

QCoro::Task<bool> MainFullSyncWork::afterCheckpoint(FullSyncRun run, InstalledCheckpoint checkpoint) {
    co_return co_await owners_.afterCheckpoint(std::move(run), std::move(checkpoint));
}

// Can be called again for the same attempt: the checkpoint id comes from the run id and attempt
// number, and each later step first looks at what is kept under that id.
QCoro::Task<InstalledCheckpoint> MainFullSyncCheckpointWork::obtain(FullSyncEntry entry) {
    const FullSyncContext& run = entry.context;
    const std::string checkpointId = co_await store_.checkpointId(run.runId(), entry.attempt);
    std::optional<CheckpointContext> context = co_await checkpoints_.retainedRequest(checkpointId);
    auto readSequence = [](StorageTransaction& transaction) { return incorporatedSequence(transaction); };
    const ProtocolInt64 incorporated = co_await storage_.read(std::move(readSequence));
    // A retained request wins over the sequence just read. That sequence may have moved on since
    // the first call, and the checkpoint store rejects a differing request text under a known id.
    if (!context) context.emplace(run.scope(), run.sessionId(), run.runId(), checkpointId, entry.attempt, incorporated);

    const std::optional<InstalledCheckpoint> installed = co_await checkpoints_.installed(checkpointId);
    // An installed checkpoint skips the catalogue refresh and the capture; the install call at the
    // end then runs with nothing newly staged.
    if (!installed) {
        std::exception_ptr refreshFailure;
        try {
            // A failed refresh does not end the attempt. The failure is held, logged, and
            // readiness is asked for either way.
            co_await catalogue_.refresh();
        } catch (...) {
            refreshFailure = std::current_exception();
        }
        // Logged only: the capture tells the service whether the catalogue is ready.
        if (refreshFailure) logFailure("catalogue_before_full_sync", refreshFailure);
        const bool catalogueReady = co_await catalogue_.ready();
        // Has to finish before install, which needs every declared page staged.
        co_await downloader_.captureAndStage(*context, catalogueReady);
    }
    co_return co_await checkpoints_.install(*context);
}

}  // namespace tovera
