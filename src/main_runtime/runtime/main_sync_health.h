#pragma once

#include <optional>

#include "main_runtime/sync/feed_failures.h"
#include "protocol/core/business_days.h"

namespace tovera {

class Clock;
struct RoutineReport;
struct UploadProgress;

// The upload health that the screens show, kept in memory from routine
// sync's reports: a new runtime starts with no clean sync recorded.
class MainSyncHealth {
public:
    explicit MainSyncHealth(const Clock& clock) : clock_(clock) {}

    // Each report overwrites the flags and the feed's refusal; only a clean cycle stamps the last clean sync.
    // True when what the status shows of it changed: a flag, or the first clean sync.
    bool observe(const RoutineReport& report);
    // A drain run outside routine sync sets the flags alone. True when one changed.
    bool observeUpload(const UploadProgress& upload);

    bool uploadsPaused() const noexcept { return uploadsPaused_; }
    bool uploadProblem() const noexcept { return uploadProblem_; }
    bool unsupportedRejection() const noexcept { return unsupportedRejection_; }
    const std::optional<UtcDateTime>& lastCleanSync() const noexcept { return lastCleanSync_; }
    // The change the feed stopped at, until a cycle goes past it.
    const std::optional<FeedRefusal>& feedRefusal() const noexcept { return feedRefusal_; }

private:
    const Clock& clock_;
    bool uploadsPaused_ = false;
    bool uploadProblem_ = false;
    bool unsupportedRejection_ = false;
    std::optional<UtcDateTime> lastCleanSync_;
    std::optional<FeedRefusal> feedRefusal_;
};

}  // namespace tovera
