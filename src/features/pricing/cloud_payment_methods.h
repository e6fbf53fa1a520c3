#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"
#include "transport/human_cloud_client.h"

namespace tovera {

// The payment-method calls of one signed-in user. The client must outlive it
// and every call it started.
class CloudPaymentMethods {
public:
    CloudPaymentMethods(HumanCloudClient& client, HumanLoginResponse login);

    QCoro::Task<std::vector<Json>> list() const;
    QCoro::Task<std::vector<Json>> bankAccounts() const;
    // None sends no arrival keys; an arrival with neither part clears it.
    QCoro::Task<Json> add(std::string requestId, std::optional<PaymentArrival> arrival, std::string kind,
                          std::string name) const;
    QCoro::Task<Json> change(std::string methodId, std::int64_t rowVersion, PaymentMethodChange change) const;
    QCoro::Task<void> remove(std::string methodId) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
