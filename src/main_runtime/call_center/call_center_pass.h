#pragma once

#include <QCoro/QCoroTask>

#include <optional>

#include "main_runtime/call_center/call_center_activity.h"

namespace tovera {

class CallCenterRefreshCoordinator;
class MainCallCenterOrderWorker;

// The call-centre work of one routine pass: the stock refreshes first, then
// the order requests, keeping what the pass achieved for the status.
class MainCallCenterPass {
public:
    MainCallCenterPass(CallCenterRefreshCoordinator& refreshes, MainCallCenterOrderWorker& orders)
        : refreshes_(refreshes), orders_(orders) {}

    // Never throws: each recovery's failure is kept in the activity.
    QCoro::Task<void> pass();
    // The last activity with the current unresolved flag; never throws.
    QCoro::Task<CallCenterActivity> status();

private:
    CallCenterRefreshCoordinator& refreshes_;
    MainCallCenterOrderWorker& orders_;
    CallCenterActivity last_;
};

}  // namespace tovera
