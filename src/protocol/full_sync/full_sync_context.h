#pragma once

#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// Why a Full Sync run was asked for.
enum class FullSyncReason { user, server, callCenter, count, newDay, logout, bootstrap };

// The member whose wire text is exactly the text; else "Unknown Full Sync reason".
FullSyncReason parseFullSyncReason(std::string_view text);
std::string_view fullSyncReasonText(FullSyncReason reason);
// Whether a SUCCEEDED run of this reason still holds the branch's Full Sync gate.
bool holdsGateWhenSucceeded(FullSyncReason reason);

// The identity of one Full Sync run as the Main knows it.
class FullSyncContext {
public:
    FullSyncContext(MainStoreScope scope, std::string sessionId, std::string runId, FullSyncReason reason);

    // The stored form read back; other keys are ignored.
    static FullSyncContext restore(std::string_view text);

    const MainStoreScope& scope() const noexcept { return scope_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    const std::string& runId() const noexcept { return runId_; }
    FullSyncReason reason() const noexcept { return reason_; }

    // The stored form.
    Json toJson() const;
    // The body that asks the service for the run.
    Json request() const;

private:
    MainStoreScope scope_;
    std::string sessionId_;
    std::string runId_;
    FullSyncReason reason_;
};

}  // namespace tovera
