/*
 * Checks how the device describes itself: one shared description for the whole process, and a
 * device name worked out from the host name. The second test hands its host names straight to
 * describe, so trimming and the fixed name are checked whatever this computer is called.
 */
#include <gtest/gtest.h>

#include "ui/device_identity.h"

namespace tovera {
namespace {

TEST(DeviceIdentity, CurrentIsWorkedOutOnceForTheProcess) {
    const LanDevice& first = DeviceIdentity::current();
    const LanDevice& second = DeviceIdentity::current();
    // The addresses are compared, since two separate descriptions with equal fields would pass a
    // comparison by value.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.platform, "WINDOWS");
    EXPECT_EQ(first.appVersion, "1.7.0");
    ASSERT_TRUE(first.deviceName.has_value());
    EXPECT_FALSE(first.deviceName->empty());
}

TEST(DeviceIdentity, DeviceNameIsTheTrimmedHostNameOrTheFixedName) {
    struct Case {
        std::string hostName;
        std::string deviceName;
    };
    const Case cases[] = {
        {"TILL-01", "TILL-01"},
        {"  counter pc \t\n", "counter pc"},
        {"\xC2\xA0" "front desk" "\xE3\x80\x80", "front desk"},  // no-break and ideographic spaces
        {"", "Windows computer"},
        {" \t \r\n ", "Windows computer"},
    };
    for (const Case& c : cases) {
        const LanDevice device = DeviceIdentity::describe(c.hostName);
        EXPECT_EQ(device.deviceName, c.deviceName) << c.hostName;
        EXPECT_EQ(device.platform, "WINDOWS");
        EXPECT_EQ(device.appVersion, "1.7.0");
    }
}

}  // namespace
}  // namespace tovera
