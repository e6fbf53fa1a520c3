#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/full_sync/full_sync_context.h"

namespace tovera {

class SqliteConnection;

// One business request for a Full Sync as the Main keeps it until its run is
// finished: a local_runtime_state row "MAIN_CONTROL/<session id>/<request id>".
class MainSyncControl {
public:
    // A new control: a new run and a new consumer identity for the request.
    MainSyncControl(std::string key, FullSyncReason reason, std::string runId, std::string consumerId,
                    std::optional<std::string> countType, std::vector<std::string> stockIds);

    // The stored row; fails with the malformed control's text.
    static MainSyncControl decode(std::string key, const std::string& rawJson);

    static std::string keyPrefix(const std::string& sessionId);
    static std::string key(const std::string& sessionId, const std::string& requestId);

    const std::string& key() const noexcept { return key_; }
    FullSyncReason reason() const noexcept { return reason_; }
    const std::string& runId() const noexcept { return runId_; }
    const std::string& consumerId() const noexcept { return consumerId_; }
    const std::optional<std::string>& countType() const noexcept { return countType_; }
    const std::vector<std::string>& stockIds() const noexcept { return stockIds_; }
    const std::optional<std::string>& businessDate() const noexcept { return businessDate_; }

    // Whether this control carries a request of that reason, Count type and
    // stock list; a control with a business date carries no request of
    // `synchronize`.
    bool carries(FullSyncReason reason, const std::optional<std::string>& countType,
                 const std::vector<std::string>& stockIds) const;

    // The stored object, keys in their fixed order.
    Json toJson() const;

private:
    MainSyncControl() = default;

    std::string key_;
    FullSyncReason reason_ = FullSyncReason::user;
    std::string runId_;
    std::string consumerId_;
    std::optional<std::string> countType_;
    std::vector<std::string> stockIds_;
    std::optional<std::string> businessDate_;
};

// The control rows of one Main session, read and written inside a job of the
// storage.
class MainSyncControlRows {
public:
    // Newest first, each decoded; a malformed row fails the read.
    static std::vector<MainSyncControl> ofSession(SqliteConnection& db, const std::string& sessionId);
    static std::optional<MainSyncControl> find(SqliteConnection& db, const std::string& key);
    // The control under its key: the one recorded before when it carries the
    // same request, else RequestIntentConflict; or this one, inserted now.
    static MainSyncControl record(SqliteConnection& db, const MainSyncControl& control);
    // The keys of this session's controls of that run.
    static std::vector<std::string> keysOfRun(SqliteConnection& db, const std::string& sessionId,
                                              const std::string& runId);
};

}  // namespace tovera
