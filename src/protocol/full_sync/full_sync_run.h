#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

// The service's record of one Full Sync run, as answered to every step. Its
// stored form is the answer text; keys beyond the known ones are ignored.
class FullSyncRun {
public:
    static FullSyncRun decode(std::string text);
    static FullSyncRun fromJson(std::string text, const Json& run);

    // Refuses a run that is not the one the context names.
    void requireContext(const FullSyncContext& context) const;
    // Refuses a result object that does not prove this run's completion.
    void requireResult(const Json& result) const;

    const std::string& storedText() const noexcept { return storedText_; }
    const std::string& id() const noexcept { return id_; }
    const std::string& sessionId() const noexcept { return sessionId_; }
    const std::string& state() const noexcept { return state_; }
    const MainStoreScope& scope() const noexcept { return scope_; }
    FullSyncReason reason() const noexcept { return reason_; }
    int retryCount() const noexcept { return retryCount_; }
    bool gateHeld() const noexcept { return gateHeld_; }
    const std::optional<ProtocolInt64>& pauseSequence() const noexcept { return pauseSequence_; }
    const std::optional<ProtocolInt64>& outgoingSequence() const noexcept { return outgoingSequence_; }
    const std::optional<ProtocolInt64>& incomingRevision() const noexcept { return incomingRevision_; }
    const std::optional<std::string>& pauseHash() const noexcept { return pauseHash_; }
    const std::optional<std::string>& completionHash() const noexcept { return completionHash_; }
    const std::optional<std::string>& completionCheckpointId() const noexcept { return completionCheckpointId_; }
    const std::optional<std::string>& completionCheckpointHash() const noexcept { return completionCheckpointHash_; }
    const std::optional<std::string>& consumedRequestId() const noexcept { return consumedRequestId_; }
    const std::optional<std::string>& supersedesRunId() const noexcept { return supersedesRunId_; }
    const std::optional<Json>& result() const noexcept { return result_; }

private:
    FullSyncRun(std::string text, const Json& run);

    void checkInvariants() const;

    // Declared in the order the fields are read, which decides the message of a faulty run.
    std::string storedText_;
    std::string id_;
    MainStoreScope scope_;
    std::string sessionId_;
    FullSyncReason reason_;
    std::string state_;
    int retryCount_;
    std::optional<ProtocolInt64> pauseSequence_;
    std::optional<ProtocolInt64> outgoingSequence_;
    std::optional<ProtocolInt64> incomingRevision_;
    std::optional<std::string> pauseHash_;
    std::optional<std::string> completionHash_;
    std::optional<std::string> completionCheckpointHash_;
    std::optional<std::string> completionCheckpointId_;
    std::optional<std::string> consumedRequestId_;
    std::optional<std::string> supersedesRunId_;
    std::optional<Json> result_;
    bool gateHeld_ = false;
};

}  // namespace tovera
