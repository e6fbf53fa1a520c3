#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/call_center/order_worker.h"
#include "main_runtime/sales/order_service.h"

namespace tovera::test {

// The call-centre worker of one session of a seeded Main and the order service
// it decides through: it prices in the counter's sale context, its routine
// sync is always settled, and `pending` gives what the service lists.
class SessionCallCenter {
public:
    SessionCallCenter(MainStorage& storage, std::string sessionId, unsigned long long firstId,
                      std::function<std::vector<CallCenterOrderView>()> pending, std::function<void()> wake);

    MainCallCenterOrderWorker& worker() { return *worker_; }

private:
    std::string sessionId_;
    unsigned long long ids_;
    std::unique_ptr<MainOrderService> orders_;
    std::unique_ptr<MainCallCenterOrderWorker> worker_;
};

// The request numbered n, for one box, as this Main's service lists it.
CallCenterOrderView numberedRequest(unsigned long long n);

}  // namespace tovera::test
