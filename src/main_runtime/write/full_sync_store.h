#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/write/full_sync_transition.h"
#include "protocol/core/json.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/full_sync/main_session_transition.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class ProblemDetails;
class SqliteConnection;
class StorageTransaction;

// The Count restoration evidence of a settled Count, built inside the
// settlement's transaction from the run's completion.
using CountRestoration = std::function<Json(const StorageTransaction&, const FullSyncCompletion&)>;

// The durable record of the Main's Full Sync runs: runs, attempts with their
// pause and completion proofs, retained calls to the service, the history of
// run answers and the FULL_SYNC gate. Holds no cache: any service may build
// one over the same storage. Every write is one job on the storage's writer
// queue; the functions taking a transaction run inside the caller's job.
class FullSyncStore {
public:
    explicit FullSyncStore(MainStorage& storage) : storage_(storage) {}

    // The run joined with its current attempt, or nothing when either is missing.
    QCoro::Task<std::optional<FullSyncEntry>> entry(std::string runId) const;
    QCoro::Task<std::optional<std::string>> gateOwner() const;
    QCoro::Task<std::optional<FullSyncPause>> attemptPause(std::string runId, int attempt) const;
    QCoro::Task<std::optional<StoredFullSyncAction>> action(std::string requestId) const;
    QCoro::Task<std::optional<std::string>> attemptRequest(std::string runId, int attempt, std::string kind) const;
    QCoro::Task<bool> actionApplied(std::string requestId) const;
    QCoro::Task<std::vector<Json>> requestFailures(std::string runId) const;

    // Records the run and takes the FULL_SYNC gate for it.
    QCoro::Task<void> begin(FullSyncContext context) const;
    // Sets the local stage, unchecked.
    QCoro::Task<void> stage(std::string runId, std::string stage) const;
    // Takes in one answer of the service for a run.
    QCoro::Task<void> observe(FullSyncRun run) const;
    // The attempt's pause proof, frozen at the last committed local sequence on first use.
    QCoro::Task<FullSyncPause> freezePause(std::string runId, int attempt) const;
    QCoro::Task<void> retainAction(std::string runId, std::string requestId, std::string kind, int attempt,
                                   Json body) const;
    QCoro::Task<void> saveActionResponse(std::string requestId, FullSyncRun run) const;
    QCoro::Task<void> recordRequestFailure(FullSyncContext context, ProblemDetails problem) const;
    // The attempt's checkpoint identity, made on first use.
    QCoro::Task<std::string> checkpointId(std::string runId, int attempt) const;
    QCoro::Task<void> invalidateCheckpoint(std::string runId, int attempt) const;
    QCoro::Task<void> saveCompletion(std::string runId, FullSyncCompletion completion) const;
    QCoro::Task<void> assertCompletion(std::string runId) const;
    QCoro::Task<void> setAsideRefused(std::string runId, std::optional<std::string> consumerId,
                                      std::vector<std::string> stateKeys) const;
    // The Count's settlement proof, written once; releases its COUNT and DAY gates.
    QCoro::Task<Json> settleCount(std::string runId, std::string countId, std::string sessionId,
                                  CountRestoration restore) const;
    // A held proof the service reports CONSUMED: the consumer's `apply` step, the
    // action's answer, the CONSUMED stage and the FULL_SYNC release commit together.
    QCoro::Task<void> confirmConsumed(FullSyncRun run, std::string actionRequestId, Json answer,
                                      FullSyncTransition::Step apply) const;
    // The same for the Main session's bootstrap or logout, checked against the observed run.
    QCoro::Task<void> confirmMainSessionConsumed(std::string runId, std::string consumerId,
                                                 MainSessionTransitionResult result,
                                                 FullSyncTransition::Step apply) const;
    // Stores the refresh's answer and replaces the held run by the service's
    // successor, which takes over FULL_SYNC, in one transaction: an answer is
    // never kept without its adoption.
    QCoro::Task<void> adoptSuccessor(std::string requestId, std::string heldRunId, FullSyncRun successor) const;
    // The newest run of the chain of successors that begins at `runId`.
    QCoro::Task<std::string> resolveHeldLineage(std::string runId) const;

    static std::optional<FullSyncEntry> entryInTransaction(SqliteConnection& db, const std::string& runId);
    static std::optional<FullSyncPause> attemptPauseInTransaction(SqliteConnection& db, const std::string& runId,
                                                                  int attempt);
    static std::optional<StoredFullSyncAction> actionInTransaction(SqliteConnection& db,
                                                                   const std::string& requestId);
    // "Ambiguous retained <kind> action for one attempt" when more than one.
    static std::optional<std::string> attemptRequestInTransaction(SqliteConnection& db, const std::string& runId,
                                                                  int attempt, const std::string& kind);
    static bool actionAppliedInTransaction(SqliteConnection& db, const std::string& requestId);
    static std::vector<Json> requestFailuresInTransaction(SqliteConnection& db, const std::string& runId);

    static void beginInTransaction(SqliteConnection& db, const MainStoreScope& scope, const FullSyncContext& context);
    static void observeInTransaction(const StorageTransaction& transaction, const FullSyncRun& run);
    static FullSyncPause freezePauseInTransaction(const StorageTransaction& transaction, const std::string& runId,
                                                  int attempt);
    static void retainActionInTransaction(SqliteConnection& db, const std::string& runId,
                                          const std::string& requestId, const std::string& kind, int attempt,
                                          const Json& body);
    static void saveActionResponseInTransaction(SqliteConnection& db, const std::string& requestId,
                                                const FullSyncRun& run);
    static void recordRequestFailureInTransaction(SqliteConnection& db, const MainStoreScope& scope,
                                                  const FullSyncContext& context, const ProblemDetails& problem);
    static std::string checkpointIdInTransaction(SqliteConnection& db, const std::string& runId, int attempt);
    static void invalidateCheckpointInTransaction(SqliteConnection& db, const std::string& runId, int attempt);
    static void saveCompletionInTransaction(const StorageTransaction& transaction, const std::string& runId,
                                            const FullSyncCompletion& completion);
    static void assertCompletionInTransaction(const StorageTransaction& transaction, const std::string& runId);
    static void setAsideRefusedInTransaction(SqliteConnection& db, const std::string& runId,
                                             const std::optional<std::string>& consumerId,
                                             const std::vector<std::string>& stateKeys);
    // A success the service holds no gate for and this Main cannot prove: the
    // run is SUPERSEDED, its FULL_SYNC gate released and its control rows
    // removed, so that the request is run again under a new run.
    static void setAsideUnprovenInTransaction(SqliteConnection& db, const std::string& runId,
                                              const std::vector<std::string>& stateKeys);
    static Json settleCountInTransaction(const StorageTransaction& transaction, const MainStoreScope& scope,
                                         const std::string& runId, const std::string& countId,
                                         const std::string& sessionId, const CountRestoration& restore);
    static void confirmConsumedInTransaction(const StorageTransaction& transaction, const FullSyncRun& run,
                                             const std::string& actionRequestId, const Json& answer,
                                             const FullSyncTransition::Step& apply);
    static void confirmMainSessionConsumedInTransaction(const StorageTransaction& transaction,
                                                        const std::string& runId, const std::string& consumerId,
                                                        const MainSessionTransitionResult& result,
                                                        const FullSyncTransition::Step& apply);
    static void adoptSuccessorInTransaction(SqliteConnection& db, const std::string& heldRunId,
                                            const FullSyncRun& successor);
    static std::string resolveHeldLineageInTransaction(SqliteConnection& db, const std::string& runId);

private:
    // The attempt's stored completion; the attempt row must exist.
    static std::optional<FullSyncCompletion> completion(SqliteConnection& db, const std::string& runId, int attempt);
    // Proves the local database is exactly the state the completion claims.
    static void verify(const StorageTransaction& transaction, const FullSyncContext& context,
                       const FullSyncCompletion& completion);
    // Whether it is; a checkpoint of another run or session still fails.
    static bool proves(const StorageTransaction& transaction, const FullSyncContext& context,
                       const FullSyncCompletion& completion);
    static void release(SqliteConnection& db, const std::string& runId);
    // Runs the consumer's step over the verified proof and records the proof as spent
    // by `requestId`; `rawRun` replaces the stored run answer when given.
    static void spendProof(const StorageTransaction& transaction, const FullSyncContext& context,
                           const FullSyncCompletion& completion, const FullSyncTransition::Step& apply,
                           const std::string& requestId, const std::string& rawResponse,
                           const std::optional<std::string>& rawRun);

    MainStorage& storage_;
};

}  // namespace tovera
