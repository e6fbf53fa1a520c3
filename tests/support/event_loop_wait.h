#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace tovera::test {

// Runs the event loop until the condition holds. No clock bounds the wait, so a
// loaded machine only makes it longer: a test whose condition never comes is
// ended by the test runner's timeout. True once it holds, for the assertions
// that read it.
inline bool waitUntil(const std::function<bool()>& condition) {
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// As above within the caller's bound: false when the condition still does not hold after it.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// What a bounded wait of one step of an end-to-end test allows: far above the
// step's run on a loaded machine and far below CI's limit, so that a condition
// that never comes fails the caller's assertion with its words instead of hanging.
inline constexpr std::chrono::minutes kStepBound{3};

inline bool waitBounded(const std::function<bool()>& condition) { return waitUntil(condition, kStepBound); }

}  // namespace tovera::test
