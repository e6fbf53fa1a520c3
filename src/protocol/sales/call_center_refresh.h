/*
 * Holds the records of a call-centre stock refresh: whether a branch can take orders, the notice
 * of a refresh, its stock rows, and its result as seen by the Main and by the call centre. Each
 * constructor reads and checks the JSON once and throws if it does not fit, after which the
 * accessors only hand out references to, or copies of, stored fields. The completion needs a
 * notice to be checked against, and both result records carry the same kind of stock row.
 */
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
    // Refuses a status whose branch_id is not the given branch, compared without regard to case.
    CallCenterBranchStatus(std::string text, std::string_view branchId);

    // None when the status names no Main; set whenever availableForOrders is true.
    const std::optional<std::string>& mainId() const noexcept { return fields_.mainId; }
    bool connected() const noexcept { return fields_.connected; }
    bool availableForOrders() const noexcept { return fields_.availableForOrders; }
    // Kept as received; no list of accepted values is applied, so callers must expect any text.
    const std::string& operationalState() const noexcept { return fields_.operationalState; }
    // None whenever the branch is available for orders.
    const std::optional<std::string>& unavailableReason() const noexcept { return fields_.unavailableReason; }

private:
    struct Fields {
        std::optional<std::string> mainId;
        bool connected = false;
        bool availableForOrders = false;
        std::string operationalState;
        std::optional<std::string> unavailableReason;
    };
    // Static because it runs while fields_ is still being initialised and so must not depend on
    // the object.
    static Fields read(const Json& status, std::string_view branchId);

    Fields fields_;
};

// One pending stock refresh addressed to the reading Main's branch.
class CallCenterRefreshNotice : public FrozenRecord {
public:
    // The branch given is the one the notice must be for.
    CallCenterRefreshNotice(const Json& object, std::string_view branchId);

    const std::string& requestId() const noexcept { return fields_.requestId; }
    // The notice's own spelling, which may differ in case from the branch id passed in.
    const std::string& branchId() const noexcept { return fields_.branchId; }

private:
    struct Fields {
        std::string requestId;
        std::string branchId;
    };
    static Fields read(const Json& notice, std::string_view branchId);

    Fields fields_;
};

// One stock row of a completed refresh.
class CallCenterInventoryRow : public FrozenRecord {
public:
    explicit CallCenterInventoryRow(const Json& object);

    const std::string& stockId() const noexcept { return fields_.stockId; }
    const std::string& batchId() const noexcept { return fields_.batchId; }
    // In base units, none negative.
    const Quantity& physical() const noexcept { return fields_.physical; }
    const Quantity& hold() const noexcept { return fields_.hold; }
    const Quantity& quarantine() const noexcept { return fields_.quarantine; }
    const Quantity& available() const noexcept { return fields_.available; }
    // In the box's price, zero or more; none when the service sent null.
    const std::optional<Money>& boxPrice() const noexcept { return fields_.boxPrice; }
    // None when the row left the flag out, which is not the same as false; callers decide what an
    // absent flag means.
    const std::optional<bool>& inventoryInitialized() const noexcept { return fields_.inventoryInitialized; }
    const std::optional<bool>& initializationAllowsSale() const noexcept { return fields_.initializationAllowsSale; }

private:
    struct Fields {
        std::string stockId;
        std::string batchId;
        // Starting values only: read replaces all four or throws, so a zero seen through an
        // accessor came from the row.
        Quantity physical = Quantity::fromUnits(0);
        Quantity hold = Quantity::fromUnits(0);
        Quantity quarantine = Quantity::fromUnits(0);
        Quantity available = Quantity::fromUnits(0);
        std::optional<Money> boxPrice;
        std::optional<bool> inventoryInitialized;
        std::optional<bool> initializationAllowsSale;
    };
    static Fields read(const Json& row);

    Fields fields_;
};

// The service's answer to the Main's completion of a refresh, checked
// against the notice and the proof the Main sent.
class CallCenterRefreshCompletion : public PlainJsonRecord {
public:
    // The revision comes before the sequence. Both have the same type, so swapped arguments would
    // compile and then be compared with the wrong members.
    CallCenterRefreshCompletion(std::string text, const ProtocolInt64& lastAppliedBranchRevision,
                                const ProtocolInt64& lastCommittedLocalSequence, std::string_view mainId,
                                const CallCenterRefreshNotice& notice);

    const std::string& id() const noexcept { return fields_.id; }
    // Dereferenced without a test: read sets the time or throws, so a constructed completion has
    // one.
    const ProtocolInstant& completedAt() const noexcept { return *fields_.completedAt; }
    const std::vector<CallCenterInventoryRow>& inventory() const noexcept { return fields_.inventory; }

private:
    struct Fields {
        std::string id;
        std::optional<ProtocolInstant> completedAt;
        std::vector<CallCenterInventoryRow> inventory;
    };
    static Fields read(const Json& completion, const ProtocolInt64& lastAppliedBranchRevision,
                       const ProtocolInt64& lastCommittedLocalSequence, std::string_view mainId,
                       const CallCenterRefreshNotice& notice);

    Fields fields_;
};

// The call centre's view of a refresh it asked for, pending or completed.
class CallCenterHumanRefresh : public PlainJsonRecord {
public:
    // Both the branch and the refresh id must match the text, so an answer to another request is
    // refused even when it is well formed.
    CallCenterHumanRefresh(std::string text, std::string_view branchId, std::string_view refreshId);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& mainId() const noexcept { return fields_.mainId; }
    // False means pending, as no other state is accepted.
    bool completed() const noexcept { return fields_.completed; }
    // None while pending.
    const std::optional<ProtocolInt64>& sequence() const noexcept { return fields_.sequence; }
    const std::optional<ProtocolInt64>& revision() const noexcept { return fields_.revision; }
    const std::optional<ProtocolInstant>& completedAt() const noexcept { return fields_.completedAt; }
    // Once completed this holds a list, possibly empty; an empty list means no stock rows, while
    // none means no result yet.
    const std::optional<std::vector<CallCenterInventoryRow>>& inventory() const noexcept { return fields_.inventory; }

private:
    struct Fields {
        std::string id;
        std::string mainId;
        bool completed = false;
        // These four are set together on completion or not at all, so completed answers for each
        // of them.
        std::optional<ProtocolInt64> sequence;
        std::optional<ProtocolInt64> revision;
        std::optional<ProtocolInstant> completedAt;
        std::optional<std::vector<CallCenterInventoryRow>> inventory;
    };
    static Fields read(const Json& refresh, const std::string& text, std::string_view branchId,
                       std::string_view refreshId);

    Fields fields_;
};

}  // namespace tovera
