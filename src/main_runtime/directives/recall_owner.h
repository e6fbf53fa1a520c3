#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_kind_rules.h"
#include "main_runtime/directives/recall_recovery_actions.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/sync/owner_queue.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/directives/directive_boundary.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/directive_reports.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class MainBusinessDay;
class MainClock;
class MainExecutionAuthority;
class MainStorage;
class MainTransaction;
class SqliteConnection;
class StorageTransaction;

// Carries out the cloud's retail directives of every kind, only inside a Full
// Sync run that reconciles: freezes a stock boundary B and records it, proves
// the drain through B, commits the stock effects as local sequence B+1,
// uploads and acknowledges them, and proves a later checkpoint holds them.
// Every step leaves write-once evidence first, so a repeat resumes where the
// last try stopped. Public operations that change state run one at a time.
class MainRecallDirectiveOwner {
public:
    struct Calls {
        std::function<QCoro::Task<RetailDirectiveRecovery>(std::string directiveId)> read;
        std::function<QCoro::Task<std::vector<DirectiveReport>>(std::string directiveId)> reports;
        std::function<QCoro::Task<DirectiveBoundaryReceipt>(DirectiveBoundaryRequest, int fullSyncRetryCount)>
            recordBoundary;
        std::function<QCoro::Task<DirectiveDrainAuthorizationReceipt>(DirectiveDrainAuthorizationRequest)>
            authorizeDrain;
        std::function<QCoro::Task<DirectiveOwnerResult>(std::string directiveId, DirectiveAckRequest,
                                                        std::string outcome)>
            acknowledge;
        // Uploads the whole outbox.
        std::function<QCoro::Task<void>()> drainOutbox;
        // An installed checkpoint of the running attempt, as fresh as the Main.
        std::function<QCoro::Task<InstalledCheckpoint>(FullSyncTechnicalPermit)> freshCheckpoint;
    };
    struct Services {
        MainStorage& storage;
        const MainExecutionAuthority& authority;
        const MainBusinessDay& days;
        std::string sessionId;
        IdMaker newId;
        std::shared_ptr<const MainClock> clock;
        MainRecallRecoveryActions& recovery;
        Calls calls;
    };

    static constexpr const char* kActor = "MAIN_RETAIL_DIRECTIVE";

    explicit MainRecallDirectiveOwner(Services services);

    // Queued: the directive's stored result once applied and settled.
    QCoro::Task<StoredLocalResult> apply(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    // Queued: the first directive's boundary, and for a RECALL the drain
    // authorizations of every further pending RECALL.
    QCoro::Task<void> prepareSharedDrain(std::vector<RemoteRequiredWork> works, FullSyncTechnicalPermit permit);
    // Queued: the recovery actions' recovery of the directive's saved actions.
    QCoro::Task<void> recoverTechnical(std::string directiveId);
    // Queued: the explicit retry of a failed RECALL.
    QCoro::Task<DirectiveDeliveryRecord> retryTechnical(RemoteRequiredWork work);

    // The local result of the directive, or none while it is not applied here.
    QCoro::Task<std::optional<StoredLocalResult>> prepared(RemoteRequiredWork work);
    // Whether the checkpoint holds every directive application of this Main.
    QCoro::Task<bool> incorporated(InstalledCheckpoint checkpoint);
    QCoro::Task<void> recordCurrentCheckpoint(RemoteRequiredWork work);
    QCoro::Task<bool> checkpointRecorded(RemoteRequiredWork work);
    // checkpointRecorded inside the caller's transaction.
    bool checkpointRecordedIn(const StorageTransaction& transaction, const RemoteRequiredWork& work) const;

private:
    // Reading the work: its kind's rules and its checked directive.
    const DirectiveKindRules& rulesFor(const std::string& kind) const;
    RetailDirectiveRecovery manifest(const RemoteRequiredWork& work) const;
    const DirectiveKindRules& rulesOfWork(const RemoteRequiredWork& work) const;
    // The work's directive, checked by its kind's rules when `validate`; keeps nothing, so a job may call it.
    RetailDirectiveRecovery checkedDirective(const RemoteRequiredWork& work, const DirectiveKindRules& rules,
                                             bool validate) const;
    QCoro::Task<RetailDirectiveRecovery> current(RemoteRequiredWork work);
    QCoro::Task<std::optional<StoredLocalResult>> preparedNow(RemoteRequiredWork work);
    std::optional<StoredLocalResult> preparedIn(const StorageTransaction& transaction,
                                                const RemoteRequiredWork& work) const;

    // Writes and checks inside a storage transaction.
    static void put(SqliteConnection& db, std::string_view kind, const std::string& id, const std::string& text);
    FullSyncEntry admit(const StorageTransaction& transaction, const FullSyncTechnicalPermit& permit,
                        const ProtocolInstant& at) const;
    QCoro::Task<Json> day(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    Json storedBaseline(SqliteConnection& db, const Json& baseline, const FullSyncTechnicalPermit& permit,
                        const ProtocolInstant& now) const;
    QCoro::Task<void> seedIds(RemoteRequiredWork work, Json manifest, FullSyncTechnicalPermit permit);
    QCoro::Task<void> lineage(RetailDirectiveRecovery recovery, DirectiveBoundaryRequest request);
    QCoro::Task<void> lineageFrom(RetailDirectiveRecovery recovery, int expectedRetryCount, std::string payloadHash);

    // The boundary and the shared drain.
    QCoro::Task<void> prepare(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    QCoro::Task<Json> preparation(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    Json freeze(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                const FullSyncTechnicalPermit& permit, const std::string& boundaryId,
                const std::string& operationId, const ProtocolInstant& now) const;
    QCoro::Task<void> accept(RemoteRequiredWork work, Json intent, RetailDirectiveRecovery recovery);
    void requireRecoveredBoundary(const RecoveredDirectiveBoundary& boundary, const DirectiveBoundaryRequest& request,
                                  int retryCount) const;
    static bool sameRequest(const DirectiveBoundaryRequest& first, const DirectiveBoundaryRequest& second);
    static void drained(const StorageTransaction& transaction, const DirectiveBoundaryRequest& request);
    QCoro::Task<void> prepareSharedDrainNow(std::vector<RemoteRequiredWork> works, FullSyncTechnicalPermit permit);
    QCoro::Task<void> authorizeShared(RemoteRequiredWork other, RemoteRequiredWork anchor,
                                      DirectiveBoundaryRequest request, FullSyncTechnicalPermit permit);
    DirectiveDrainAuthorizationRequest sharedRequest(SqliteConnection& db, const RemoteRequiredWork& other,
                                                     const Json& intent, const FullSyncTechnicalPermit& permit) const;

    // Application and settlement.
    QCoro::Task<StoredLocalResult> applyNow(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    CommitProjection commitBody(const MainTransaction& transaction, const RemoteRequiredWork& work,
                                  const FullSyncTechnicalPermit& permit, Json directiveIntent,
                                  const Json& boundaryIntent, const Json& dayFields, bool& admitted) const;
    QCoro::Task<void> settle(RemoteRequiredWork work, StoredLocalResult result, FullSyncTechnicalPermit permit);
    void requireResult(const DirectiveKindRules& rules, const std::string& answer, const Json& result,
                       const Json& application) const;
    MainRecallRecoveryActions* recoveryOf(const RemoteRequiredWork& work) const;

    // Checkpoints.
    bool incorporatedIn(const StorageTransaction& transaction, const InstalledCheckpoint& checkpoint) const;

    MainStorage& storage_;
    const MainExecutionAuthority& authority_;
    const MainBusinessDay& days_;
    std::string sessionId_;
    IdMaker newId_;
    std::shared_ptr<const MainClock> clock_;
    MainRecallRecoveryActions& recovery_;
    Calls calls_;
    OwnerQueue queue_;

    // The last directive text that passed `manifest`, so that the steps of one
    // apply check a directive of a thousand lines once.
    struct CheckedManifest {
        std::string rawText;
        std::string identityText;
        RetailDirectiveRecovery recovery;
    };
    mutable std::optional<CheckedManifest> checked_;
};

}  // namespace tovera
