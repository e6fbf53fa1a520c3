#include "protocol/full_sync/full_sync_reports.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

FullSyncPause::FullSyncPause(ProtocolInt64 lastCommittedLocalSequence, std::int64_t retryCount)
    : lastCommittedLocalSequence_(lastCommittedLocalSequence), retryCount_(syncAttempt(Json(retryCount))) {}

FullSyncPause FullSyncPause::restore(std::string_view text) {
    const Json stored = syncObject(text);
    if (!memberIsTrue(stored, "in_flight_zero")) {
        throw FormatException("Invalid retained pause");
    }
    const ProtocolInt64 sequence = int64Field(stored, "last_committed_local_sequence");
    return FullSyncPause(sequence, attemptField(stored, "retry_count"));
}

Json FullSyncPause::toJson() const {
    return Json{
        {"last_committed_local_sequence", lastCommittedLocalSequence_.toWire()},
        {"in_flight_zero", true},
        {"retry_count", retryCount_},
    };
}

std::string FullSyncPause::hash() const { return WireJson::bundleHash(toJson()); }

FullSyncCompletion::FullSyncCompletion(std::string checkpointId, std::string checkpointHash, std::int64_t retryCount,
                                       ProtocolInt64 lastCommittedLocalSequence,
                                       ProtocolInt64 lastAppliedBranchRevision)
    : checkpointId_(std::move(checkpointId)),
      checkpointHash_(std::move(checkpointHash)),
      retryCount_(0),
      lastCommittedLocalSequence_(lastCommittedLocalSequence),
      lastAppliedBranchRevision_(lastAppliedBranchRevision) {
    requireUuidId(checkpointId_);
    ServerCommandHash::parse(checkpointHash_);
    retryCount_ = syncAttempt(Json(retryCount));
}

FullSyncCompletion FullSyncCompletion::restore(std::string_view text) {
    const Json stored = syncObject(text);
    if (!memberIsTrue(stored, "outbox_empty") || !memberIsTrue(stored, "in_flight_zero") ||
        !memberIsTrue(stored, "required_updates_applied")) {
        throw FormatException("Invalid retained completion");
    }
    std::string checkpointId = uuidField(stored, "checkpoint_id");
    std::string checkpointHash = stringField(stored, "checkpoint_hash");
    const int retryCount = attemptField(stored, "retry_count");
    const ProtocolInt64 sequence = int64Field(stored, "last_committed_local_sequence");
    const ProtocolInt64 revision = int64Field(stored, "last_applied_branch_revision");
    return FullSyncCompletion(std::move(checkpointId), std::move(checkpointHash), retryCount, sequence, revision);
}

Json FullSyncCompletion::toJson() const {
    return Json{
        {"checkpoint_id", lowerAscii(checkpointId_)},
        {"checkpoint_hash", checkpointHash_},
        {"outbox_empty", true},
        {"in_flight_zero", true},
        {"required_updates_applied", true},
        {"retry_count", retryCount_},
        {"last_committed_local_sequence", lastCommittedLocalSequence_.toWire()},
        {"last_applied_branch_revision", lastAppliedBranchRevision_.toWire()},
    };
}

std::string FullSyncCompletion::hash() const { return WireJson::bundleHash(toJson()); }

}  // namespace tovera
