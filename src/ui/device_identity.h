#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "protocol/identity/lan_device.h"

namespace tovera {

// This computer's LanDevice, worked out once per process.
class DeviceIdentity {
public:
    // Built on the first call; later calls return the same object, even if the
    // host name changes while the app runs.
    static const LanDevice& current();

    // The LanDevice of a computer with this host name.
    static LanDevice describe(std::string_view hostName);

    // Asks the device to keep its screen awake while the Main's LAN service
    // runs. A desktop's screen follows its own power settings, so this
    // completes at once.
    static QCoro::Task<void> keepScreenOn(bool on);
};

}  // namespace tovera
