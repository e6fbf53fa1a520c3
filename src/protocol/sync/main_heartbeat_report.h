#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/business_days.h"
#include "protocol/core/json.h"

namespace tovera {

// One terminal that may pair with this Main, as its LAN session shows it.
struct MainHeartbeatChild {
    std::string terminalId;
    std::string role;  // "SECONDARY" or "PAYMENT"
    bool connected = false;
    std::optional<UtcDateTime> lastSeenAt;
    std::optional<std::string> appVersion;
    std::optional<std::string> platform;
    std::optional<std::string> deviceName;

    Json toJson() const;
};

// The body of the Main's heartbeat: its own state and its terminals'.
struct MainHeartbeatReport {
    static constexpr const char* kAppVersion = "1.7.0";
    static constexpr const char* kPlatform = "WINDOWS";
    static constexpr std::size_t kDeviceNameLimit = 200;
    static constexpr std::size_t kChildLimit = 50;

    std::string deviceName;
    std::optional<std::string> businessDate;
    bool businessDayOpen = false;
    std::int64_t pendingUploads = 0;
    std::optional<UtcDateTime> lastSyncAt;
    std::vector<MainHeartbeatChild> children;

    // The device name cut to 200 characters, at most the first 50 children.
    Json toJson() const;
};

}  // namespace tovera
