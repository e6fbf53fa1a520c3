#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/login_bound_page.h"
#include "features/journals/waste_intents.h"
#include "protocol/catalogue/lookup_lists.h"
#include "protocol/waste/waste_command.h"
#include "transport/human_cloud_client.h"

namespace tovera {

// The Waste workflow of one signed-in user account: the branches that take
// Waste, a branch's lots and recent Waste, the Waste opened, and every command
// through the Waste journal. It acts only while its login is the current one;
// every failure of an action becomes one problem code in `failure`.
class HumanWasteController : public QObject {
    Q_OBJECT
public:
    using NewId = std::function<std::string()>;

    HumanWasteController(HumanCloudClient& client, HumanWasteIntents& intents, LoginBinding binding,
                         NewId newId = {}, QObject* parent = nullptr);

    bool busy() const noexcept { return busy_; }
    bool historyLoaded() const noexcept { return historyLoaded_; }
    bool disposed() const noexcept { return disposed_; }
    const std::optional<std::string>& failure() const noexcept { return failure_; }
    const std::vector<StoredWasteAction>& actions() const noexcept { return actions_; }
    const std::optional<WasteOperation>& target() const noexcept { return target_; }
    const std::vector<WasteLotChoice>& lots() const noexcept { return lots_; }
    const std::optional<std::string>& lotsBranchId() const noexcept { return lotsBranchId_; }
    bool lotsLoading() const noexcept { return lotsLoading_; }
    bool lotsFailed() const noexcept { return lotsFailed_; }
    const std::vector<RecentWaste>& recent() const noexcept { return recent_; }
    const std::optional<std::string>& recentBranchId() const noexcept { return recentBranchId_; }
    bool recentLoading() const noexcept { return recentLoading_; }
    bool recentFailed() const noexcept { return recentFailed_; }
    const HumanLoginResponse& login() const noexcept { return *binding_.login; }

    bool active() const;
    bool ready() const;
    // The login's pharmacy's active retail branches, in the session's order.
    std::vector<OwnerBranch> branches() const;
    // Every branch the session holds for the user now.
    std::vector<OwnerBranch> allBranches() const { return binding_.allBranches(); }
    bool unknownCreate() const;
    bool unresolvedTarget() const;
    bool canCreate() const;
    bool canConfirm() const;
    bool canCancel() const;
    bool canRetry() const;
    bool canRecover(const StoredWasteAction& action) const;
    // A creation in doubt with no answer: settled from the branch's Waste, never sent again.
    bool canSettleCreation(const StoredWasteAction& action) const;

    QCoro::Task<void> loadHistory();
    // The lots when this search succeeded and is still the newest, else none.
    QCoro::Task<std::optional<std::vector<WasteLotChoice>>> loadLots(std::string branchId, std::string query = {},
                                                                     std::optional<std::string> code = std::nullopt,
                                                                     std::optional<std::string> batch = std::nullopt);
    QCoro::Task<void> loadRecent(std::string branchId);
    QCoro::Task<void> read(std::string branchId, std::string wasteId);
    QCoro::Task<void> create(std::string branchId, std::string inventoryLotId, std::string notes,
                             std::string baseUnitQuantity, std::string reasonCode);
    QCoro::Task<void> confirm();
    QCoro::Task<void> cancel(std::string reason);
    QCoro::Task<void> retry(WasteRetryRequest request);
    QCoro::Task<void> recover(std::string actionId);
    // With `wasteId`, takes that draft of the entry's branch as the creation's
    // Waste; without, states that the creation made none.
    QCoro::Task<void> settleCreation(std::string actionId, std::optional<std::string> wasteId);
    void dispose();

signals:
    void changed();

private:
    void notify();
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> reload();
    QCoro::Task<void> refreshRecent();
    QCoro::Task<void> refreshTarget(std::string branchId, std::string wasteId);
    QCoro::Task<void> decide(std::string kind, Json body);
    QCoro::Task<StoredWasteAction> perform(Json body, std::string branchId, std::string id, std::string kind,
                                           std::optional<std::string> wasteId);
    QCoro::Task<WasteActionResponse> send(StoredWasteAction entry);
    bool decided(const std::string& kind) const;
    const StoredWasteAction* actionOf(const std::string& id) const;
    // A list load's failure, handed on or logged; true when it failed.
    QCoro::Task<bool> listFailed(std::exception_ptr failure);

    HumanCloudClient& client_;
    HumanWasteIntents& intents_;
    LoginBinding binding_;
    NewId newId_;

    bool busy_ = false;
    bool historyLoaded_ = false;
    bool disposed_ = false;
    std::optional<std::string> failure_;
    std::vector<StoredWasteAction> actions_;
    // A creation in doubt among `actions_`, found once per load.
    bool unknownCreate_ = false;
    std::optional<WasteOperation> target_;
    std::vector<WasteLotChoice> lots_;
    std::optional<std::string> lotsBranchId_;
    bool lotsLoading_ = false;
    bool lotsFailed_ = false;
    int lotsGeneration_ = 0;
    std::vector<RecentWaste> recent_;
    std::optional<std::string> recentBranchId_;
    bool recentLoading_ = false;
    bool recentFailed_ = false;
    int recentGeneration_ = 0;
};

}  // namespace tovera
