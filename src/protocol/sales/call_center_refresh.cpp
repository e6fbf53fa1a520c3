/*
 * Reads the branch status, refresh notices, stock rows and refresh results that the call centre
 * and a branch's Main exchange, checking each against the ids its caller expects. Every record is
 * read once, in its constructor, and a failed check throws, so no half-read record is left. The
 * two result readers share one path: a completed human refresh is passed on to
 * CallCenterRefreshCompletion, which checks the identity, proof, time and stock rows, while a
 * pending one stops early with no result.
 */
#include "protocol/sales/call_center_refresh.h"

#include <array>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

// The members that carry a refresh's result. They must be present in either state: null while
// pending, filled once completed.
constexpr std::array<std::string_view, 4> kResultKeys{"inventory", "last_committed_local_sequence",
                                                      "last_applied_branch_revision", "completed_at"};

// Takes a pointer so that a missing member simply counts as not boolean.
bool isBoolean(const Json* value) { return value != nullptr && value->is_boolean(); }

Quantity nonNegativeQuantity(const Json& row, std::string_view key) {
    Quantity quantity(stringField(row, key));
    // Zero is accepted; only values below it are refused.
    if (quantity.units() < 0) {
        throw FormatException("Nonnegative Call Center inventory required");
    }
    return quantity;
}

// Keeps three cases apart: absent gives no value, true and false give themselves, and anything
// else, an explicit null included, is refused.
std::optional<bool> optionalFlag(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw FormatException("Optional initialization flags must be boolean");
    }
    return value->get<bool>();
}

}  // namespace

CallCenterBranchStatus::CallCenterBranchStatus(std::string text, std::string_view branchId)
    : PlainJsonRecord(std::move(text)), fields_(read(toJson(), branchId)) {}

CallCenterBranchStatus::Fields CallCenterBranchStatus::read(const Json& status, std::string_view branchId) {
    Fields fields;
    const std::string branch = uuidField(status, "branch_id");
    // The main terminal and the unavailable reason may be null but must be present. Testing that
    // here, along with the two flags, lets the code below use at() and get<bool>() directly.
    if (!sameIdIgnoringCase(Json(branch), branchId) || !status.contains("main_terminal_id") ||
        !isBoolean(findMember(status, "connected")) || !isBoolean(findMember(status, "available_for_orders")) ||
        !status.contains("unavailable_reason")) {
        throw FormatException("Direct scoped Call Center status required");
    }
    if (!status.at("main_terminal_id").is_null()) {
        fields.mainId = uuidField(status, "main_terminal_id");
    }
    fields.connected = status.at("connected").get<bool>();
    fields.availableForOrders = status.at("available_for_orders").get<bool>();
    fields.operationalState = stringField(status, "operational_state");
    fields.unavailableReason = nullableString(status, "unavailable_reason");
    // Being available requires a connection, a known Main and no reason against it. The rule runs
    // one way: a branch that is unavailable may still be connected, and need not give a reason.
    if (fields.availableForOrders && (!fields.connected || !fields.mainId || fields.unavailableReason)) {
        throw FormatException("Inconsistent Call Center availability");
    }
    return fields;
}

CallCenterRefreshNotice::CallCenterRefreshNotice(const Json& object, std::string_view branchId)
    : FrozenRecord(object), fields_(read(toJson(), branchId)) {}

CallCenterRefreshNotice::Fields CallCenterRefreshNotice::read(const Json& notice, std::string_view branchId) {
    Fields fields;
    fields.requestId = uuidField(notice, "request_id");
    fields.branchId = uuidField(notice, "branch_id");
    // Only the NORMAL sync mode is accepted, so a refresh of another kind for the same branch
    // fails just as a foreign one does.
    if (!sameIdIgnoringCase(Json(fields.branchId), branchId) || !memberIs(notice, "sync_mode", "NORMAL")) {
        throw FormatException("Foreign or non-normal Call Center refresh");
    }
    return fields;
}

CallCenterInventoryRow::CallCenterInventoryRow(const Json& object)
    : FrozenRecord(object), fields_(read(toJson())) {}

CallCenterInventoryRow::Fields CallCenterInventoryRow::read(const Json& row) {
    Fields fields;
    fields.stockId = uuidField(row, "branch_batch_stock_id");
    fields.batchId = uuidField(row, "manufacturing_batch_id");
    fields.physical = nonNegativeQuantity(row, "physical_base_quantity");
    fields.hold = nonNegativeQuantity(row, "hold_base_quantity");
    fields.quarantine = nonNegativeQuantity(row, "quarantine_base_quantity");
    fields.available = nonNegativeQuantity(row, "available_base_quantity");
    // The price member must be there even when there is no price. Null leaves boxPrice empty,
    // which stays distinct from a price of zero; a missing member is an error.
    const Json* price = findMember(row, "box_selling_price");
    if (price == nullptr) {
        throw FormatException("Nullable BOX price field required");
    }
    if (!price->is_null()) {
        fields.boxPrice.emplace(stringField(row, "box_selling_price"));
        if (fields.boxPrice->units() < 0) {
            throw FormatException("Nonnegative BOX price required");
        }
    }
    fields.inventoryInitialized = optionalFlag(row, "inventory_initialized");
    fields.initializationAllowsSale = optionalFlag(row, "initialization_allows_sale");
    return fields;
}

CallCenterRefreshCompletion::CallCenterRefreshCompletion(std::string text,
                                                         const ProtocolInt64& lastAppliedBranchRevision,
                                                         const ProtocolInt64& lastCommittedLocalSequence,
                                                         std::string_view mainId,
                                                         const CallCenterRefreshNotice& notice)
    : PlainJsonRecord(std::move(text)), fields_(read(toJson(), lastAppliedBranchRevision, lastCommittedLocalSequence,
                                                     mainId, notice)) {}

CallCenterRefreshCompletion::Fields CallCenterRefreshCompletion::read(const Json& completion,
                                                                      const ProtocolInt64& lastAppliedBranchRevision,
                                                                      const ProtocolInt64& lastCommittedLocalSequence,
                                                                      std::string_view mainId,
                                                                      const CallCenterRefreshNotice& notice) {
    // Identity and state come first, then the proof numbers, and only then the time and the rows,
    // so stock from another refresh is refused before any row is read.
    Fields fields;
    fields.id = uuidField(completion, "id");
    const std::string branch = uuidField(completion, "branch_id");
    const std::string main = uuidField(completion, "main_terminal_id");
    if (!sameIdIgnoringCase(Json(fields.id), notice.requestId()) ||
        !sameIdIgnoringCase(Json(branch), notice.branchId()) || !sameIdIgnoringCase(Json(main), mainId) ||
        !memberIs(completion, "sync_mode", "NORMAL") ||
        !memberIs(completion, "state", "COMPLETED")) {
        throw FormatException("Normal refresh completion identity/state differs");
    }
    const ProtocolInt64 sequence = int64Field(completion, "last_committed_local_sequence");
    const ProtocolInt64 revision = int64Field(completion, "last_applied_branch_revision");
    // Both numbers must equal those the caller passed in: a completion with the right ids but a
    // later sequence, say 42 where 41 was expected, is refused.
    if (sequence != lastCommittedLocalSequence || revision != lastAppliedBranchRevision) {
        throw FormatException("Original normal refresh proof differs");
    }
    fields.completedAt.emplace(responseInstantField(completion, "completed_at"));
    const Json* inventory = findMember(completion, "inventory");
    // An empty array is a valid result with no stock rows; a missing or null inventory is not.
    if (inventory == nullptr || !inventory->is_array()) {
        throw FormatException("Completed normal refresh inventory array required");
    }
    fields.inventory.reserve(inventory->size());
    for (const Json& row : *inventory) {
        if (!row.is_object()) {
            throw FormatException("Call Center inventory row object required");
        }
        fields.inventory.emplace_back(row);
    }
    return fields;
}

CallCenterHumanRefresh::CallCenterHumanRefresh(std::string text, std::string_view branchId,
                                               std::string_view refreshId)
    : PlainJsonRecord(std::move(text)), fields_(read(toJson(), storedText(), branchId, refreshId)) {}

CallCenterHumanRefresh::Fields CallCenterHumanRefresh::read(const Json& refresh, const std::string& text,
                                                            std::string_view branchId, std::string_view refreshId) {
    Fields fields;
    fields.id = uuidField(refresh, "id");
    fields.mainId = uuidField(refresh, "main_terminal_id");
    // The state is tested for both accepted values, so any third state fails the check below, and
    // completed alone then tells the two apart.
    const bool pending = memberIs(refresh, "state", "PENDING");
    fields.completed = memberIs(refresh, "state", "COMPLETED");
    if (!sameIdIgnoringCase(Json(fields.id), refreshId) ||
        !sameIdIgnoringCase(Json(uuidField(refresh, "branch_id")), branchId) ||
        !memberIs(refresh, "sync_mode", "NORMAL") || !(pending || fields.completed)) {
        throw FormatException("Scoped normal Human refresh required");
    }
    // Presence is checked before the state is acted on, so the pending branch can use at() for
    // each key.
    for (const std::string_view key : kResultKeys) {
        if (!refresh.contains(key)) {
            throw FormatException("Human refresh nullable result fields required");
        }
    }
    if (pending) {
        // A single non-null result member is enough to refuse a pending refresh.
        for (const std::string_view key : kResultKeys) {
            if (!refresh.at(key).is_null()) {
                throw FormatException("Pending refresh cannot contain completion evidence");
            }
        }
        return fields;
    }
    fields.sequence = int64Field(refresh, "last_committed_local_sequence");
    fields.revision = int64Field(refresh, "last_applied_branch_revision");
    // The completion reader wants a notice to compare with, so one is made from this refresh's id
    // and the expected branch.
    const CallCenterRefreshNotice notice(
        Json{{"request_id", fields.id}, {"branch_id", branchId}, {"sync_mode", "NORMAL"}}, branchId);
    // The sequence and revision were read from this same text, so here they serve only to satisfy
    // the reader's signature. What the call adds is the check of the completion time and of every
    // stock row. Note that the revision goes before the sequence.
    CallCenterRefreshCompletion completion(text, *fields.revision, *fields.sequence, fields.mainId, notice);
    fields.completedAt = completion.completedAt();
    // Copied out, since the completion is local and ends with this function.
    fields.inventory = completion.inventory();
    return fields;
}

}  // namespace tovera
