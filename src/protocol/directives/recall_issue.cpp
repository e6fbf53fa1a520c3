/*
 * Checks a recall request and the service's answer to it. RecallIssueRequest takes the compared
 * values out of the request object. RecallIssueResponse::verify first requires status 201, then
 * builds a RecallIssuedRoot, whose constructor throws unless the answer repeats the request's
 * values and names the given user as issuer.
 */
#include "protocol/directives/recall_issue.h"

#include <utility>

#include "protocol/core/bounded_text.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxReasonUnits = 2000;

// Equal texts, or both absent: a null or missing source reference is none.
bool sameSourceReference(const Json& root, const std::optional<std::string>& requested) {
    const Json* value = findMember(root, "source_reference");
    if (value == nullptr || value->is_null()) {
        return !requested;
    }
    // A requested reference matches only a string with exactly the same characters; a value that
    // was not requested is refused as well.
    return requested && value->is_string() && value->get_ref<const std::string&>() == *requested;
}

}  // namespace

RecallIssueRequest::RecallIssueRequest(const Json& object) : FrozenRecord(object), fields_(read(object)) {}

RecallIssueRequest::Fields RecallIssueRequest::read(const Json& object) {
    receiptFields(object, {"request_id", "pharmacy_id", "manufacturing_batch_id", "reason"}, {"source_reference"});
    // The request ID is checked here but not kept in the fields.
    uuidField(object, "request_id");
    std::string pharmacyId = uuidField(object, "pharmacy_id");
    std::string manufacturingBatchId = uuidField(object, "manufacturing_batch_id");
    std::string reason = stringField(object, "reason");
    const Json* sourceReference = findMember(object, "source_reference");
    // The source reference may be left out, but a member that is present must be a string, so an
    // explicit null is refused. The answer is treated more loosely: there sameSourceReference
    // takes null as none.
    if (!isBoundedNonBlank(reason, kMaxReasonUnits) || (sourceReference != nullptr && !sourceReference->is_string())) {
        throw FormatException("Recall reason/source reference differs");
    }
    return Fields{std::move(pharmacyId), std::move(manufacturingBatchId), std::move(reason),
                  sourceReference != nullptr ? std::optional<std::string>(sourceReference->get<std::string>())
                                             : std::nullopt};
}

RecallIssuedRoot::RecallIssuedRoot(std::string rawResponse, std::string_view userId,
                                   const RecallIssueRequest& request)
    : PlainJsonRecord(std::move(rawResponse)), fields_(read(toJson(), userId, request)) {}

RecallIssuedRoot::Fields RecallIssuedRoot::read(const Json& root, std::string_view userId,
                                                const RecallIssueRequest& request) {
    Fields fields;
    fields.id = uuidField(root, "id");
    const std::string issuedBy = uuidField(root, "issued_by_user_id");
    const Json* pharmacy = findMember(root, "pharmacy_id");
    const Json* batch = findMember(root, "manufacturing_batch_id");
    // The pharmacy, batch and user IDs are compared without regard to case, while the reason and
    // source reference must match as written. The null tests come before the dereferences, and the
    // short-circuit keeps a missing member from being read.
    const bool same = pharmacy != nullptr && sameIdIgnoringCase(*pharmacy, request.pharmacyId()) && batch != nullptr &&
                      sameIdIgnoringCase(*batch, request.manufacturingBatchId()) && sameIdIgnoringCase(Json(issuedBy), userId) &&
                      memberIs(root, "reason", request.reason()) &&
                      sameSourceReference(root, request.sourceReference()) && memberIs(root, "status", "ACTIVE") &&
                      memberIs(root, "issuance_kind", "HUMAN");
    if (!same) {
        throw FormatException("Original Human Recall root differs");
    }
    // The three instants are read for their checks only; just the recall's ID is kept.
    responseInstantField(root, "effective_at");
    responseInstantField(root, "created_at");
    responseInstantField(root, "updated_at");
    return fields;
}

RecallIssuedRoot RecallIssueResponse::verify(const RecallIssueRequest& request, std::string_view userId) const {
    // The status is tested before the body is parsed, so an error answer is reported as a wrong
    // status and not as a malformed recall.
    if (statusCode != 201) {
        throw FormatException("Direct Recall issuance201 required");
    }
    return RecallIssuedRoot(rawResponse, userId, request);
}

}  // namespace tovera
