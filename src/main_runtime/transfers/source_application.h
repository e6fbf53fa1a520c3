#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/sync/joined_run.h"
#include "main_runtime/transfers/source_effect_admission.h"
#include "main_runtime/transfers/source_reports.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainClock;
class MainCloudClient;
class MainStorage;
class RemoteRequiredWork;
class SourceEffectIncorporation;
class SourceEffectPayload;
class SqliteConnection;
class StockTransferDetail;
struct FullSyncTechnicalPermit;

// Carries out the source effects of this branch's dispatched transfers inside
// a Full Sync's reconcile step: the held quantity a destination received
// leaves the lot's working stock and hold, and the application is reported
// APPLIED once. An effect that the installed checkpoint already lists is
// never applied here; it is reported INCORPORATED instead.
class MainSourceEffectOwner {
public:
    using TransferFetch = std::function<QCoro::Task<StockTransferDetail>(std::string transferId)>;
    static TransferFetch fetchWith(MainCloudClient& client, MainLoginResponse login);

    struct Services {
        MainStorage& storage;
        std::shared_ptr<const MainClock> clock;
        MainExecutionAuthority authority;
        std::string sessionId;
        IdMaker newId;
        TransferFetch fetchTransfer;
        SourceReportSend send;
        SourceEffectIncorporation& incorporation;
    };

    explicit MainSourceEffectOwner(Services services);

    // True when this call got an APPLIED or INCORPORATED report confirmed;
    // false when nothing was left to report. Calls of the same work item,
    // state, retry count and permit share one run.
    QCoro::Task<bool> apply(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    // The work item's verified payload.
    SourceEffectPayload payload(const RemoteRequiredWork& work) const;

private:
    // The recorded application of an effect.
    struct Application {
        std::string sessionId;
        std::string appliedAt;
    };
    // What the database holds of an effect.
    struct Evidence {
        std::optional<Application> original;
        std::optional<InstalledCheckpoint> included;
        // An APPLIED report of this session and retry count is stored.
        bool reported = false;
    };

    QCoro::Task<bool> applyNow(RemoteRequiredWork work, FullSyncTechnicalPermit permit);
    Evidence evidence(SqliteConnection& db, const RemoteRequiredWork& work, const SourceEffectPayload& payload) const;
    std::optional<Application> original(SqliteConnection& db, const RemoteRequiredWork& work) const;
    std::optional<InstalledCheckpoint> included(SqliteConnection& db, const RemoteRequiredWork& work,
                                                const SourceEffectPayload& payload) const;
    // Writes the application unless the database already holds the effect;
    // the checkpoint that incorporates it, if any.
    std::optional<InstalledCheckpoint> record(const StorageTransaction& transaction, const RemoteRequiredWork& work,
                                              const FullSyncTechnicalPermit& permit,
                                              const SourceEffectPayload& payload,
                                              const std::optional<StockTransferDetail>& transfer) const;
    QCoro::Task<bool> reportApplied(RemoteRequiredWork work);
    // The stored APPLIED report of this session and retry count, written first when there is none.
    SourceReportRow appliedReport(SqliteConnection& db, const RemoteRequiredWork& work) const;

    MainStorage& storage_;
    MainStoreScope scope_;
    std::shared_ptr<const MainClock> clock_;
    SourceEffectAdmission admission_;
    std::string sessionId_;
    IdMaker newId_;
    TransferFetch fetchTransfer_;
    SourceReportSend send_;
    SourceEffectIncorporation& incorporation_;
    std::map<std::string, JoinedRun<bool>> running_;
};

}  // namespace tovera
