#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;
struct LotSearch;

// The lot-price calls of one signed-in user: find a branch's lots with their
// prices, and change one lot's box price against the price it had. The client
// must outlive it and every call it started.
class CloudLotPrices {
public:
    CloudLotPrices(HumanCloudClient& client, HumanLoginResponse login);

    QCoro::Task<std::vector<Json>> search(std::string branchId, LotSearch search) const;
    // `expectedPrice` is the price the user saw, none when the lot had none.
    QCoro::Task<void> change(std::string lotId, std::string requestId, std::optional<std::string> expectedPrice,
                             std::string newPrice, std::optional<std::string> reason) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
