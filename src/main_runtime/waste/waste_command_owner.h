#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/owner_queue.h"
#include "main_runtime/waste/waste_cancellation.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "main_runtime/waste/waste_failure_report.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/required_work.h"
#include "protocol/waste/waste_command.h"

namespace tovera {

class MainClock;
class MainExecutionAuthority;
class MainStorage;
class MainTransaction;
class SqliteConnection;
class StorageTransaction;

// Carries out the cloud's WASTE commands on the Main: in each routine pass
// under the LEASE gate alone, and inside a Full Sync with its permit. Each
// attempt freezes its application once; the commit repeats every deciding
// check and takes the quantity out of the lot, or, when the lot cannot cover
// it, the attempt is recorded and reported as a failure instead. A version-2
// command commits, once its cancellation is settled, with no stock effect.
class MainWasteCommandOwner {
public:
    struct Services {
        MainStorage& storage;
        const MainExecutionAuthority& authority;
        std::shared_ptr<const MainClock> clock;
        std::string sessionId;
        IdMaker newId;
        std::function<QCoro::Task<WasteOperation>(std::string wasteId)> waste;
        WasteFailureReport::CommandFetch commandById;
        WasteFailureReport::Report reportFailure;
        WasteCancellationSettlement::Calls cancellation;
    };

    explicit MainWasteCommandOwner(Services services);

    WasteCommandManifest manifest(const RemoteRequiredWork& work) const { return rules_.manifest(work); }
    // Committed locally with the same identity; RequestIntentConflict for another.
    QCoro::Task<bool> prepared(RemoteRequiredWork work) const;
    // Settles a version-2 command before it is applied; nothing for others.
    QCoro::Task<void> prepareCancellation(RemoteRequiredWork work, std::optional<FullSyncTechnicalPermit> permit);
    // Queued behind the earlier calls; the stored result, or none when the
    // attempt ended in a reported failure or was acknowledged uncommitted.
    QCoro::Task<std::optional<StoredLocalResult>> apply(RemoteRequiredWork work,
                                                        std::optional<FullSyncTechnicalPermit> permit);

private:
    struct Frozen {
        std::string operationId;
        Json application;
    };
    QCoro::Task<std::optional<StoredLocalResult>> applyNow(RemoteRequiredWork work,
                                                           std::optional<FullSyncTechnicalPermit> permit);
    QCoro::Task<WasteOperation> currentWaste(const WasteCommandManifest& manifest, bool cancellation) const;
    Frozen freeze(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                  const WasteCommandManifest& manifest) const;
    CommitProjection write(const MainTransaction& transaction, const RemoteRequiredWork& work,
                           const std::optional<FullSyncTechnicalPermit>& permit, const WasteCommandManifest& manifest,
                           const WasteOperation& waste, const Json& application,
                           const std::optional<Json>& decision) const;
    void fresh(SqliteConnection& db, const RemoteRequiredWork& work,
               const std::optional<FullSyncTechnicalPermit>& permit, const ProtocolInstant& instant) const;

    Services services_;
    WasteCommandRules rules_;
    WasteFailureReport failures_;
    WasteCancellationSettlement cancellations_;
    OwnerQueue queue_;
};

}  // namespace tovera
