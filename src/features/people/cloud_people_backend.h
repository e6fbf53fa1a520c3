#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// The people pages' calls to the service, each one request of the signed-in
// user under its bearer token. The client outlives it.
class CloudPeopleBackend {
public:
    CloudPeopleBackend(HumanCloudClient& client, HumanLoginResponse login) : client_(&client), login_(std::move(login)) {}

    HumanCloudClient& client() const noexcept { return *client_; }
    const HumanLoginResponse& login() const noexcept { return login_; }

    // The first page of at most 100 customers matching the query.
    QCoro::Task<std::vector<Json>> customers(std::string query) const;
    // The customer's saved address rows.
    QCoro::Task<std::vector<Json>> addresses(std::string customerId) const;
    QCoro::Task<Json> addCustomer(std::string requestId, Json fields) const;
    QCoro::Task<Json> addAddress(std::string customerId, Json address) const;
    QCoro::Task<Json> changeCustomer(std::string customerId, Json fields) const;
    QCoro::Task<void> deleteCustomer(std::string customerId) const;
    // At most 200 suppliers.
    QCoro::Task<std::vector<Json>> suppliers() const;
    QCoro::Task<Json> addSupplier(std::string requestId, std::string name, std::optional<std::string> phone) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
