/*
 * Checks both halves of a warehouse receipt exchange. fromRaw turns text into a request, and
 * because the request's constructor from JSON is private, outside code gets a new request only
 * after these checks have passed. The answer's constructor takes that same request together with
 * the user and transfer it belongs to, and accepts the answer only when identities, number, status
 * and mode all agree. Both classes leave the JSON itself to their FrozenRecord base.
 */
#include "protocol/receiving/warehouse_transfer_receipt.h"

#include <unordered_set>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

void requireLines(const Json& lines) {
    if (!lines.is_array()) {
        throw FormatException("Receipt lines array required");
    }
    if (lines.empty()) {
        throw FormatException("Receipt lines cannot be empty");
    }
    std::unordered_set<std::string> allocations;
    for (const Json& line : lines) {
        if (!line.is_object()) {
            throw FormatException("Receipt line required");
        }
        receiptFields(line, {"transfer_allocation_id", "received_base_unit_quantity"});
        const std::string allocation = uuidField(line, "transfer_allocation_id");
        // The set holds the lower-case form, so one UUID written with "AF" on one line and "af" on
        // another counts as a duplicate. insert returns false in second when the key is already
        // there.
        if (!allocations.insert(lowerAscii(allocation)).second) {
            throw FormatException("Duplicate receipt allocation");
        }
        receiptQuantity(line, "received_base_unit_quantity", true);
    }
}

}  // namespace

WarehouseTransferReceiptRequest WarehouseTransferReceiptRequest::fromRaw(std::string_view text) {
    WarehouseTransferReceiptRequest request(syncObject(text));
    const Json object = request.toJson();
    receiptFields(object, {"destination_branch_id", "receipt_number"}, {"lines"});
    uuidField(object, "destination_branch_id");
    if (isBlank(stringField(object, "receipt_number"))) {
        throw FormatException("Stable Warehouse receipt number required");
    }
    // "lines" may be left out, but an empty list is refused, so it cannot pass for a request for
    // the whole remainder.
    if (const Json* lines = findMember(object, "lines")) {
        requireLines(*lines);
    }
    return request;
}

// The base is built before fields_, so toJson() inside the initializer reads a finished record.
WarehouseTransferReceipt::WarehouseTransferReceipt(const Json& answer, std::string_view userId,
                                                   const WarehouseTransferReceiptRequest& request,
                                                   std::string_view transferId)
    : FrozenRecord(answer), fields_(read(toJson(), userId, request, transferId)) {}

WarehouseTransferReceipt::Fields WarehouseTransferReceipt::read(const Json& object, std::string_view userId,
                                                                const WarehouseTransferReceiptRequest& request,
                                                                std::string_view transferId) {
    Fields fields;
    const Json original = request.toJson();
    fields.id = uuidField(object, "id");
    // The && chain stops at the first mismatch, and all mismatches share one message. The expected
    // mode follows from the request: with "lines" it is EXPLICIT, without it FULL_REMAINDER.
    const bool agrees =
        memberIsSameId(object, "stock_transfer_id", transferId) &&
        memberIsSameId(object, "destination_branch_id", stringField(original, "destination_branch_id")) &&
        memberIsSameId(object, "created_by_user_id", userId) &&
        memberIs(object, "receipt_number", stringField(original, "receipt_number")) &&
        isAbsentOrNull(object, "terminal_id") && isAbsentOrNull(object, "sync_bundle_id") &&
        memberIs(object, "status", "CONFIRMED") &&
        memberIs(object, "request_mode", original.contains("lines") ? "EXPLICIT" : "FULL_REMAINDER");
    if (!agrees) {
        throw FormatException("Warehouse receipt differs from authenticated original request");
    }
    // The two instants are read only for their checks; the values are not kept in Fields.
    responseInstantField(object, "received_at");
    responseInstantField(object, "confirmed_at");
    return fields;
}

}  // namespace tovera
