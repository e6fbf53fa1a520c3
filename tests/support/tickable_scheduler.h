#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scheduler.h"

namespace tovera::test {

// The Qt scheduler, whose periodic timers a test may also fire at once, as if
// their period had just gone by: a run on real timers that needs one tick at
// a moment of its own, not whenever the wall clock brings it.
class TickableScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTimer> once(std::chrono::microseconds delay, Callback fire) override {
        return qt_.once(delay, std::move(fire));
    }

    std::unique_ptr<ScheduledTimer> every(std::chrono::microseconds period, Callback fire) override {
        auto held = std::make_shared<Callback>(std::move(fire));
        periodic_.push_back({period, held});
        std::weak_ptr<Callback> alive = held;
        std::unique_ptr<ScheduledTimer> timer = qt_.every(period, [alive] {
            if (const std::shared_ptr<Callback> fire = alive.lock()) (*fire)();
        });
        return std::make_unique<Handle>(std::move(timer), std::move(held));
    }

    void post(QObject* context, Callback task) override { qt_.post(context, std::move(task)); }

    // Fires every running timer of `period` now; their own beat goes on. The count fired.
    int tick(std::chrono::microseconds period) {
        std::erase_if(periodic_, [](const Periodic& timer) { return timer.fire.expired(); });
        std::vector<std::shared_ptr<Callback>> due;
        for (const Periodic& timer : periodic_) {
            if (timer.period != period) continue;
            if (std::shared_ptr<Callback> fire = timer.fire.lock()) due.push_back(std::move(fire));
        }
        for (const std::shared_ptr<Callback>& fire : due) (*fire)();
        return static_cast<int>(due.size());
    }

private:
    // A stopped timer drops its callback, so a tick can no longer reach its owner.
    class Handle final : public ScheduledTimer {
    public:
        Handle(std::unique_ptr<ScheduledTimer> timer, std::shared_ptr<Callback> fire)
            : timer_(std::move(timer)), fire_(std::move(fire)) {}

    private:
        std::unique_ptr<ScheduledTimer> timer_;
        std::shared_ptr<Callback> fire_;
    };
    struct Periodic {
        std::chrono::microseconds period;
        std::weak_ptr<Callback> fire;
    };

    QtScheduler qt_;
    std::vector<Periodic> periodic_;
};

}  // namespace tovera::test
