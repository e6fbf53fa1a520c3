#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// The Main's report that its uploads are frozen and drained.
class FullSyncPause {
public:
    // A retry count outside 0 ..= 2147483647 is "Invalid Full Sync attempt".
    FullSyncPause(ProtocolInt64 lastCommittedLocalSequence, std::int64_t retryCount);

    static FullSyncPause restore(std::string_view text);

    const ProtocolInt64& lastCommittedLocalSequence() const noexcept { return lastCommittedLocalSequence_; }
    int retryCount() const noexcept { return retryCount_; }

    Json toJson() const;
    // The bundle hash of toJson: the service answers it as "pause_hash".
    std::string hash() const;

private:
    ProtocolInt64 lastCommittedLocalSequence_;
    int retryCount_;
};

// The Main's report that it installed the checkpoint and applied the required work.
class FullSyncCompletion {
public:
    FullSyncCompletion(std::string checkpointId, std::string checkpointHash, std::int64_t retryCount,
                       ProtocolInt64 lastCommittedLocalSequence, ProtocolInt64 lastAppliedBranchRevision);

    static FullSyncCompletion restore(std::string_view text);

    const std::string& checkpointId() const noexcept { return checkpointId_; }
    const std::string& checkpointHash() const noexcept { return checkpointHash_; }
    int retryCount() const noexcept { return retryCount_; }
    const ProtocolInt64& lastCommittedLocalSequence() const noexcept { return lastCommittedLocalSequence_; }
    const ProtocolInt64& lastAppliedBranchRevision() const noexcept { return lastAppliedBranchRevision_; }

    // The checkpoint id travels in lower case.
    Json toJson() const;
    // The bundle hash of toJson: the service answers it as "completion_hash".
    std::string hash() const;

private:
    std::string checkpointId_;
    std::string checkpointHash_;
    int retryCount_;
    ProtocolInt64 lastCommittedLocalSequence_;
    ProtocolInt64 lastAppliedBranchRevision_;
};

}  // namespace tovera
