#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "protocol/identity/user_identity.h"
#include "protocol/returns/return_request.h"

namespace tovera {

class HumanCloudClient;

// The approvals page's data source: the return requests of the signed-in
// user's pharmacy, read and decided under the login answer it was given.
class CloudReturnApprovals {
public:
    // `client` outlives every call.
    CloudReturnApprovals(HumanCloudClient& client, HumanLoginResponse login);

    QCoro::Task<std::vector<ReturnRequest>> waiting() const;
    QCoro::Task<std::vector<ReturnRequest>> decided() const;
    // The decided request; a refusal without a reason sends none.
    QCoro::Task<ReturnRequest> decide(std::string id, bool approve, std::optional<std::string> reason) const;

private:
    HumanCloudClient* client_;
    HumanLoginResponse login_;
};

}  // namespace tovera
