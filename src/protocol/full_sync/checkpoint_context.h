#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// The datasets a capture request asks for beyond the baseline; each travels only when set.
struct CheckpointCaptureSwitches {
    bool creditSnapshot = false;
    bool lotDiscounts = false;
    bool loyalty = false;
    bool managementPayouts = false;
    bool productNames = false;
    bool separateCatalogue = false;
};

// The identity of one checkpoint request of the Main. The Main chooses the
// checkpoint id itself, so a capture asked again carries the same identity.
class CheckpointContext {
public:
    CheckpointContext(MainStoreScope scope, std::string sessionId, std::string runId, std::string checkpointId,
                      std::int64_t retryCount, ProtocolInt64 afterSequence);

    // The stored form read back; other keys are ignored.
    static CheckpointContext restore(std::string_view text);

    const MainStoreScope& scope() const noexcept { return scope_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    const std::string& runId() const noexcept { return runId_; }
    const std::string& checkpointId() const noexcept { return checkpointId_; }
    int retryCount() const noexcept { return retryCount_; }
    const ProtocolInt64& afterSequence() const noexcept { return afterSequence_; }

    // The stored form.
    Json toJson() const;
    // The body of a capture request; it carries neither scope, session nor attempt.
    Json captureRequest(const CheckpointCaptureSwitches& switches = {}) const;

private:
    MainStoreScope scope_;
    std::string sessionId_;
    std::string runId_;
    std::string checkpointId_;
    int retryCount_;
    ProtocolInt64 afterSequence_;
};

}  // namespace tovera
