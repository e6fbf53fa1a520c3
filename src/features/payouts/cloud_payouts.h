#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// The findings of the service on the user's branches: payout differences and
// cash-short shifts, each as the checks answer gives them.
struct PayoutChecks {
    std::vector<Json> differences;
    std::vector<Json> shortShifts;

    bool isEmpty() const noexcept { return differences.empty() && shortShifts.empty(); }
};

// Every payout call of one signed-in user, each under its bearer token. The
// client outlives it.
class CloudPayouts {
public:
    CloudPayouts(HumanCloudClient& client, HumanLoginResponse login) : client_(&client), login_(std::move(login)) {}

    const HumanLoginResponse& login() const noexcept { return login_; }

    QCoro::Task<std::vector<Json>> list(std::string branchId) const;
    QCoro::Task<Json> draw(std::string branchId, std::string requestId, std::string amount,
                           std::optional<std::string> categoryId, std::optional<std::string> reason,
                           std::optional<std::string> shiftId = std::nullopt) const;
    QCoro::Task<PayoutChecks> checks() const;
    QCoro::Task<void> dismissDifference(std::string id) const;
    QCoro::Task<std::vector<Json>> expenseCategories() const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
