/*
 * Turns JSON about directives into checked objects: each constructor does its checks while it
 * runs, and the mismatches tested here throw a FormatException. DirectiveReport builds on the
 * other types. It parses its nested response as a DirectiveDeliveryRecord and its nested request
 * as a retry or failure request, then compares the two with the report's own members.
 */
#include "protocol/directives/directive_reports.h"

#include "protocol/core/members.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/core/failures.h"

namespace tovera {

DirectiveAckRequest::DirectiveAckRequest(const Json& object) : FrozenRecord(object) {
    receiptFields(object, {"application_id", "application_hash", "payload_hash"});
    applicationId_ = directiveUuid(object, "application_id");
    // Both hashes are read for their checks alone; only the application ID is kept.
    directiveHash(object, "application_hash");
    directiveHash(object, "payload_hash");
}

// The base is built first, so read() can work on the JSON that toJson() gives back from it.
DirectiveDeliveryRecord::DirectiveDeliveryRecord(std::string_view answerText, std::string_view directiveId,
                                                 const MainStoreScope& scope)
    : PlainJsonRecord(std::string(answerText)), fields_(read(toJson(), directiveId, scope)) {}

DirectiveDeliveryRecord::Fields DirectiveDeliveryRecord::read(const Json& answer, std::string_view directiveId,
                                                              const MainStoreScope& scope) {
    Fields fields;
    directiveScopeCheck(answer, scope);
    if (directiveUuid(answer, "id") != directiveId) {
        throw FormatException("Wrong directive response ID");
    }
    fields.hash = directiveHash(answer, "payload_hash");
    fields.state = stringField(answer, "state");
    fields.attempt = attemptField(answer, "retry_count");
    if (!isDirectiveDeliveryState(fields.state)) {
        throw FormatException("Invalid directive state");
    }
    return fields;
}

DirectiveReport::DirectiveReport(std::string_view reportText, std::string_view directiveId,
                                 const MainStoreScope& scope)
    : PlainJsonRecord(std::string(reportText)) {
    // Held in a named local because request below is a reference taken from it and is used until
    // the end of the constructor.
    const Json report = toJson();
    const std::string action = stringField(report, "action");
    const Json& request = objectField(report, "request");
    const std::string id = directiveUuid(report, "id");
    const int retryCount = attemptField(report, "retry_count");
    directiveUuid(report, "session_id");
    directiveHash(report, "request_hash");
    // Goes back to text because the delivery record takes text; that way the scope, directive ID
    // and state checks apply here too.
    const DirectiveDeliveryRecord response(plainJsonText(objectField(report, "response")), directiveId, scope);

    // The answer a report's request must have had: FAILED at the same attempt,
    // or PENDING at the next one.
    std::string requestId;
    // With retry_count 2, the request must expect 2 and the response must be FAILED at attempt 2.
    if (action == "FAILURE") {
        const DirectiveFailureRequest failure(request);
        if (failure.expectedRetryCount() != retryCount || failure.payloadHash() != response.hash() ||
            response.state() != "FAILED" || response.attempt() != retryCount) {
            throw FormatException("Failure report response differs");
        }
        requestId = failure.requestId();
    } else if (action == "RETRY") {
        // With retry_count 2, the response must be PENDING at attempt 3. The sum is done in long
        // long, so the largest int does not overflow when one is added.
        const DirectiveRetryRequest retry(request);
        if (retry.expectedRetryCount() != retryCount || retry.payloadHash() != response.hash() ||
            response.state() != "PENDING" || static_cast<long long>(response.attempt()) != retryCount + 1LL) {
            throw FormatException("Retry report response differs");
        }
        requestId = retry.requestId();
    } else {
        throw FormatException("Unknown directive report action");
    }
    // Both branches set requestId, so one comparison ties either kind of request to the report's
    // ID.
    if (requestId != id) {
        throw FormatException("Report request ID differs");
    }
}

}  // namespace tovera
