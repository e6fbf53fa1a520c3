#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainStorage;

// Customers and suppliers belong to the cloud service: each change is a direct
// call, and the answer is kept as a local document so the Main's catalogue
// shows the party at once, before a checkpoint brings it the normal way.
class MainParties {
public:
    MainParties(MainStorage& storage, MainLoginResponse login, MainCloudClient& client);

    // The customer's id, which is the request id.
    QCoro::Task<std::string> addCustomer(std::string requestId, std::string name, std::vector<Json> addresses,
                                         std::optional<std::string> idNumber, std::optional<std::string> phone);
    QCoro::Task<void> changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                     std::optional<std::string> phone);
    QCoro::Task<Json> readCustomer(std::string customerId);
    // The supplier's id, which is the request id.
    QCoro::Task<std::string> addSupplier(std::string requestId, std::string name, std::optional<std::string> phone);

private:
    QCoro::Task<void> keep(std::string kind, std::string id, std::string rawJson);

    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
};

}  // namespace tovera
