#pragma once

#include <QCoro/QCoroTask>

#include <string>

#include "protocol/identity/user_identity.h"
#include "protocol/sales/loyalty_records.h"

namespace tovera {

class HumanCloudClient;

// A customer's points as the service keeps them, read for one signed-in user.
// The client outlives it.
class CloudCustomerPoints {
public:
    CloudCustomerPoints(HumanCloudClient& client, HumanLoginResponse login) : client_(&client), login_(std::move(login)) {}

    // Fails before sending for an id that is not UUID-shaped.
    QCoro::Task<CustomerLoyalty> points(std::string customerId) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
