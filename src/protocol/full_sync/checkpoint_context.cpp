/*
 * Holds the identity of a checkpoint request and moves it between memory, its stored JSON and the
 * request body. restore parses the stored text and goes through the constructor, so loaded and
 * newly made contexts pass the same checks; toJson must keep writing the keys that restore reads.
 */
#include "protocol/full_sync/checkpoint_context.h"

#include <utility>

#include "protocol/full_sync/checkpoint_readers.h"
#include "protocol/core/members.h"

namespace tovera {

CheckpointContext::CheckpointContext(MainStoreScope scope, std::string sessionId, std::string runId,
                                     std::string checkpointId, std::int64_t retryCount, ProtocolInt64 afterSequence)
    : scope_(std::move(scope)),
      sessionId_(std::move(sessionId)),
      runId_(std::move(runId)),
      checkpointId_(std::move(checkpointId)),
      retryCount_(0),
      afterSequence_(afterSequence) {
    // The parameters have been moved from, so the members are checked. The count arrives in 64
    // bits and is narrowed only after the range check: 2147483648 is refused rather than wrapped,
    // and the 0 set above lasts only until then.
    scope_.validate();
    requireUuidId(sessionId_);
    requireUuidId(runId_);
    requireUuidId(checkpointId_);
    requireCheckpointSmallInteger(retryCount, "retry_count");
    retryCount_ = static_cast<int>(retryCount);
}

CheckpointContext CheckpointContext::restore(std::string_view text) {
    const Json stored = checkpointObject(text);
    // Each member is read into a local because C++ leaves the evaluation order of function
    // arguments open; the order here decides which fault is reported first.
    std::string pharmacyId = uuidField(stored, "pharmacy_id");
    std::string branchId = uuidField(stored, "branch_id");
    std::string mainId = uuidField(stored, "main_id");
    std::string sessionId = uuidField(stored, "session_id");
    std::string runId = uuidField(stored, "run_id");
    const int retryCount = checkpointSmallInteger(findMember(stored, "retry_count"), "retry_count");
    std::string checkpointId = uuidField(stored, "checkpoint_id");
    const ProtocolInt64 afterSequence = int64Field(stored, "after_sequence");
    return CheckpointContext(MainStoreScope(std::move(pharmacyId), std::move(branchId), std::move(mainId)),
                             std::move(sessionId), std::move(runId), std::move(checkpointId), retryCount,
                             afterSequence);
}

Json CheckpointContext::toJson() const {
    return Json{
        {"pharmacy_id", scope_.pharmacyId()},
        {"branch_id", scope_.branchId()},
        {"main_id", scope_.terminalId()},
        {"session_id", sessionId_},
        {"run_id", runId_},
        {"retry_count", retryCount_},
        {"checkpoint_id", checkpointId_},
        {"after_sequence", afterSequence_.toWire()},
    };
}

Json CheckpointContext::captureRequest(const CheckpointCaptureSwitches& switches) const {
    Json body{
        {"checkpoint_id", checkpointId_},
        {"run_id", runId_},
        {"after_sequence", afterSequence_.toWire()},
    };
    // An unwanted dataset leaves its key out altogether instead of sending a negative value; with
    // the default switches the body has just the three members above.
    const auto ask = [&body](bool wanted, const char* key, const char* value) {
        if (wanted) {
            body[key] = value;
        }
    };
    ask(switches.creditSnapshot, "credit_snapshot", "1");
    ask(switches.productNames, "product_names", "1");
    ask(switches.managementPayouts, "management_payouts", "1");
    ask(switches.lotDiscounts, "lot_discounts", "1");
    ask(switches.loyalty, "loyalty", "1");
    ask(switches.separateCatalogue, "catalogue", "separate");
    return body;
}

}  // namespace tovera
