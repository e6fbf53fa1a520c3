/*
 * Validates two requests about a directive attempt, a retry and a failure. Both constructors pass
 * their list of member names to receiptFields() before reading a value, then fill the shared id,
 * hash and retry count through readTechnicalFields().
 */
#include "protocol/directive_technical_requests.h"

#include "protocol/bounded_text.h"
#include "protocol/decode.h"
#include "protocol/directive_fields.h"
#include "protocol/failures.h"
#include "protocol/receipt_fields.h"
#include "protocol/sync_fields.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxCodeUnits = 64;
constexpr std::size_t kMaxMessageUnits = 2000;

DirectiveTechnicalFields readTechnicalFields(const Json& object) {
    std::string requestId = directiveUuid(object, "request_id");
    std::string payloadHash = directiveHash(object, "payload_hash");
    return {std::move(requestId), std::move(payloadHash), attemptField(object, "expected_retry_count")};
}

}  // namespace

DirectiveRetryRequest::DirectiveRetryRequest(const Json& object) : FrozenRecord(object) {
    receiptFields(object, {"request_id", "payload_hash", "expected_retry_count"});
    fields_ = readTechnicalFields(object);
}

DirectiveFailureRequest::DirectiveFailureRequest(const Json& object) : FrozenRecord(object) {
    receiptFields(object, {"request_id", "payload_hash", "expected_retry_count", "code", "message", "outcome"});
    fields_ = readTechnicalFields(object);
    const std::string code = stringField(object, "code");
    const std::string message = stringField(object, "message");
    // The outcome must be exactly UNKNOWN, and the lengths run from 1 to 64 units for the code and
    // 1 to 2000 for the message. Both texts are checked here but not copied into fields_.
    if (!memberIs(object, "outcome", "UNKNOWN") || !hasUnitLength(code, 1, kMaxCodeUnits) ||
        !hasUnitLength(message, 1, kMaxMessageUnits)) {
        throw FormatException("Exact UNKNOWN directive failure required");
    }
}

}  // namespace tovera
