#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_execution_authority.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainServerClock;
class MainStorage;
class MainSyncHealth;

// Assembles runtime snapshots on the application thread: the database's part
// in one read job, then the in-memory health, the server clock and the
// callbacks. Caches nothing between reads.
class MainStatusReader {
public:
    // Whether the new business day is due; absent counts as not due.
    using NewDayDue = std::function<QCoro::Task<bool>()>;
    // The call-centre pass's status; absent gives the status before any pass.
    using CallCenterStatus = std::function<QCoro::Task<CallCenterActivity>()>;

    MainStatusReader(MainStorage& storage, MainLoginResponse login, MainBusinessDay days,
                     const MainSyncHealth& health, const MainServerClock& serverClock, NewDayDue newDayDue,
                     CallCenterStatus callCenter, std::optional<MainExecutionAuthority> execution = std::nullopt);

    // `lastFailure` becomes the snapshot's error. Any failing step fails the read.
    QCoro::Task<MainRuntimeSnapshot> read(std::exception_ptr lastFailure) const;

private:
    MainStorage& storage_;
    MainLoginResponse login_;
    MainBusinessDay days_;
    const MainSyncHealth& health_;
    const MainServerClock& serverClock_;
    NewDayDue newDayDue_;
    CallCenterStatus callCenter_;
    // Asked whether the clock holds business up; without it the snapshot never says so.
    std::optional<MainExecutionAuthority> execution_;
};

}  // namespace tovera
