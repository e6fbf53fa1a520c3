#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/call_center/call_center_activity.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/shift_to_close.h"
#include "protocol/core/business_days.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/full_sync/full_sync_entry.h"
#include "protocol/sync/required_work.h"

namespace tovera {

// A picture of the Main's state for the screens, taken once and never
// updated: the screens read it instead of the database.
struct MainRuntimeSnapshot {
    std::string appliedRevision;
    // Canonical decimal; none before the first command.
    std::optional<std::string> lastSequence;
    std::optional<std::string> checkpointId;
    // Gate name to owner.
    std::map<std::string, std::string> gates;
    std::vector<RemoteRequiredWork> requiredWork;
    bool bootstrapReady = false;
    bool released = false;
    std::optional<FullSyncEntry> lastFullSync;
    // The failure of the operation that produced this snapshot, or a surfaced problem.
    std::exception_ptr error;
    std::optional<RecordedBusinessDay> businessDay;
    // The clock the branch works by; the Main's pages show their times on it. None for a pharmacy no longer active.
    std::optional<MainPharmacyClock> pharmacyClock;
    // The day's opening as "HH:MM" on the pharmacy's clock, the clock its business day starts by.
    std::optional<std::string> dayOpenedAt;
    bool newDayDue = false;
    std::optional<StockCountReadback> count;
    // The recorded day has had its FULL or CYCLE Count: no other starts before the next day.
    bool dayCountTaken = false;
    CallCenterActivity callCenter;
    bool uploadsPaused = false;
    std::optional<UtcDateTime> lastCleanSync;
    std::int64_t pendingUploads = 0;
    bool uploadProblem = false;
    bool unsupportedRejection = false;
    // The change of the server's feed this Main refused: routine sync takes in nothing after it.
    std::optional<FeedRefusal> feedRefusal;
    std::optional<ShiftToClose> shiftToClose;
    // A paid return neither recorded nor cancelled: Count, a new day and logout wait for it.
    bool unresolvedPaidReturn = false;
    // Server time minus local time; none before any answer carried a server time.
    std::optional<std::chrono::microseconds> serverOffset;
    // This computer's clock reads earlier than a time the service stamped, by
    // at least this much: no sale or other business can be recorded.
    std::optional<std::chrono::microseconds> clockHoldsBusiness;

    // More than the server clock's limit away either way; exactly the limit is not off.
    bool clockOff() const noexcept;
    // Not all synced yet: first setup unfinished, no clean sync since the
    // app started, an upload not applied or the server's work unresolved.
    bool waitsForSync() const noexcept;
};

}  // namespace tovera
