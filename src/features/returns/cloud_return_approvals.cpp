#include "features/returns/cloud_return_approvals.h"

#include "transport/human_cloud_client.h"

namespace tovera {

CloudReturnApprovals::CloudReturnApprovals(HumanCloudClient& client, HumanLoginResponse login)
    : client_(&client), login_(std::move(login)) {}

// The client's calls take their arguments by value, so no call outlives what it needs here.
QCoro::Task<std::vector<ReturnRequest>> CloudReturnApprovals::waiting() const {
    return client_->paidReturnRequests(login_);
}

QCoro::Task<std::vector<ReturnRequest>> CloudReturnApprovals::decided() const {
    return client_->paidReturnRequests(login_, true);
}

QCoro::Task<ReturnRequest> CloudReturnApprovals::decide(std::string id, bool approve,
                                                        std::optional<std::string> reason) const {
    return client_->decidePaidReturnRequest(login_, std::move(id), approve, std::move(reason));
}

}  // namespace tovera
