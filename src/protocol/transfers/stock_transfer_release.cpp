/*
 * Checks the requests to release transfer stock and to cancel a command, and the service's
 * answers. Both requests can be built from JSON or from separate values, and the second way goes
 * through fromJson, so one set of checks covers both. A release answer is compared with the
 * request that caused it and may take either of two shapes, a Main command or a direct release
 * movement. The terminal status is checked on its own, with no request to compare against.
 */
#include "protocol/transfers/stock_transfer_release.h"

#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// A null pointer, meaning an absent member, gives false, as do 0, negative numbers, floats such as
// 1.0 and strings. The unsigned test comes first so that a value above the int64 range is accepted
// without being narrowed.
bool isPositiveJsonInteger(const Json* value) {
    return value != nullptr && ((value->is_number_unsigned() && value->get<std::uint64_t>() >= 1) ||
                                (value->is_number_integer() && value->get<std::int64_t>() >= 1));
}

// An answer in any other state, or with none, is refused by the caller as a foreign command.
bool isHoldCommandState(const Json& answer) {
    return memberIs(answer, "state", "PENDING") || memberIs(answer, "state", "SENT") ||
           memberIs(answer, "state", "ACKNOWLEDGED");
}

}  // namespace

StockTransferReleaseRequest StockTransferReleaseRequest::fromJson(const Json& source) {
    // Frozen first, then checked through its own JSON, so the values checked are the ones kept.
    StockTransferReleaseRequest request(source);
    const Json object = request.toJson();
    receiptFields(object, {"id", "transfer_allocation_id", "released_quantity", "reason"});
    uuidField(object, "id");
    uuidField(object, "transfer_allocation_id");
    receiptQuantity(object, "released_quantity", true);
    if (isBlank(stringField(object, "reason"))) {
        throw FormatException("Release reason required");
    }
    return request;
}

// Delegates to the copy or move of a request that fromJson has already checked, so a blank reason
// throws here too.
StockTransferReleaseRequest::StockTransferReleaseRequest(std::string_view id, std::string_view allocationId,
                                                         std::string_view quantity, std::string_view reason)
    : StockTransferReleaseRequest(fromJson(Json{{"id", std::string(id)},
                                                {"transfer_allocation_id", std::string(allocationId)},
                                                {"released_quantity", std::string(quantity)},
                                                {"reason", std::string(reason)}})) {}

StockTransferReleaseResult::StockTransferReleaseResult(const Json& answer, std::string_view userId,
                                                       std::string_view pharmacyId,
                                                       const StockTransferReleaseRequest& request,
                                                       std::string_view transferId)
    : FrozenRecord(answer), fields_(read(toJson(), userId, pharmacyId, request, transferId)) {}

StockTransferReleaseResult::Fields StockTransferReleaseResult::read(const Json& object, std::string_view userId,
                                                                    std::string_view pharmacyId,
                                                                    const StockTransferReleaseRequest& request,
                                                                    std::string_view transferId) {
    Fields fields;
    const Json original = request.toJson();
    const std::string releaseId = stringField(original, "id");
    if (uuidField(object, "id") != releaseId) {
        throw FormatException("Release identity differs");
    }
    // The operation type decides where the evidence lies: in the payload of a Main command, or in
    // the answer itself when the member is absent. Any other operation_type is refused, and a
    // direct answer must also carry its release_movement_id.
    fields.isMainCommand = memberIs(object, "operation_type", "TRANSFER_HOLD");
    if (!fields.isMainCommand) {
        if (object.contains("operation_type")) {
            throw FormatException("Unknown release response owner");
        }
        uuidField(object, "release_movement_id");
    }
    const Json& body = fields.isMainCommand ? objectField(object, "payload") : object;
    if (fields.isMainCommand) {
        // The transfer is matched both outside and inside the payload, so a command and its
        // payload cannot name different transfers.
        const bool own = memberIs(object, "aggregate_type", "STOCK_TRANSFER") &&
                         memberIs(object, "aggregate_id", transferId) && memberIs(object, "pharmacy_id", pharmacyId) &&
                         isHoldCommandState(object) && memberIs(body, "action", "RELEASE") &&
                         memberIs(body, "transfer_id", transferId) && memberIs(body, "release_id", releaseId) &&
                         memberIs(body, "requested_by_user_id", userId);
        if (!own) {
            throw FormatException("Foreign release command");
        }
    }
    // Quantities are compared as units, so two texts for the same amount match. The user of a Main
    // command was already checked in its payload, so only a direct answer is tested for
    // created_by_user_id.
    const bool sameEvidence =
        memberIs(body, "transfer_allocation_id", stringField(original, "transfer_allocation_id")) &&
        Quantity(stringField(body, "released_quantity")).units() ==
            Quantity(stringField(original, "released_quantity")).units() &&
        memberIs(body, "reason", stringField(original, "reason")) &&
        (fields.isMainCommand || memberIs(object, "created_by_user_id", userId));
    if (!sameEvidence) {
        throw FormatException("Release evidence differs from original request");
    }
    return fields;
}

StockTransferCancelRequest StockTransferCancelRequest::fromJson(const Json& source) {
    StockTransferCancelRequest request(source);
    const Json object = request.toJson();
    receiptFields(object, {"id", "operation_id", "payload_version", "payload_hash", "reason"});
    uuidField(object, "id");
    uuidField(object, "operation_id");
    hashField(object, "payload_hash");
    if (!isPositiveJsonInteger(findMember(object, "payload_version"))) {
        throw FormatException("Original cancellation version/reason required");
    }
    const std::string reason = stringField(object, "reason");
    // The length counts UTF-16 units: 2000 pass and 2001 do not, and a character outside the basic
    // plane counts as two.
    if (isBlank(reason) || utf16Length(reason) > 2000) {
        throw FormatException("Original cancellation version/reason required");
    }
    return request;
}

StockTransferCancelRequest::StockTransferCancelRequest(std::string_view id, std::string_view operationId,
                                                       std::int64_t payloadVersion, std::string_view payloadHash,
                                                       std::string_view reason)
    : StockTransferCancelRequest(fromJson(Json{{"id", std::string(id)},
                                               {"operation_id", std::string(operationId)},
                                               {"payload_version", payloadVersion},
                                               {"payload_hash", std::string(payloadHash)},
                                               {"reason", std::string(reason)}})) {}

std::string StockTransferCancelRequest::id() const { return stringField(toJson(), "id"); }

StockTransferTerminalStatus::StockTransferTerminalStatus(const Json& answer)
    : FrozenRecord(answer), fields_(read(toJson())) {}

StockTransferTerminalStatus::Fields StockTransferTerminalStatus::read(const Json& object) {
    Fields fields;
    fields.id = uuidField(object, "id");
    uuidField(object, "terminal_id");
    fields.state = stringField(object, "state");
    fields.version = attemptField(object, "payload_version");
    // Version 0 is refused here, though the same reader is used for retry_count, where 0 gets no
    // such refusal.
    if (fields.version == 0) {
        throw FormatException("Original command version required");
    }
    attemptField(object, "retry_count");
    fields.hash = hashField(object, "payload_hash");
    // Both instants are optional: absent or null is skipped, and a value present is read only to
    // check it.
    for (const char* key : {"expires_at", "acknowledged_at"}) {
        const Json* value = findMember(object, key);
        if (value != nullptr && !value->is_null()) {
            responseInstantField(object, key);
        }
    }
    return fields;
}

}  // namespace tovera
