#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace tovera {

// A timer started by a Scheduler; it stops for good when destroyed.
class ScheduledTimer {
public:
    virtual ~ScheduledTimer() = default;
};

// Where engines put the work that waits on time. Everything runs on the thread
// of the caller's event loop; tests drive a manual scheduler instead.
class Scheduler {
public:
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    // `fire` once, `delay` from now.
    [[nodiscard]] virtual std::unique_ptr<ScheduledTimer> once(std::chrono::microseconds delay, Callback fire) = 0;
    // `fire` every `period`, the first time one period from now.
    [[nodiscard]] virtual std::unique_ptr<ScheduledTimer> every(std::chrono::microseconds period, Callback fire) = 0;
    // `task` after the current event is done, unless `context` is gone by then.
    virtual void post(QObject* context, Callback task) = 0;
};

// The scheduler over QTimers and the event loop of the calling thread.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTimer> once(std::chrono::microseconds delay, Callback fire) override;
    std::unique_ptr<ScheduledTimer> every(std::chrono::microseconds period, Callback fire) override;
    void post(QObject* context, Callback task) override;
};

}  // namespace tovera
