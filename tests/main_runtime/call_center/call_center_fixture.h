#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/call_center/call_center_requests.h"
#include "main_runtime/call_center/order_worker.h"
#include "main_runtime/sales/order_service_fixture.h"

namespace tovera::test {

// A call-centre order worker of the seeded Main's session, holding its lease,
// whose pending requests, sale context and routine reports are the test's.
class CallCenterWorkerTest : public OrderServiceTest {
protected:
    void SetUp() override;

    // The worker of another sign-in of this Main, holding the lease from now on.
    std::unique_ptr<MainCallCenterOrderWorker> workerOf(const std::string& sessionId);
    void holdLease(const std::string& sessionId);

    CallCenterOrderPass pass() { return runTask(worker_->recover()); }
    // Marks every upload so far as applied by the cloud service.
    void settleUploads();
    std::optional<Json> journal(const std::string& kind, const std::string& id);
    std::vector<std::string> ids(const std::map<std::string, std::exception_ptr>& failures);
    std::string messageOf(const std::exception_ptr& failure);

    MainLoginResponse loginOf(const std::string& sessionId) const;

    std::string sessionId_;
    std::vector<CallCenterOrderView> pending_;
    MainSaleContext context_ = kCounter;
    RoutineReport report_;
    int wakes_ = 0;
    unsigned long long attempts_ = 0;
    std::unique_ptr<MainCallCenterOrderWorker> worker_;
};

}  // namespace tovera::test
