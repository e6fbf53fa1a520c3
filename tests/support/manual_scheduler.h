#pragma once

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scheduler.h"
#include "support/manual_clock.h"

namespace tovera::test {

// A scheduler whose time moves only through advance(), on a ManualClock:
// timers fire at their own instants, in order, with the clock set to each
// instant as it fires; posted tasks run once the current step is done.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) {}

    std::unique_ptr<ScheduledTimer> once(std::chrono::microseconds delay, Callback fire) override;
    std::unique_ptr<ScheduledTimer> every(std::chrono::microseconds period, Callback fire) override;
    void post(QObject* context, Callback task) override;

    // Moves the clock `span` on, firing every timer that falls due on the way
    // and running the posted tasks after each; then the clock stands at the end.
    void advance(std::chrono::microseconds span);
    // Runs the posted tasks, and those they post, now.
    void runPosted();
    // Timers that can still fire.
    std::size_t activeTimers() const;

private:
    struct Entry {
        UtcDateTime due;
        std::chrono::microseconds period{0};
        Callback fire;
        std::uint64_t order = 0;
        bool alive = true;
    };
    struct Posted {
        QPointer<QObject> context;
        Callback task;
    };
    class Handle;

    std::unique_ptr<ScheduledTimer> add(std::chrono::microseconds delay, std::chrono::microseconds period, Callback fire);
    std::shared_ptr<Entry> nextDue(UtcDateTime until) const;

    ManualClock& clock_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<Posted> posted_;
    std::uint64_t added_ = 0;
};

}  // namespace tovera::test
