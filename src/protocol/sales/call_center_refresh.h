#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// Whether a branch's Main can take call-centre orders now.
class CallCenterBranchStatus : public PlainJsonRecord {
public:
    CallCenterBranchStatus(std::string text, std::string_view branchId);

    const std::optional<std::string>& mainId() const noexcept { return mainId_; }
    bool connected() const noexcept { return connected_; }
    bool availableForOrders() const noexcept { return availableForOrders_; }
    const std::string& operationalState() const noexcept { return operationalState_; }
    const std::optional<std::string>& unavailableReason() const noexcept { return unavailableReason_; }

private:
    std::optional<std::string> mainId_;
    bool connected_ = false;
    bool availableForOrders_ = false;
    std::string operationalState_;
    std::optional<std::string> unavailableReason_;
};

// One pending stock refresh addressed to the reading Main's branch.
class CallCenterRefreshNotice : public FrozenRecord {
public:
    CallCenterRefreshNotice(const Json& object, std::string_view branchId);

    const std::string& requestId() const noexcept { return requestId_; }
    const std::string& branchId() const noexcept { return branchId_; }

private:
    std::string requestId_;
    std::string branchId_;
};

// One stock row of a completed refresh.
class CallCenterInventoryRow : public FrozenRecord {
public:
    explicit CallCenterInventoryRow(const Json& object);

    const std::string& stockId() const noexcept { return stockId_; }
    const std::string& batchId() const noexcept { return batchId_; }
    // In base units, none negative.
    const Quantity& physical() const noexcept { return physical_; }
    const Quantity& hold() const noexcept { return hold_; }
    const Quantity& quarantine() const noexcept { return quarantine_; }
    const Quantity& available() const noexcept { return available_; }
    const std::optional<Money>& boxPrice() const noexcept { return boxPrice_; }
    const std::optional<bool>& inventoryInitialized() const noexcept { return inventoryInitialized_; }
    const std::optional<bool>& initializationAllowsSale() const noexcept { return initializationAllowsSale_; }

private:
    std::string stockId_;
    std::string batchId_;
    Quantity physical_ = Quantity::fromUnits(0);
    Quantity hold_ = Quantity::fromUnits(0);
    Quantity quarantine_ = Quantity::fromUnits(0);
    Quantity available_ = Quantity::fromUnits(0);
    std::optional<Money> boxPrice_;
    std::optional<bool> inventoryInitialized_;
    std::optional<bool> initializationAllowsSale_;
};

// The service's answer to the Main's completion of a refresh, checked
// against the notice and the proof the Main sent.
class CallCenterRefreshCompletion : public PlainJsonRecord {
public:
    CallCenterRefreshCompletion(std::string text, const ProtocolInt64& lastAppliedBranchRevision,
                                const ProtocolInt64& lastCommittedLocalSequence, std::string_view mainId,
                                const CallCenterRefreshNotice& notice);

    const std::string& id() const noexcept { return id_; }
    const ProtocolInstant& completedAt() const noexcept { return *completedAt_; }
    const std::vector<CallCenterInventoryRow>& inventory() const noexcept { return inventory_; }

private:
    std::string id_;
    std::optional<ProtocolInstant> completedAt_;
    std::vector<CallCenterInventoryRow> inventory_;
};

// The call centre's view of a refresh it asked for, pending or completed.
class CallCenterHumanRefresh : public PlainJsonRecord {
public:
    CallCenterHumanRefresh(std::string text, std::string_view branchId, std::string_view refreshId);

    const std::string& id() const noexcept { return id_; }
    const std::string& mainId() const noexcept { return mainId_; }
    bool completed() const noexcept { return completed_; }
    // None while pending.
    const std::optional<ProtocolInt64>& sequence() const noexcept { return sequence_; }
    const std::optional<ProtocolInt64>& revision() const noexcept { return revision_; }
    const std::optional<ProtocolInstant>& completedAt() const noexcept { return completedAt_; }
    const std::optional<std::vector<CallCenterInventoryRow>>& inventory() const noexcept { return inventory_; }

private:
    std::string id_;
    std::string mainId_;
    bool completed_ = false;
    std::optional<ProtocolInt64> sequence_;
    std::optional<ProtocolInt64> revision_;
    std::optional<ProtocolInstant> completedAt_;
    std::optional<std::vector<CallCenterInventoryRow>> inventory_;
};

}  // namespace tovera
