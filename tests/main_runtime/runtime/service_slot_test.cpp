/*
 * Checks that a ServiceSlot refuses a second service and keeps the first, and that a FirstUseSlot
 * runs its builder once and then returns the same service.
 */
#include "main_runtime/runtime/service_slot.h"

#include <gtest/gtest.h>

namespace tovera {
namespace {

TEST(ServiceSlotTest, AWiredServiceIsNeverReplacedAndAFirstUseServiceIsBuiltOnce) {
    ServiceSlot<int> slot;
    slot.set(std::make_unique<int>(1));
    try {
        slot.set(std::make_unique<int>(2));
        ADD_FAILURE() << "wired twice";
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Main service already wired");
    }
    EXPECT_EQ(*slot, 1);

    FirstUseSlot<int> lazy;
    int builds = 0;
    // The built value is the build count, so a second build would return 2.
    const auto build = [&builds] { return std::make_unique<int>(++builds); };
    EXPECT_EQ(lazy.get(build), 1);
    EXPECT_EQ(lazy.get(build), 1);
    EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace tovera
