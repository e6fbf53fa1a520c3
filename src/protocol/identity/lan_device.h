#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The identity a terminal presents to the Main in its LAN request headers. It
// sits below the app because the LAN client writes it and the Main's LAN host
// reads it; this computer's own value is made by the app's DeviceIdentity.
namespace tovera {

using LanHeaders = std::vector<std::pair<std::string, std::string>>;

struct LanDevice {
    static constexpr const char* kPlatformHeader = "x-tovera-platform";
    static constexpr const char* kAppVersionHeader = "x-tovera-app-version";
    static constexpr const char* kDeviceNameHeader = "x-tovera-device-name";

    std::optional<std::string> platform;
    std::optional<std::string> appVersion;
    std::optional<std::string> deviceName;

    // One header per present field; the name keeps only printable ASCII.
    LanHeaders toHeaders() const;
    // What another terminal sent, bounded and cleaned; never fails.
    static LanDevice fromHeaders(const LanHeaders& headers);
};

}  // namespace tovera
