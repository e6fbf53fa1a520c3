#pragma once

#include <string>
#include <utility>

#include "protocol/sync/operation_envelope.h"

namespace tovera {

// The stored, replayable result of one local command: what an idempotent retry
// of the same request is answered with.
class StoredLocalResult {
public:
    StoredLocalResult(std::string requestId, std::string intentHash, std::string resultJson,
                      OperationEnvelope envelope)
        : requestId_(std::move(requestId)),
          intentHash_(std::move(intentHash)),
          resultJson_(std::move(resultJson)),
          envelope_(std::move(envelope)) {}

    const std::string& requestId() const noexcept { return requestId_; }
    const std::string& intentHash() const noexcept { return intentHash_; }
    // The result map as insertion-order JSON text.
    const std::string& resultJson() const noexcept { return resultJson_; }
    // The envelope the command wrote to the outbox.
    const OperationEnvelope& envelope() const noexcept { return envelope_; }

private:
    std::string requestId_;
    std::string intentHash_;
    std::string resultJson_;
    OperationEnvelope envelope_;
};

}  // namespace tovera
