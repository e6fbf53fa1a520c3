#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/owner_queue.h"
#include "main_runtime/write/branch_writer.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/required_work.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/transfer_command_manifest.h"

namespace tovera {

class MainClock;
class MainExecutionAuthority;
class MainStorage;
class MainTransaction;
class SaleCatalogueSnapshot;
class SqliteConnection;
class StorageTransaction;

// Carries out the cloud's TRANSFER_HOLD commands on a transfer's source Main,
// only inside a Full Sync with its permit: HOLD moves allocated stock from
// available to on hold, CANCEL and RELEASE move it back (on into quarantine
// for a lot under a person's recall). Each delivery attempt freezes its
// application once; the commit repeats every deciding check.
class MainTransferCommandOwner {
public:
    using TransferFetch = std::function<QCoro::Task<StockTransferDetail>(std::string transferId)>;
    struct Services {
        MainStorage& storage;
        const MainExecutionAuthority& authority;
        std::shared_ptr<const MainClock> clock;
        IdMaker newId;
        TransferFetch fetch;
    };

    explicit MainTransferCommandOwner(Services services);

    // The command is a transfer command of this Main; its manifest.
    TransferCommandManifest manifest(const RemoteRequiredWork& work) const;
    // Committed locally with the same identity; RequestIntentConflict for another.
    QCoro::Task<bool> prepared(RemoteRequiredWork work) const;
    // Queued behind the earlier calls; the stored result, or none for an
    // acknowledged command never committed here.
    QCoro::Task<std::optional<StoredLocalResult>> apply(RemoteRequiredWork work, FullSyncTechnicalPermit permit);

private:
    struct Frozen {
        std::string operationId;
        Json application;
    };
    QCoro::Task<std::optional<StoredLocalResult>> applyNow(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    Frozen freeze(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                  const TransferCommandManifest& manifest) const;
    CommitProjection write(const MainTransaction& transaction, const RemoteRequiredWork& work,
                           const FullSyncTechnicalPermit& permit, const TransferCommandManifest& manifest,
                           const StockTransferDetail& detail, const Json& application,
                           const std::set<std::string>& applied) const;
    void fresh(SqliteConnection& db, const RemoteRequiredWork& work, const FullSyncTechnicalPermit& permit,
               const ProtocolInstant& instant) const;
    void decision(const StorageTransaction& transaction, const TransferCommandManifest& manifest,
                  const StockTransferDetail& detail, const Json& application,
                  const std::set<std::string>& applied) const;
    void checkCancellation(SqliteConnection& db, const TransferCommandManifest& manifest,
                           const Json& application) const;
    std::vector<Json> roots(const SaleCatalogueSnapshot& snapshot, const std::string& lotId) const;
    std::map<std::string, BigInteger> pendingReleases(SqliteConnection& db, const std::string& transferId,
                                                      const std::set<std::string>& applied) const;

    Services services_;
    MainStoreScope scope_;
    OwnerQueue queue_;
};

}  // namespace tovera
