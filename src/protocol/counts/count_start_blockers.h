#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// A transfer of the branch that must be reconciled before a count can start.
class CountTransferBlocker {
public:
    CountTransferBlocker(const Json& object, const MainStoreScope& scope);

    const std::string& requestNumber() const noexcept { return fields_.requestNumber; }
    const std::string& category() const noexcept { return fields_.category; }
    const std::string& headerStatus() const noexcept { return fields_.headerStatus; }
    const std::string& reason() const noexcept { return fields_.reason; }
    const std::optional<std::string>& allocationId() const noexcept { return fields_.allocationId; }
    // Only the quantities given, in the order "heldQuantity",
    // "shippedRemainderQuantity", "baselineReceivedQuantity",
    // "currentReceivedQuantity", "outstandingQuantity".
    const std::vector<std::pair<std::string, Quantity>>& quantities() const noexcept {
        return fields_.quantities;
    }

private:
    struct Fields {
        std::string requestNumber;
        std::string category;
        std::string headerStatus;
        std::string reason;
        std::optional<std::string> allocationId;
        std::vector<std::pair<std::string, Quantity>> quantities;
    };
    static Fields read(const Json& object, const MainStoreScope& scope);

    Fields fields_;
};

// A stock hold that blocks a count.
class CountHoldBlocker {
public:
    explicit CountHoldBlocker(const Json& object);

    const std::optional<std::string>& lotId() const noexcept { return fields_.lotId; }
    const Quantity& heldQuantity() const noexcept { return fields_.heldQuantity; }

private:
    struct Fields {
        std::optional<std::string> lotId;
        Quantity heldQuantity;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// What a count start refused for unreconciled transfers names as its blockers.
class CountStartBlockers {
public:
    // None for any other failure, or for a problem of the wrong shape; a
    // malformed blocker list is logged under "count_start_blockers". Never throws.
    static std::optional<CountStartBlockers> fromProblem(const std::exception& error, const MainStoreScope& scope);

    const std::vector<CountTransferBlocker>& transfers() const noexcept { return transfers_; }
    const std::vector<CountHoldBlocker>& holds() const noexcept { return holds_; }

private:
    CountStartBlockers(std::vector<CountTransferBlocker> transfers, std::vector<CountHoldBlocker> holds)
        : transfers_(std::move(transfers)), holds_(std::move(holds)) {}

    std::vector<CountTransferBlocker> transfers_;
    std::vector<CountHoldBlocker> holds_;
};

}  // namespace tovera
