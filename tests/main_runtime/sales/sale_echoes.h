#pragma once

#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {

// The cloud service's side of one Main's sales: the sale operations it
// received, and the echo of each as the service sends it back, an exact copy
// of what was sent.
class SaleEchoes {
public:
    explicit SaleEchoes(std::string mainTerminalId) : mainTerminalId_(std::move(mainTerminalId)) {}

    // Keeps a sale operation as received.
    void receive(const OperationEnvelope& event) { received_.push_back(event); }
    // The order echo ("POS_ORDER/2" payload) of a received event, from it,
    // its order's received approval and the captures received up to it.
    Json order(const OperationEnvelope& event) const;
    // Receives `event` and answers its feed changes as FakeBranchService::Echo does.
    std::vector<Json> changes(const OperationEnvelope& event);

private:
    const OperationEnvelope& approvalOf(const Json& eventPayload) const;
    Json capturesThrough(const OperationEnvelope& event, const std::string& orderId) const;

    std::string mainTerminalId_;
    std::vector<OperationEnvelope> received_;
};

}  // namespace tovera::test
