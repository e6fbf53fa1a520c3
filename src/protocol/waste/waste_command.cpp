/*
 * Turns waste JSON into checked objects: commands, create, confirm and retry requests, and the
 * service's answers to them. The record constructors pass the JSON to their base class and then to
 * a static read, which throws when a rule is broken, so a finished object holds only fields that
 * passed. Answer types also take the request or identifiers they must agree with and refuse a
 * reply that belongs elsewhere. A created operation needs one more call, verifyCreate, to be
 * compared with what was asked. Field rules common to several records come from waste_fields.
 */
#include "protocol/waste/waste_command.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/waste/waste_fields.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

namespace {

// Shared by the command, the create request and the operation, so a reason code cannot fit in one
// of them and be too long for another.
constexpr std::size_t kMaxReasonCodeUnits = 100;

}  // namespace

WasteCommandManifest::WasteCommandManifest(const Json& payload, std::int64_t payloadVersion)
    : FrozenRecord(payload), fields_(read(payload, payloadVersion)) {}

WasteCommandManifest::Fields WasteCommandManifest::read(const Json& payload, std::int64_t payloadVersion) {
    // Presence alone counts for version 1: even an "action" of null is refused there. Version 2
    // needs exactly "CANCEL", and a version such as 3 fails both cases.
    const bool hasAction = payload.contains("action");
    const bool known = (payloadVersion == 1 && !hasAction) ||
                       (payloadVersion == 2 && memberIs(payload, "action", "CANCEL"));
    if (!known) {
        throw FormatException("Unsupported Waste manifest/action version");
    }
    // The calls are made for their checks and the results dropped; the values stay in the stored
    // payload, where wasteId() reads its own again.
    for (const std::string_view key :
         {"waste_id", "pharmacy_id", "branch_id", "inventory_lot_id", "branch_batch_stock_id"}) {
        uuidField(payload, key);
    }
    Quantity quantity = wasteQuantity(payload);
    wasteText(payload, "reason_code", kMaxReasonCodeUnits);
    wasteNotes(payload);
    std::optional<std::string> originalHash;
    // Only a cancellation refers back to an earlier command, so for version 1 these members are
    // not looked at and originalHash stays empty.
    if (payloadVersion == 2) {
        uuidField(payload, "cancellation_id");
        uuidField(payload, "original_operation_id");
        originalHash = hashField(payload, "original_payload_hash");
    }
    // The version is 1 or 2 by now, so narrowing it to int loses nothing.
    return Fields{static_cast<int>(payloadVersion), std::move(quantity), std::move(originalHash)};
}

std::string WasteCommandManifest::wasteId() const { return uuidField(toJson(), "waste_id"); }

WasteCreateRequest::WasteCreateRequest(const Json& object) : FrozenRecord(object), fields_(read(object)) {}

WasteCreateRequest::Fields WasteCreateRequest::read(const Json& object) {
    // "notes" is listed apart from the five other members because a request may leave it out.
    receiptFields(object, {"pharmacy_id", "branch_id", "inventory_lot_id", "base_unit_quantity", "reason_code"},
                  {"notes"});
    uuidField(object, "pharmacy_id");
    uuidField(object, "branch_id");
    std::string inventoryLotId = uuidField(object, "inventory_lot_id");
    Quantity quantity = wasteQuantity(object);
    std::string reasonCode = wasteText(object, "reason_code", kMaxReasonCodeUnits);
    return Fields{std::move(inventoryLotId), std::move(quantity), std::move(reasonCode), wasteNotes(object)};
}

WasteOperation::WasteOperation(const Json& object, std::string_view branchId, std::string_view pharmacyId,
                               const std::optional<std::string>& id)
    : PlainJsonRecord(plainJsonText(object)), fields_(read(object, branchId, pharmacyId, id)) {}

// Checks ownership first, then the fields, then that status and stock movement agree. A failure at
// any step throws out of the constructor, so no partly checked operation can reach a caller.
WasteOperation::Fields WasteOperation::read(const Json& object, std::string_view branchId,
                                            std::string_view pharmacyId, const std::optional<std::string>& id) {
    std::string operationId = uuidField(object, "id");
    const Json* pharmacy = findMember(object, "pharmacy_id");
    const Json* branch = findMember(object, "branch_id");
    // Pharmacy and branch must be present and match the caller's. The operation's own id is
    // compared only when the caller passes one; without it, any operation of that branch is
    // accepted.
    if (pharmacy == nullptr || !sameIdIgnoringCase(*pharmacy, pharmacyId) || branch == nullptr ||
        !sameIdIgnoringCase(*branch, branchId) || (id && !sameIdIgnoringCase(Json(operationId), *id))) {
        throw FormatException("Foreign Waste operation");
    }
    uuidField(object, "inventory_lot_id");
    uuidField(object, "created_by_user_id");
    Quantity quantity = wasteQuantity(object);
    wasteText(object, "reason_code", kMaxReasonCodeUnits);
    wasteNotes(object);
    const Json* statusValue = findMember(object, "status");
    if (!isOneOf(statusValue, {"DRAFT", "PENDING", "CONFIRMED", "CANCELLED"})) {
        throw FormatException("Unknown Waste status");
    }
    std::string status = statusValue->get<std::string>();
    std::optional<std::string> movementId = nullableString(object, "stock_movement_id");
    // A movement id must exist exactly when the status is "CONFIRMED". "PENDING" with an id
    // compares true with false and throws, and so does "CONFIRMED" without one.
    if (movementId.has_value() != (status == "CONFIRMED")) {
        throw FormatException("Waste status/movement differs");
    }
    // nullableString lets the member be missing or null, so the UUID check runs only once a value
    // is known to be there.
    if (movementId) {
        uuidField(object, "stock_movement_id");
    }
    responseInstantField(object, "created_at");
    responseInstantField(object, "updated_at");
    return Fields{std::move(operationId), std::move(quantity), std::move(status), std::move(movementId)};
}

// Pharmacy and branch are not compared again, since the constructor has already tied them to the
// caller's identifiers. Status is not compared either: a create may be answered with an operation
// in any accepted status.
void WasteOperation::verifyCreate(const WasteCreateRequest& request, std::string_view userId) const {
    const Json operation = toJson();
    const std::optional<std::string> notes = nullableString(operation, "notes");
    std::optional<std::string> requestNotes = request.notes();
    // Empty notes in the request count as no notes, so a request with "" matches an operation
    // whose notes are null or absent. Notes of blanks only are not folded and must come back
    // unchanged.
    if (requestNotes && requestNotes->empty()) {
        requestNotes.reset();
    }
    const bool same = sameIdIgnoringCase(operation.at("created_by_user_id"), userId) &&
                      sameIdIgnoringCase(operation.at("inventory_lot_id"), request.inventoryLotId()) &&
                      quantity().units() == request.quantity().units() &&
                      memberIs(operation, "reason_code", request.reasonCode()) && notes == requestNotes;
    if (!same) {
        throw FormatException("Created Waste differs from original intent");
    }
}

WasteConfirmRequest::WasteConfirmRequest(std::string requestId) : requestId_(std::move(requestId)) {
    // uuidField reads a member of an object, so the id is checked through the JSON that will be
    // sent. This needs requestId_ to be set already, which the initializer list ensures.
    uuidField(toJson(), "request_id");
}

Json WasteConfirmRequest::toJson() const { return Json{{"request_id", requestId_}}; }

WasteConfirmation::WasteConfirmation(const Json& object, std::string_view userId, std::string_view branchId,
                                     int statusCode, std::string_view pharmacyId, const WasteConfirmRequest& request,
                                     std::string_view wasteId)
    : PlainJsonRecord(plainJsonText(object)),
      fields_(read(object, userId, branchId, statusCode, pharmacyId, request, wasteId)) {}

WasteConfirmation::Fields WasteConfirmation::read(const Json& object, std::string_view userId,
                                                  std::string_view branchId, int statusCode,
                                                  std::string_view pharmacyId, const WasteConfirmRequest& request,
                                                  std::string_view wasteId) {
    Fields fields;
    wasteDecisionScope(object, userId, branchId, pharmacyId, request.requestId(), wasteId);
    uuidField(object, "main_terminal_id");
    responseInstantField(object, "requested_at");
    uuidField(object, "command_id");
    const Json* status = findMember(object, "status");
    // The HTTP code must tell the same story as the body: 200 goes with "CONFIRMED", 202 with
    // "PENDING" or "CANCELLED". A "CANCELLED" body under 200 therefore throws. The status is
    // dereferenced only after isOneOf has accepted it.
    if (!isOneOf(status, {"PENDING", "CONFIRMED", "CANCELLED"}) ||
        statusCode != (*status == "CONFIRMED" ? 200 : 202)) {
        throw FormatException("Waste confirmation HTTP/state differs");
    }
    fields.status = status->get<std::string>();
    return fields;
}

WasteRetryRequest::WasteRetryRequest(std::string operationId, std::int64_t payloadVersion, std::string payloadHash,
                                     std::int64_t expectedRetryCount)
    : operationId_(std::move(operationId)), payloadHash_(std::move(payloadHash)) {
    uuidField(Json{{"operation_id", operationId_}}, "operation_id");
    // Parsed only as a check; the hash is kept and sent as the text that was given.
    ServerCommandHash::parse(payloadHash_);
    expectedRetryCount_ = syncAttempt(Json(expectedRetryCount));
    // Tested at full width before the cast, so a large value cannot be cut down to look like 1 or
    // 2.
    if (payloadVersion != 1 && payloadVersion != 2) {
        throw FormatException("Invalid Waste command version");
    }
    payloadVersion_ = static_cast<int>(payloadVersion);
}

Json WasteRetryRequest::toJson() const {
    return Json{
        {"operation_id", operationId_},
        {"payload_version", payloadVersion_},
        {"payload_hash", payloadHash_},
        {"expected_retry_count", expectedRetryCount_},
    };
}

WasteRetryResult::WasteRetryResult(const Json& object, const WasteRetryRequest& request)
    : PlainJsonRecord(plainJsonText(object)), fields_(read(object, request)) {}

WasteRetryResult::Fields WasteRetryResult::read(const Json& object, const WasteRetryRequest& request) {
    Fields fields;
    const std::string id = uuidField(object, "id");
    // The answer must name the command that was asked for and be in one of these three states; any
    // other state is an error, not a result.
    if (!sameIdIgnoringCase(Json(id), request.operationId()) ||
        !isOneOf(findMember(object, "state"), {"PENDING", "SENT", "ACKNOWLEDGED"})) {
        throw FormatException("Waste retry identity/state differs");
    }
    fields.retryCount = attemptField(object, "retry_count");
    // The retry must have moved the count by exactly one: when 2 was expected, only 3 passes. An
    // unchanged count or a jump to 4 throws. Adding in 64 bits keeps the sum from overflowing at
    // the largest int.
    if (static_cast<std::int64_t>(fields.retryCount) != static_cast<std::int64_t>(request.expectedRetryCount()) + 1) {
        throw FormatException("Waste retry attempt differs");
    }
    return fields;
}

}  // namespace tovera
