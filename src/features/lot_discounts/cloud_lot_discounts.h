#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// What a lot search looks for; empty texts are left out.
struct LotDiscountSearch {
    std::string query;
    std::optional<std::string> code;
    std::optional<std::string> batch;
    // Only the lots that have a discount now.
    bool discounted = false;
    // The one lot of this branch batch stock.
    std::optional<std::string> stock;
};

// The lot-discount calls of one signed-in user: list a branch's lots with
// their discounts, and set one lot's discount. Keeps nothing; failures pass
// through unchanged. The client must outlive it and every call it started.
class CloudLotDiscounts {
public:
    CloudLotDiscounts(HumanCloudClient& client, HumanLoginResponse login);

    // The lot rows of the branch ("Lot discount list required").
    QCoro::Task<std::vector<Json>> search(std::string branchId, LotDiscountSearch search = {}) const;
    // Completes once the service took the change; a none percent removes the
    // discount, `expectedPercent` is the one the user saw (none without one).
    QCoro::Task<void> set(std::string stockId, std::string requestId, std::optional<std::string> expectedPercent,
                          std::optional<std::string> percent) const;
    // Whether the pharmacy lets medicines take discounts: while it does not, a Main sells a medicine's
    // lot at its full price, whatever its discount.
    QCoro::Task<bool> medicinesDiscounted() const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
