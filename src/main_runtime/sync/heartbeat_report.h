#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_execution_authority.h"
#include "protocol/sync/main_heartbeat_report.h"

namespace tovera {

class MainLanSessions;
class MainStorage;

// Gathers the facts the Main's heartbeat tells the cloud service: its day,
// its pending uploads, its last clean sync and its child terminals as their
// LAN sessions show them.
class MainHeartbeatReporter {
public:
    // When the last clean routine cycle ended, as the runtime's sync health knows it.
    using LastCleanSync = std::function<std::optional<UtcDateTime>()>;

    // `deviceName` is this computer's; "Main" is reported without one.
    MainHeartbeatReporter(MainStorage& storage, MainBusinessDay businessDay, MainExecutionAuthority authority,
                          std::shared_ptr<const MainLanSessions> lanSessions, LastCleanSync lastCleanSync,
                          std::optional<std::string> deviceName);

    QCoro::Task<MainHeartbeatReport> build() const;

private:
    MainStorage& storage_;
    MainBusinessDay businessDay_;
    MainExecutionAuthority authority_;
    std::shared_ptr<const MainLanSessions> lanSessions_;
    LastCleanSync lastCleanSync_;
    std::optional<std::string> deviceName_;
};

}  // namespace tovera
