/*
 * Runs a round on each timer tick that collects the ids of unsettled requests and has the
 * controller read them one at a time.
 */
#include "features/call_center/call_center_recheck.h"

#include <string>
#include <vector>

#include "features/call_center/human_call_center_controller.h"
#include "platform/scheduler.h"

namespace tovera {

CallCenterRecheck::CallCenterRecheck(HumanCallCenterController& controller, Scheduler& scheduler)
    : controller_(&controller), timer_(scheduler.every(kEvery, [this] { QCoro::Task<void> round = checkAll(); })) {}

CallCenterRecheck::~CallCenterRecheck() = default;

QCoro::Task<void> CallCenterRecheck::checkAll() {
    if (*checking_ || !controller_) co_return;
    const std::shared_ptr<bool> checking = checking_;
    *checking = true;
    // Ids are copied out first because the list may change while a reading is awaited.
    std::vector<std::string> open;
    for (const SentCallCenterRequest& row : controller_->requests()) {
        const std::string state = row.state();
        if (state == "PENDING" || state == "UNKNOWN" || state == "SENDING") open.push_back(row.id());
    }
    QPointer<HumanCallCenterController> controller = controller_;
    for (const std::string& id : open) {
        // Ends the round early once the controller is gone or busy; the flag is still lowered
        // below.
        if (!controller || controller->busy()) break;
        QCoro::Task<void> reading = controller->recheckRequest(id);
        co_await std::move(reading);
    }
    *checking = false;
}

}  // namespace tovera
