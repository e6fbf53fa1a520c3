/*
 * Fires timers and posted tasks on a clock that the test moves. once() and every() both become an
 * entry shared between the list and the returned handle, and destroying the handle marks the entry
 * dead. advance() runs the waiting tasks, then repeatedly takes the earliest live entry due, sets
 * the clock to its instant, fires it and drains the tasks it posted.
 */
#include "support/manual_scheduler.h"

#include <algorithm>
#include <utility>

namespace tovera::test {

class ManualScheduler::Handle final : public ScheduledTimer {
public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    // Only marks the entry, which stays in entries_ until the sweep that follows a firing, so
    // nextDue() and activeTimers() must both test alive.
    ~Handle() override { entry_->alive = false; }

private:
    std::shared_ptr<Entry> entry_;
};

std::unique_ptr<ScheduledTimer> ManualScheduler::once(std::chrono::microseconds delay, Callback fire) {
    return add(delay, std::chrono::microseconds{0}, std::move(fire));
}

std::unique_ptr<ScheduledTimer> ManualScheduler::every(std::chrono::microseconds period, Callback fire) {
    return add(period, period, std::move(fire));
}

std::unique_ptr<ScheduledTimer> ManualScheduler::add(std::chrono::microseconds delay,
                                                     std::chrono::microseconds period, Callback fire) {
    auto entry = std::make_shared<Entry>(Entry{clock_.now() + delay, period, std::move(fire), added_++, true});
    entries_.push_back(entry);
    return std::make_unique<Handle>(std::move(entry));
}

void ManualScheduler::post(QObject* context, Callback task) { posted_.push_back({context, std::move(task)}); }

void ManualScheduler::runPosted() {
    while (!posted_.empty()) {
        Posted next = std::move(posted_.front());
        // Removed before it runs, since the task may post more and so grow posted_.
        posted_.erase(posted_.begin());
        if (next.context) next.task();
    }
}

std::shared_ptr<ManualScheduler::Entry> ManualScheduler::nextDue(UtcDateTime until) const {
    std::shared_ptr<Entry> next;
    for (const auto& entry : entries_) {
        if (!entry->alive || entry->due > until) continue;
        if (!next || entry->due < next->due || (entry->due == next->due && entry->order < next->order)) next = entry;
    }
    return next;
}

void ManualScheduler::advance(std::chrono::microseconds span) {
    const UtcDateTime end = clock_.now() + span;
    runPosted();
    while (const std::shared_ptr<Entry> entry = nextDue(end)) {
        clock_.set(entry->due);
        // Rescheduled from its due time before it fires: a 10 ms period advanced by 25 ms fires at
        // 10 and 20, then waits for 30.
        if (entry->period.count() > 0) {
            entry->due += entry->period;
        } else {
            entry->alive = false;
        }
        // A copy: the callback may stop or replace its own timer.
        const Callback fire = entry->fire;
        fire();
        runPosted();
        std::erase_if(entries_, [](const auto& e) { return !e->alive; });
    }
    clock_.set(end);
}

std::size_t ManualScheduler::activeTimers() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive; }));
}

}  // namespace tovera::test
