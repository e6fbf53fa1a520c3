/*
 * Checks the two technical requests about a directive, retry and failure. Both constructors check
 * the member set first and then fill the same three shared fields through readTechnicalFields; the
 * failure request goes on to check its code, message and outcome.
 */
#include "protocol/directives/directive_technical_requests.h"

#include "protocol/core/bounded_text.h"
#include "protocol/core/members.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxCodeUnits = 64;
constexpr std::size_t kMaxMessageUnits = 2000;

// A text member of minUnits to maxUnits code units; anything else, null and
// other types included, is not.
bool isTextOfLength(const Json& object, std::string_view key, std::size_t minUnits, std::size_t maxUnits) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_string() &&
           hasUnitLength(value->get_ref<const std::string&>(), minUnits, maxUnits);
}

// The fields are returned in the declaration order of DirectiveTechnicalFields, which the braced
// return relies on.
DirectiveTechnicalFields readTechnicalFields(const Json& object) {
    std::string requestId = directiveUuid(object, "request_id");
    std::string payloadHash = directiveHash(object, "payload_hash");
    return {std::move(requestId), std::move(payloadHash), attemptField(object, "expected_retry_count")};
}

}  // namespace

DirectiveRetryRequest::DirectiveRetryRequest(const Json& object) : FrozenRecord(object) {
    // The list differs from the failure request's, so each constructor names its own members
    // before the shared read.
    receiptFields(object, {"request_id", "payload_hash", "expected_retry_count"});
    fields_ = readTechnicalFields(object);
}

DirectiveFailureRequest::DirectiveFailureRequest(const Json& object) : FrozenRecord(object) {
    receiptFields(object, {"request_id", "payload_hash", "expected_retry_count", "code", "message", "outcome"});
    fields_ = readTechnicalFields(object);
    // Code, message and outcome are checked but get no field of their own. A code of 64 units
    // passes and one of 65 is refused, as is any outcome but UNKNOWN.
    if (!isTextOfLength(object, "code", 1, kMaxCodeUnits) || !isTextOfLength(object, "message", 1, kMaxMessageUnits) ||
        !memberIs(object, "outcome", "UNKNOWN")) {
        throw FormatException("Exact UNKNOWN directive failure required");
    }
}

}  // namespace tovera
