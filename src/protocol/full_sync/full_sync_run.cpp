#include "protocol/full_sync/full_sync_run.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

bool isKnownState(std::string_view state) {
    return isOneOf(state, {"REQUESTED", "RECONCILING", "SUCCEEDED", "FAILED", "CONSUMED", "SUPERSEDED"});
}

bool isFinalized(std::string_view state) {
    return isOneOf(state, {"SUCCEEDED", "CONSUMED", "SUPERSEDED"});
}

MainStoreScope scopeField(const Json& run) {
    std::string pharmacyId = uuidField(run, "pharmacy_id");
    std::string branchId = uuidField(run, "branch_id");
    std::string terminalId = uuidField(run, "main_terminal_id");
    return MainStoreScope(std::move(pharmacyId), std::move(branchId), std::move(terminalId));
}

std::optional<ProtocolInt64> boundaryField(const Json& run, std::string_view key) {
    const auto text = nullableString(run, key);
    return text ? std::optional<ProtocolInt64>(ProtocolInt64::parse(*text)) : std::nullopt;
}

std::optional<std::string> optionalHashField(const Json& run, std::string_view key) {
    return nullableString(run, key) ? std::optional<std::string>(hashField(run, key)) : std::nullopt;
}

bool gateHeldField(const Json& run, std::string_view state) {
    const Json* gate = findMember(run, "gate_held");
    if (gate == nullptr || !gate->is_boolean() || !isKnownState(state)) {
        throw FormatException("Unsupported Full Sync state");
    }
    return gate->get<bool>();
}

bool expectedGate(std::string_view state, FullSyncReason reason) {
    if (state == "SUCCEEDED") {
        return holdsGateWhenSucceeded(reason);
    }
    return state != "CONSUMED" && state != "SUPERSEDED";
}

// Present as the same text, or absent or null when the run has none.
bool sameOptionalText(const Json& result, std::string_view key, const std::optional<std::string>& expected) {
    const Json* value = findMember(result, key);
    if (!expected) {
        return value == nullptr || value->is_null();
    }
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == *expected;
}

std::optional<std::string> wireText(const std::optional<ProtocolInt64>& value) {
    return value ? std::optional<std::string>(value->toWire()) : std::nullopt;
}

}  // namespace

FullSyncRun::FullSyncRun(std::string text, const Json& run)
    : storedText_(std::move(text)),
      id_(uuidField(run, "id")),
      scope_(scopeField(run)),
      sessionId_(uuidField(run, "session_id")),
      reason_(parseFullSyncReason(stringField(run, "reason"))),
      state_(stringField(run, "state")),
      retryCount_(attemptField(run, "retry_count")),
      pauseSequence_(boundaryField(run, "pause_sequence")),
      outgoingSequence_(boundaryField(run, "outgoing_sequence")),
      incomingRevision_(boundaryField(run, "incoming_revision")),
      pauseHash_(optionalHashField(run, "pause_hash")),
      completionHash_(optionalHashField(run, "completion_hash")),
      completionCheckpointHash_(optionalHashField(run, "completion_checkpoint_hash")),
      completionCheckpointId_(nullableString(run, "completion_checkpoint_id")),
      consumedRequestId_(nullableString(run, "consumed_request_id")),
      supersedesRunId_(nullableString(run, "supersedes_run_id")),
      result_(optionalOf(run, "result", objectField)),
      gateHeld_(gateHeldField(run, state_)) {
    checkInvariants();
}

void FullSyncRun::checkInvariants() const {
    if (gateHeld_ != expectedGate(state_, reason_)) {
        throw FormatException("Inconsistent Full Sync gate");
    }
    if (pauseHash_.has_value() != pauseSequence_.has_value() ||
        completionCheckpointId_.has_value() != completionCheckpointHash_.has_value()) {
        throw FormatException("Incomplete Full Sync proof fields");
    }
    for (const auto* id : {&completionCheckpointId_, &consumedRequestId_, &supersedesRunId_}) {
        if (id->has_value()) {
            requireUuidId(**id);
        }
    }
    if (state_ == "RECONCILING" && !pauseSequence_) {
        throw FormatException("Reconciliation lacks pause proof");
    }
    if (isFinalized(state_)) {
        if (!result_ || !outgoingSequence_ || !incomingRevision_ || !completionHash_ || !pauseSequence_ ||
            outgoingSequence_->compareTo(*pauseSequence_) < 0) {
            throw FormatException("Finalized run lacks original proof");
        }
        requireResult(*result_);
    }
    if (state_ == "CONSUMED" && !consumedRequestId_) {
        throw FormatException("Consumed run lacks request identity");
    }
}

FullSyncRun FullSyncRun::decode(std::string text) {
    const Json run = syncObject(text);
    return FullSyncRun(std::move(text), run);
}

FullSyncRun FullSyncRun::fromJson(std::string text, const Json& run) { return FullSyncRun(std::move(text), run); }

void FullSyncRun::requireContext(const FullSyncContext& context) const {
    if (id_ != context.runId() || scope_.key() != context.scope().key() || sessionId_ != context.sessionId() ||
        reason_ != context.reason()) {
        throw FormatException("Foreign Full Sync run/scope/session/reason");
    }
}

void FullSyncRun::requireResult(const Json& result) const {
    const bool matches =
        sameOptionalText(result, "run_id", id_) && sameOptionalText(result, "pharmacy_id", scope_.pharmacyId()) &&
        sameOptionalText(result, "branch_id", scope_.branchId()) &&
        sameOptionalText(result, "main_terminal_id", scope_.terminalId()) &&
        sameOptionalText(result, "session_id", sessionId_) &&
        sameOptionalText(result, "reason", std::string(fullSyncReasonText(reason_))) &&
        sameOptionalText(result, "outgoing_sequence", wireText(outgoingSequence_)) &&
        sameOptionalText(result, "incoming_revision", wireText(incomingRevision_)) &&
        sameOptionalText(result, "checkpoint_id", completionCheckpointId_) &&
        sameOptionalText(result, "checkpoint_hash", completionCheckpointHash_);
    if (!matches) {
        throw FormatException("Full Sync result does not match original proof");
    }
    instantField(result, "completed_at");
}

}  // namespace tovera
