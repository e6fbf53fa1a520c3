#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <cstdio>
#include <functional>

namespace tovera::test {

// How long a wait may take before it is taken for a hang. No condition comes
// near it, even on a loaded machine under the sanitizers; it only turns a wait
// that nothing ends into a failure with the caller's words, well before the
// test runner's timeout kills the test without them.
inline constexpr std::chrono::minutes kHangBound{3};

// As below, with a bound of the caller's own: false when the condition still
// does not hold after it.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Runs the event loop until the condition holds. True once it holds, for the
// assertions that read it; false, said on the error stream, when it has not
// held within the hang bound.
inline bool waitUntil(const std::function<bool()>& condition) {
    if (waitUntil(condition, kHangBound)) return true;
    std::fprintf(stderr, "waitUntil: the condition did not hold within %lld minutes\n",
                 static_cast<long long>(kHangBound.count()));
    return false;
}

}  // namespace tovera::test
