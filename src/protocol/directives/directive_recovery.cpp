/*
 * Reads back a directive's recorded history and refuses it unless its parts agree with one
 * another. RetailDirectiveRecovery works in a fixed order over shared members: the delivery sets
 * id, hash, attempt and state; the intent is compared with these and sets the kind; drain
 * authorization, boundary and application are then tested against what was gathered. The last
 * three are optional, but an application needs a boundary. A failed check throws from the
 * constructor, so no half-filled record remains.
 */
#include "protocol/directives/directive_recovery.h"

#include "protocol/core/decode.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/directives/retail_directive_application.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

// The member as an object when present and not null.
const Json* optionalObject(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    // Absent and null both mean "not recorded"; another value goes through objectField(), so a
    // wrong type is not mistaken for absence.
    return value == nullptr || value->is_null() ? nullptr : &objectField(object, key);
}

}  // namespace

DirectiveOwnerResult::DirectiveOwnerResult(std::string_view answerText, std::string_view applicationId,
                                           std::string_view directiveId, std::string_view outcome)
    : PlainJsonRecord(std::string(answerText)) {
    const Json answer = toJson();
    // The caller's own outcome is tested first, so an unknown one is refused even if the answer
    // repeats it.
    if (!isDirectiveOutcome(outcome)) {
        throw FormatException("Invalid owner result outcome");
    }
    if (directiveUuid(answer, "application_id") != applicationId ||
        directiveUuid(answer, "directive_id") != directiveId || !memberIs(answer, "outcome", outcome)) {
        throw FormatException("Owner result identity/outcome differs");
    }
}

RecoveredDirectiveBoundary::RecoveredDirectiveBoundary(const Json& object)
    : PlainJsonRecord(plainJsonText(object)),
      request_(objectField(object, "request")),
      sessionId_(directiveUuid(object, "session_id")),
      fullSyncRetryCount_(attemptField(object, "full_sync_retry_count")) {}

RetailDirectiveRecovery::RetailDirectiveRecovery(std::string_view answerText, const MainStoreScope& scope)
    : PlainJsonRecord(std::string(answerText)) {
    const Json answer = toJson();
    const Json& delivery = objectField(answer, "delivery");
    const Json& intent = objectField(answer, "intent");
    // The order matters: checkIntent() needs id_ and hash_, and later steps need kind_ and
    // attempt_ too. readBoundary() also looks at drainAuthorization_, and readApplication() at
    // boundary_.
    readDelivery(delivery, scope);
    checkIntent(intent, scope);
    readDrainAuthorization(answer);
    readBoundary(answer);
    readApplication(answer);
    // Tested last because readApplication() sets applicationText_. The reverse is allowed: an
    // application may exist while the state is not yet ACKNOWLEDGED.
    if (state_ == "ACKNOWLEDGED" && !applicationText_) {
        throw FormatException("Directive ACK has no owner application");
    }
}

void RetailDirectiveRecovery::readDelivery(const Json& delivery, const MainStoreScope& scope) {
    directiveScopeCheck(delivery, scope);
    id_ = directiveUuid(delivery, "id");
    hash_ = stringField(delivery, "payload_hash");
    ServerCommandHash::parse(hash_);
    attempt_ = attemptField(delivery, "retry_count");
    state_ = stringField(delivery, "state");
    if (!isDirectiveDeliveryState(state_)) {
        throw FormatException("Invalid directive delivery state");
    }
}

void RetailDirectiveRecovery::checkIntent(const Json& intent, const MainStoreScope& scope) {
    if (directiveUuid(intent, "id") != id_ || directiveUuid(intent, "pharmacy_id") != scope.pharmacyId() ||
        directiveUuid(intent, "branch_id") != scope.branchId() || !memberIs(intent, "payload_hash", hash_)) {
        throw FormatException("Directive intent/delivery differs");
    }
    // Calls whose results are dropped, here and below, check form only; requested_by_user_id may
    // be absent or null.
    directiveUuid(intent, "request_id");
    if (const Json* user = findMember(intent, "requested_by_user_id"); user != nullptr && !user->is_null()) {
        directiveUuid(intent, "requested_by_user_id");
    }
    directiveInstantField(intent, "requested_at");
    objectField(intent, "payload");
    kind_ = stringField(intent, "kind");
    if (!isDirectiveKind(kind_)) {
        throw FormatException("Unknown directive kind");
    }
}

void RetailDirectiveRecovery::readDrainAuthorization(const Json& answer) {
    const Json* object = optionalObject(answer, "drain_authorization");
    if (object == nullptr) {
        return;
    }
    DirectiveDrainAuthorizationRequest authorization(*object);
    // A recorded attempt may be older than the current one: with attempt_ at 3, a retry count of 1
    // passes and 4 is refused.
    if (kind_ != "RECALL" || authorization.directiveId() != id_ || authorization.payloadHash() != hash_ ||
        authorization.expectedRetryCount() > attempt_) {
        throw FormatException("Recovered drain authorization belongs to another Recall or attempt");
    }
    drainAuthorization_.emplace(std::move(authorization));
}

void RetailDirectiveRecovery::readBoundary(const Json& answer) {
    const Json* object = optionalObject(answer, "boundary");
    if (object == nullptr) {
        return;
    }
    RecoveredDirectiveBoundary boundary(*object);
    // This reference points into the local boundary, so it must not be used after the move at the
    // end.
    const DirectiveBoundaryRequest& request = boundary.request();
    // A drain authorization names the boundary of another recall, so it may not point at this
    // directive's own.
    if (drainAuthorization_ && drainAuthorization_->boundaryId() == request.id()) {
        throw FormatException("Shared drain must reference another Recall boundary");
    }
    if (request.directiveId() != id_ || request.payloadHash() != hash_ || request.expectedRetryCount() > attempt_) {
        throw FormatException("Recovered boundary belongs to another intent/attempt");
    }
    boundary_.emplace(std::move(boundary));
}

void RetailDirectiveRecovery::readApplication(const Json& answer) {
    const Json* application = optionalObject(answer, "application");
    if (application == nullptr) {
        return;
    }
    std::string text = plainJsonText(*application);
    if (!boundary_) {
        throw FormatException("Application lacks original boundary");
    }
    const DirectiveBoundaryRequest& boundary = boundary_->request();
    const RetailDirectiveApplication payload(objectField(*application, "payload"), kind_);
    directiveHash(*application, "application_hash");
    const std::string applicationId = directiveUuid(*application, "id");
    // The retry count must equal the boundary's exactly, which is stricter than the upper limit
    // that readBoundary() applies against attempt_.
    if (payload.directiveId() != id_ || payload.payloadHash() != hash_ || payload.boundaryId() != boundary.id() ||
        payload.expectedRetryCount() != boundary.expectedRetryCount() ||
        !memberIs(*application, "outcome", payload.outcome())) {
        throw FormatException("Recovered application identity/boundary differs");
    }
    const ProtocolInt64 localSequence = int64Field(*application, "local_sequence", true);
    // With a boundary at 41 the application must be 42. The addition cannot overflow, since
    // DirectiveBoundaryRequest refuses the maximum.
    if (localSequence.value() != boundary.sequence().value() + 1) {
        throw FormatException("Recovered application identity/boundary differs");
    }
    // Built for its checks and then discarded.
    DirectiveOwnerResult(plainJsonText(objectField(*application, "result")), applicationId, id_, payload.outcome());
    // Stored after the checks above, so a set applicationText_ means that the application passed
    // them.
    applicationText_ = std::move(text);
}

Json RetailDirectiveRecovery::intent() const { return objectField(toJson(), "intent"); }

std::optional<Json> RetailDirectiveRecovery::application() const {
    if (!applicationText_) {
        return std::nullopt;
    }
    return syncObject(*applicationText_);
}

}  // namespace tovera
