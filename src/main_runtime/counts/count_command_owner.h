#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/discovered_full_sync_owners.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainClock;
class MainStorage;

// Carries out the cloud service's COUNT commands on the Main: an approved
// count's adjustment, the first count's established items, or a cancellation,
// each as one MAIN_COMMAND_APPLICATION, and only inside a Full Sync with its
// permit. Its feed functions check the echoes of those applications.
class CountCommandOwner final : public FullSyncCountCommands {
public:
    static constexpr std::string_view kActorKey = "MAIN_COUNT_COMMAND";

    using CountReader = std::function<QCoro::Task<StockCountReadback>(std::string countId)>;

    CountCommandOwner(MainStorage& storage, CountReader countDetail, IdMaker newId, const MainClock& clock);

    // Queued: one application at a time, whatever the previous one's outcome.
    QCoro::Task<void> apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) override;
    QCoro::Task<bool> prepared(std::string commandId) override;

    QCoro::Task<std::optional<StoredLocalResult>> applyCommand(RemoteRequiredWork item,
                                                                FullSyncTechnicalPermit permit);

    void applyApplicationFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    void applyTerminalFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    void applyInventoryFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    Json manifest(const RemoteRequiredWork& item) const;
    QCoro::Task<bool> preparedWork(RemoteRequiredWork item);
    QCoro::Task<std::optional<StoredLocalResult>> applyNow(RemoteRequiredWork item, FullSyncTechnicalPermit permit);

    MainStorage& storage_;
    CountReader countDetail_;
    IdMaker newId_;
    const MainClock& clock_;
    OwnerQueue queue_;
};

}  // namespace tovera
