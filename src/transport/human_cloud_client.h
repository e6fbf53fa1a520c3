#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"
#include "transport/cloud_transport.h"

namespace tovera {

// What one user-account call answered: its status and its body, decoded for
// the JSON kind or as text for the plain kind.
struct HumanAnswer {
    int status = 0;
    Json body;  // null for an empty JSON-kind body
};

// The user-account side's one client of the cloud service. It holds no
// sign-in state: every call takes the signed-in user's answer. It never
// retries; a call in doubt is settled by the caller reading the server's state.
class HumanCloudClient {
public:
    enum class AnswerKind { json, plain };

    explicit HumanCloudClient(std::string origin, CloudTransport::Settings settings = {});

    const std::string& origin() const noexcept { return origin_; }
    // Shared with the accounting client, with the same time-outs and language.
    CloudTransport& client() { return *client_; }

    // One call: any 2xx is returned; any other status is the problem read from
    // the body; a transport failure is logged and becomes the status-0 problem
    // "Unable to reach the configured cloud service". `data` goes out byte for byte.
    QCoro::Task<HumanAnswer> request(std::string path, std::string verb, std::optional<std::string> token = {},
                                     std::optional<std::string> data = {}, AnswerKind kind = AnswerKind::json);

    // The body as an object: "Object required".
    static Json object(const HumanAnswer& answer);
    // A bare array of objects: "Row list required".
    static std::vector<Json> rows(const HumanAnswer& answer);
    // The objects under "items": "Item list required".
    static std::vector<Json> items(const HumanAnswer& answer);
    // An object of the user's own pharmacy, compared exactly: "Pharmacy row required".
    static const Json& row(const HumanAnswer& answer, const HumanLoginResponse& login);
    // "/api/v1/inventory/branches/<branch>" for a valid branch identifier.
    static std::string branchPath(const std::string& branchId);

private:
    std::string origin_;
    std::unique_ptr<CloudTransport> client_;
};

}  // namespace tovera
