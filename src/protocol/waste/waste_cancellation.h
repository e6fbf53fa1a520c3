#pragma once

#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// A user's request to cancel a waste operation, with the reason as typed.
class WasteCancelRequest {
public:
    WasteCancelRequest(std::string requestId, std::string reason);

    const std::string& requestId() const noexcept { return requestId_; }
    const std::string& reason() const noexcept { return reason_; }
    // "request_id", "reason".
    Json toJson() const;

private:
    std::string requestId_;
    std::string reason_;
};

// The service's record of one cancellation, with the proof of the Main
// commands it concerns.
class WasteCancellation : public PlainJsonRecord {
public:
    WasteCancellation(const Json& object, std::string_view userId, std::string_view branchId,
                      std::string_view pharmacyId, const WasteCancelRequest& request, std::string_view wasteId);

    // "PENDING", "VOIDED" or "EXECUTED".
    const std::string& status() const noexcept { return fields_.status; }

private:
    struct Fields {
        std::string status;
    };
    static Fields read(const Json& object, std::string_view userId, std::string_view branchId,
                       std::string_view pharmacyId, const WasteCancelRequest& request, std::string_view wasteId);

    Fields fields_;
};

// The Main's report of how it settled a version-2 ("CANCEL") waste command.
class WasteCancellationReceiptRequest {
public:
    WasteCancellationReceiptRequest(std::string operationId, std::string payloadHash, std::string originalPayloadHash,
                                    std::string outcome);

    const std::string& operationId() const noexcept { return operationId_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    const std::string& originalPayloadHash() const noexcept { return originalPayloadHash_; }
    // "VOIDED" or "EXECUTED".
    const std::string& outcome() const noexcept { return outcome_; }

    // "operation_id", "payload_version" (2), "payload_hash", "original_payload_hash", "outcome".
    Json toJson() const;

private:
    std::string operationId_;
    std::string payloadHash_;
    std::string originalPayloadHash_;
    std::string outcome_;
};

// The service's receipt for the outcome the Main reported.
class WasteCancellationReceipt : public PlainJsonRecord {
public:
    WasteCancellationReceipt(const Json& object, std::string_view cancellationId, std::string_view terminalId,
                             const WasteCancellationReceiptRequest& request);
};

}  // namespace tovera
