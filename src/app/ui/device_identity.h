#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovera {

// The identity a terminal presents to the Main and the cloud service. A field
// read from another terminal's headers may be absent; this computer's are set.
struct LanDevice {
    std::optional<std::string> platform;
    std::optional<std::string> appVersion;
    std::optional<std::string> deviceName;
};

// This computer's LanDevice, worked out once per process.
class DeviceIdentity {
public:
    // Built on the first call; later calls return the same object, even if the
    // host name changes while the app runs.
    static const LanDevice& current();

    // The LanDevice of a computer with this host name.
    static LanDevice describe(std::string_view hostName);
};

}  // namespace tovera
