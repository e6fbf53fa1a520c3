/*
 * Reads a transfer command's payload and turns it into a list of stock effects, refusing the whole
 * payload if one part of it is wrong. The constructor settles the action first and then branches:
 * hold and cancel walk the allocations array, while release describes a single allocation in the
 * top-level object. Each path appends to effects_, and readAllocations() consults action_, so the
 * action must be set before it runs. Since this all happens during construction, a throw midway
 * leaves no manifest with part of its effects.
 */
#include "protocol/transfers/transfer_command_manifest.h"

#include <unordered_set>

#include "protocol/core/members.h"
#include "protocol/receiving/transfer_receipt.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// A missing or null action means hold, so a payload without that member is still accepted. A value
// that is not text raises TypeError, an unknown word FormatException.
TransferCommandAction actionOf(const Json& object) {
    const Json* action = findMember(object, "action");
    if (action == nullptr || action->is_null()) {
        return TransferCommandAction::hold;
    }
    if (!action->is_string()) {
        throw TypeError("Transfer command action must be text");
    }
    const std::string& text = action->get_ref<const std::string&>();
    if (text == "HOLD") {
        return TransferCommandAction::hold;
    }
    if (text == "CANCEL") {
        return TransferCommandAction::cancel;
    }
    if (text == "RELEASE") {
        return TransferCommandAction::release;
    }
    throw FormatException("Unsupported transfer command action");
}

// lot_id and allocated_quantity are second spellings of source_inventory_lot_id and
// base_unit_quantity. They may be left out, but when given they must carry the same value, or two
// readers of one payload could act on different lots or amounts.
void requireAliases(const Json& allocation, const std::string& sourceLotId, const Quantity& quantity) {
    if (!isAbsentOrNull(allocation, "lot_id") && !memberIs(allocation, "lot_id", sourceLotId)) {
        throw FormatException("Original transfer snapshot aliases differ");
    }
    if (!isAbsentOrNull(allocation, "allocated_quantity") &&
        receiptQuantity(allocation, "allocated_quantity", true).units() != quantity.units()) {
        throw FormatException("Original transfer snapshot aliases differ");
    }
}

}  // namespace

TransferCommandManifest::TransferCommandManifest(const Json& source) : FrozenRecord(source) {
    // Works on the record's own JSON and not on the caller's object, so the fields below come from
    // what the record holds.
    const Json object = toJson();
    transferId_ = uuidField(object, "transfer_id");
    action_ = actionOf(object);
    switch (action_) {
    case TransferCommandAction::hold:
        receiptFields(object, {"transfer_id", "correlation_id", "allocations"});
        uuidField(object, "correlation_id");
        readAllocations(object, false);
        break;
    case TransferCommandAction::cancel:
        readCancellation(object);
        break;
    case TransferCommandAction::release:
        readRelease(object);
        break;
    }
}

void TransferCommandManifest::readCancellation(const Json& object) {
    receiptFields(object, {"action", "transfer_id", "original_operation_id", "original_payload_hash",
                           "requested_by_user_id", "reason", "central_hold_applied", "allocations"});
    uuidField(object, "original_operation_id");
    hashField(object, "original_payload_hash");
    uuidField(object, "requested_by_user_id");
    if (!isBooleanMember(object, "central_hold_applied")) {
        throw FormatException("Original central Hold state required");
    }
    if (isBlank(stringField(object, "reason"))) {
        throw FormatException("Cancellation reason required");
    }
    // The flag decides whether the cancellation has stock effects. When it is false the
    // allocations are still checked in full, but effects() stays empty because there is no applied
    // hold to undo.
    readAllocations(object, memberIsTrue(object, "central_hold_applied"));
}

void TransferCommandManifest::readRelease(const Json& object) {
    receiptFields(object, {"action", "transfer_id", "transfer_allocation_id", "source_inventory_lot_id",
                           "hold_movement_id", "released_quantity", "release_id", "release_movement_id",
                           "requested_by_user_id", "reason", "previous_status"});
    std::string allocationId = uuidField(object, "transfer_allocation_id");
    std::string sourceLotId = uuidField(object, "source_inventory_lot_id");
    std::string holdMovementId = uuidField(object, "hold_movement_id");
    uuidField(object, "release_id");
    std::string releaseMovementId = uuidField(object, "release_movement_id");
    uuidField(object, "requested_by_user_id");
    // A release is a movement of its own. Sharing the hold's id would make the two
    // indistinguishable to anything that looks movements up by id.
    if (releaseMovementId == holdMovementId || isBlank(stringField(object, "reason"))) {
        throw FormatException("Independent release identity/reason required");
    }
    Quantity released = receiptQuantity(object, "released_quantity", true);
    // The comparison above must stay ahead of this line, which moves the ids out. The final false
    // marks the effect as a release.
    effects_.push_back({std::move(allocationId), std::move(sourceLotId), std::move(holdMovementId),
                        std::move(releaseMovementId), storedText(), std::move(released), false});
}

// Checks every allocation and, for a hold or for a cancel whose hold was applied, records one
// effect per row. An absent, non-array or empty list is refused.
void TransferCommandManifest::readAllocations(const Json& object, bool centralHoldApplied) {
    const Json* allocations = findMember(object, "allocations");
    if (allocations == nullptr || !allocations->is_array() || allocations->empty()) {
        throw FormatException("Original transfer allocations required");
    }
    const bool cancel = action_ == TransferCommandAction::cancel;
    // These sets span the whole array, since ids must be unique across rows and not just within
    // one.
    std::unordered_set<std::string> allocationIds;
    std::unordered_set<std::string> holdMovements;
    std::unordered_set<std::string> releaseMovements;
    for (const Json& allocation : *allocations) {
        if (!allocation.is_object()) {
            throw FormatException("Transfer allocation object required");
        }
        std::string id = uuidField(allocation, "id");
        std::string sourceLotId = uuidField(allocation, "source_inventory_lot_id");
        std::string holdMovementId = uuidField(allocation, "hold_movement_id");
        uuidField(allocation, "transfer_line_id");
        // insert() reports false for an id already seen. The sets take copies, which leaves id and
        // holdMovementId intact for the effect built below.
        if (!allocationIds.insert(id).second || !holdMovements.insert(holdMovementId).second) {
            throw FormatException("Duplicate transfer allocation/effect");
        }
        Quantity quantity = receiptQuantity(allocation, "base_unit_quantity", true);
        // Cost and expiry are read for their checks; the effect keeps neither as a field, though
        // its rawText holds the full allocation.
        receiptMoney(allocation, "unit_cost");
        transferLotExpiry(allocation);
        requireAliases(allocation, sourceLotId, quantity);
        // A hold is identified by its own movement. A cancel replaces this with the release
        // movement, while holdMovementId still names the hold being undone.
        std::string movementId = holdMovementId;
        if (cancel) {
            movementId = uuidField(allocation, "release_movement_id");
            uuidField(allocation, "release_id");
            if (movementId == holdMovementId || !releaseMovements.insert(movementId).second) {
                throw FormatException("Duplicate/reused cancellation movement");
            }
        }
        if (!cancel || centralHoldApplied) {
            effects_.push_back({std::move(id), std::move(sourceLotId), std::move(holdMovementId),
                                std::move(movementId), WireJson::javascript(allocation), std::move(quantity),
                                !cancel});
        }
    }
    // This has to wait until all hold ids are known. Say row 1 has hold A and release B, and row 2
    // has hold B and release C: no check inside the loop fails, yet B would name both a hold and a
    // release. For a hold command releaseMovements is empty and nothing is compared.
    for (const std::string& releaseMovement : releaseMovements) {
        if (holdMovements.contains(releaseMovement)) {
            throw FormatException("Release reuses original Hold identity");
        }
    }
}

}  // namespace tovera
