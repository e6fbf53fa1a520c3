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
#include "protocol/core/failures.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/sync/command_failure.h"
#include "protocol/sync/required_work.h"

namespace tovera {

class BranchChange;

// An approved count that can never be applied on this Main: one of its lines
// does not hold against what Main holds. Nothing of it was written; Main tells
// the service, which cancels it, so the next synchronization opens the day
// without it.
class CountNotApplied : public StateError {
public:
    struct Line {
        // The line's place in the count, from 1, and its product and batch number, where the count names them.
        int position = 0;
        std::optional<std::string> product;
        std::optional<std::string> batch;
    };

    CountNotApplied(std::string businessDate, std::optional<Line> line, std::string reason, bool told)
        : StateError("Approved Count cannot be applied on Main"),
          businessDate_(std::move(businessDate)),
          line_(std::move(line)),
          reason_(std::move(reason)),
          told_(told) {}
    const char* typeName() const noexcept override { return "CountNotApplied"; }

    const std::string& businessDate() const noexcept { return businessDate_; }
    // None when the count no longer names the line.
    const std::optional<Line>& line() const noexcept { return line_; }
    // The refusal's fixed English text.
    const std::string& reason() const noexcept { return reason_; }
    // The service has Main's report; until then the next press sends it again.
    bool told() const noexcept { return told_; }

private:
    std::string businessDate_;
    std::optional<Line> line_;
    std::string reason_;
    bool told_;
};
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
    using FailureReport = std::function<QCoro::Task<MainCommandFailureResult>(MainCommandFailureRequest request)>;

    static constexpr char kFailureKind[] = "COUNT_VERIFIED_LOCAL_FAILURE";
    static constexpr char kReceiptKind[] = "COUNT_LOCAL_FAILURE_RECEIPT";
    static constexpr char kFailureCode[] = "COUNT_NOT_APPLICABLE";

    CountCommandOwner(MainStorage& storage, CountReader countDetail, FailureReport report, IdMaker newId,
                      const MainClock& clock);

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
    QCoro::Task<std::optional<StoredLocalResult>> commitNow(RemoteRequiredWork item, FullSyncTechnicalPermit permit);
    // Records that the command can never be applied, tells the service and
    // refuses with the line and why; a recorded failure is told again until
    // the service has it.
    QCoro::Task<void> refuse(RemoteRequiredWork item, std::string stockId, std::string reason);
    // The service has this Main's report that the command cannot be applied.
    QCoro::Task<bool> told(std::string commandId) const;

    MainStorage& storage_;
    CountReader countDetail_;
    FailureReport report_;
    IdMaker newId_;
    const MainClock& clock_;
    OwnerQueue queue_;
};

}  // namespace tovera
