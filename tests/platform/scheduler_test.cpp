#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

#include "platform/scheduler.h"

namespace tovera {
namespace {

using namespace std::chrono_literals;

TEST(QtScheduler, TimersAndPostedTasksRunOnTheEventLoopUnlessStoppedOrOrphaned) {
    QtScheduler scheduler;
    int fired = 0;
    int stopped = 0;
    int posted = 0;
    auto timer = scheduler.once(0us, [&] { ++fired; });
    auto cancelled = scheduler.once(0us, [&] { ++stopped; });
    cancelled.reset();
    auto context = std::make_unique<QObject>();
    scheduler.post(context.get(), [&] { ++posted; });
    scheduler.post(context.get(), [&] { ++posted; });
    EXPECT_EQ(fired + posted, 0) << "nothing runs before the current event is done";
    // A timer of no delay is due at the first pass of the loop; the bound only
    // keeps a fault from hanging the test.
    for (int pass = 0; pass < 100 && fired == 0; ++pass) QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(posted, 2);

    scheduler.post(context.get(), [&] { ++posted; });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 2) << "a task whose context is gone does not run";
}

}  // namespace
}  // namespace tovera
