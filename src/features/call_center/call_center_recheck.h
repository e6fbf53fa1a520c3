#pragma once

#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace tovera {

class HumanCallCenterController;
class ScheduledTimer;
class Scheduler;

// Reads again, every 15 s, each sent request whose outcome can still change:
// a pending one, and one whose answer was lost or never came (in doubt or
// still sending), which is settled from the service's own view of it rather
// than sent again. A check the controller drops while it is busy waits for
// the next round. A failed check shows only in its row: the page's problem
// stays the user's own.
class CallCenterRecheck {
public:
    static constexpr std::chrono::seconds kEvery{15};

    CallCenterRecheck(HumanCallCenterController& controller, Scheduler& scheduler);
    ~CallCenterRecheck();

private:
    QCoro::Task<void> checkAll();

    QPointer<HumanCallCenterController> controller_;
    std::unique_ptr<ScheduledTimer> timer_;
    // Shared with a round under way, which may outlive this object.
    std::shared_ptr<bool> checking_ = std::make_shared<bool>(false);
};

}  // namespace tovera
