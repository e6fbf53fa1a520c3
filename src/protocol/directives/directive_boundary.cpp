/*
 * Validates boundary and drain authorization requests, and checks the answers to them against what
 * was sent. Each request reads its members into typed fields during construction, so a malformed
 * one throws and never exists. Each receipt takes an already validated request and compares its
 * JSON with the answer; a receipt that was constructed therefore confirms the request it was
 * given.
 */
#include "protocol/directives/directive_boundary.h"

#include "protocol/core/members.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {

DirectiveBoundaryRequest::DirectiveBoundaryRequest(const Json& object) : FrozenRecord(object), fields_(read(object)) {}

DirectiveBoundaryRequest::Fields DirectiveBoundaryRequest::read(const Json& object) {
    receiptFields(object, {"id", "directive_id", "payload_hash", "expected_retry_count", "full_sync_run_id",
                           "drain_through_local_sequence", "captured_at"});
    std::string id = directiveUuid(object, "id");
    std::string directiveId = directiveUuid(object, "directive_id");
    // Checked for form only; the value is not kept in Fields.
    directiveUuid(object, "full_sync_run_id");
    std::string payloadHash = directiveHash(object, "payload_hash");
    const int expectedRetryCount = attemptField(object, "expected_retry_count");
    const ProtocolInt64 sequence = int64Field(object, "drain_through_local_sequence");
    // The recovery check later computes B+1 in 64 bits; with B at the maximum that would overflow,
    // so the value is refused here.
    if (sequence.value() == ProtocolInt64::maximum) {
        throw FormatException("Boundary must leave room for B+1");
    }
    return Fields{std::move(id), std::move(directiveId), std::move(payloadHash), expectedRetryCount, sequence,
                  directiveInstantField(object, "captured_at")};
}

DirectiveDrainAuthorizationRequest::DirectiveDrainAuthorizationRequest(const Json& object)
    : FrozenRecord(object), fields_(read(object)) {}

DirectiveDrainAuthorizationRequest::Fields DirectiveDrainAuthorizationRequest::read(const Json& object) {
    Fields fields;
    receiptFields(object, {"id", "directive_id", "payload_hash", "expected_retry_count", "boundary_id"});
    directiveUuid(object, "id");
    fields.directiveId = directiveUuid(object, "directive_id");
    fields.boundaryId = directiveUuid(object, "boundary_id");
    fields.payloadHash = directiveHash(object, "payload_hash");
    fields.expectedRetryCount = attemptField(object, "expected_retry_count");
    return fields;
}

DirectiveBoundaryReceipt::DirectiveBoundaryReceipt(std::string_view answerText, int fullSyncRetryCount,
                                                   const DirectiveBoundaryRequest& request,
                                                   const MainStoreScope& scope, std::string_view sessionId)
    : PlainJsonRecord(std::string(answerText)) {
    const Json answer = toJson();
    directiveScopeCheck(answer, scope);
    if (directiveUuid(answer, "session_id") != sessionId ||
        attemptField(answer, "full_sync_retry_count") != fullSyncRetryCount) {
        throw FormatException("Original boundary receipt differs");
    }
    const Json sent = request.toJson();
    // The loop runs over the sent members, so extra members in the answer are ignored, while a
    // missing one or a text in place of an integer is refused.
    for (const auto& [key, value] : sent.items()) {
        const Json* echoed = findMember(answer, key);
        if (echoed == nullptr || !sameTextOrInteger(*echoed, value)) {
            throw FormatException("Original boundary receipt differs");
        }
    }
}

DirectiveDrainAuthorizationReceipt::DirectiveDrainAuthorizationReceipt(
    std::string_view answerText, const DirectiveDrainAuthorizationRequest& request)
    : PlainJsonRecord(std::string(answerText)) {
    const Json answer = toJson();
    const Json sent = request.toJson();
    Json echoed = Json::object();
    // Copies just the members that were sent, so additional ones in the answer do not matter. A
    // missing member becomes null, which cannot match the text or integer sent.
    for (const auto& [key, value] : sent.items()) {
        const Json* member = findMember(answer, key);
        echoed[key] = member != nullptr ? *member : Json();
    }
    // Rebuilding a request from the echo applies the same field rules to it as to the original
    // before the two canonical texts are compared.
    const DirectiveDrainAuthorizationRequest read(echoed);
    if (WireJson::canonical(read.toJson()) != WireJson::canonical(sent)) {
        throw FormatException("Original Recall drain authorization response differs");
    }
}

}  // namespace tovera
