#pragma once

#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

namespace tovera::test {

// Ends the test program: a task still running refers to the test's stack, so
// neither giving up on it nor letting the test go on would be safe.
[[noreturn]] inline void stopOverrunningTask(std::chrono::milliseconds bound) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: the task did not finish within %lld ms; ending the test program\n",
                 test ? test->test_suite_name() : "", test ? test->name() : "",
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Runs a task to completion on the current event loop. Exceptions of the task
// reach the caller. No clock bounds it unless the caller gives a bound, so a
// loaded machine only makes it longer; a task that has not finished within a
// given bound ends the test program with that reason.
template <typename T>
T runTask(QCoro::Task<T> task, std::optional<std::chrono::milliseconds> bound = std::nullopt) {
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    // Named, so its captures outlive every suspension of the coroutine.
    auto watcher = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(0);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    auto running = watcher();
    if (!finished) {
        if (bound) QTimer::singleShot(*bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!finished) stopOverrunningTask(*bound);
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace tovera::test
