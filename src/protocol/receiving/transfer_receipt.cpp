/*
 * Reads a transfer receipt from JSON into typed fields and refuses it with an exception at the
 * first rule it breaks. The payload reader checks the version, then the key set, the receipt
 * header and the lines, each of which reads itself. Once all lines exist, their identifiers are
 * checked for reuse, and only then is an optional manifest compared with them. That order matters,
 * because the manifest comparison looks lines up by identifier. A failure leaves no half-built
 * record, since the exception leaves the constructor.
 */
#include "protocol/receiving/transfer_receipt.h"

#include <unordered_set>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/receiving/receipt_line_checks.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

// Replaces the message of a format error with one fixed text, so the original detail is lost;
// other exception types pass through unchanged.
LotExpiry transferLotExpiry(const Json& object) {
    try {
        return LotExpiry::read(object);
    } catch (const FormatException&) {
        throw FormatException("Original transfer expiry differs");
    }
}

// The base takes the source first, and the fields are then read from the record's own toJson(),
// not from the argument. Record and fields thus come from the same JSON.
TransferReceiptLine::TransferReceiptLine(const Json& source, std::string_view schemaVersion)
    : FrozenRecord(source), fields_(read(toJson(), schemaVersion)) {}

TransferReceiptLine::Fields TransferReceiptLine::read(const Json& object, std::string_view schemaVersion) {
    Fields fields;
    const std::initializer_list<std::string_view> required{
        "id", "transfer_allocation_id", "source_inventory_lot_id", "manufacturing_batch_id", "branch_batch_stock_id",
        "inventory_lot_id", "source_out_movement_id", "destination_in_movement_id", "movement_correlation_id",
        "received_base_unit_quantity", "unit_cost_snapshot", "effective_expiry_date", "expiry_precision",
        "original_expiry_value", "lot_received_at", "movement_occurred_at"};
    // Versions other than "3" take the second branch. The payload has already refused everything
    // but "2" and "3" before it builds a line, but code that creates a line directly gets no such
    // check.
    if (schemaVersion == "3") {
        receiptFields(object, required, {"recall_companion", "box_selling_price"});
    } else {
        receiptFields(object, required, {"recall_companion"});
    }
    fields.id = receiptUuid(object, "id");
    fields.allocationId = receiptUuid(object, "transfer_allocation_id");
    fields.sourceLotId = receiptUuid(object, "source_inventory_lot_id");
    fields.batchId = receiptUuid(object, "manufacturing_batch_id");
    fields.stockId = receiptUuid(object, "branch_batch_stock_id");
    fields.lotId = receiptUuid(object, "inventory_lot_id");
    fields.sourceOutId = receiptUuid(object, "source_out_movement_id");
    fields.destinationInId = receiptUuid(object, "destination_in_movement_id");
    fields.correlationId = receiptUuid(object, "movement_correlation_id");
    // Goods that arrive must open a lot of their own; reusing the source lot's identifier would
    // make both ends of the transfer the same lot.
    if (fields.sourceLotId == fields.lotId) {
        throw FormatException("Transfer requires a distinct new destination lot");
    }
    fields.quantity = receiptQuantity(object, "received_base_unit_quantity", true);
    fields.cost = receiptMoney(object, "unit_cost_snapshot");
    // The price stays empty when its key is absent, so a missing price can be told from a zero
    // one.
    if (findMember(object, "box_selling_price") != nullptr) {
        fields.boxPrice = receiptMoney(object, "box_selling_price");
    }
    fields.expiry = transferLotExpiry(object);
    fields.lotReceivedAt = instantField(object, "lot_received_at");
    fields.movementAt = instantField(object, "movement_occurred_at");
    // Must come after the quantity is read: the companion is compared with it, and the starting
    // value of zero units would be used otherwise.
    fields.companionIds = readRecallCompanion(object, fields.quantity, "Transfer Recall companion quantity differs");
    return fields;
}

TransferReceiptPayload::TransferReceiptPayload(const Json& source, std::string_view schemaVersion)
    : FrozenRecord(source), fields_(read(toJson(), schemaVersion)) {}

TransferReceiptPayload::Fields TransferReceiptPayload::read(const Json& object, std::string_view schemaVersion) {
    Fields fields;
    fields.schemaVersion = std::string(schemaVersion);
    // Checked before the key set, so an unknown version is reported as such and not as a problem
    // with its keys.
    if (schemaVersion != "2" && schemaVersion != "3") {
        throw FormatException("Unsupported TRANSFER_RECEIPT schema");
    }
    const std::initializer_list<std::string_view> required{"stock_transfer_id", "business_date",
                                                           "business_day_opening_id", "receipt", "lines"};
    if (schemaVersion == "3") {
        receiptFields(object, required, {"initialization_manifest"});
    } else {
        receiptFields(object, required);
    }
    fields.transferId = receiptUuid(object, "stock_transfer_id");
    fields.businessDate = calendarDate(stringField(object, "business_date"));
    fields.openingId = receiptUuid(object, "business_day_opening_id");
    readReceipt(fields, objectField(object, "receipt"));

    const Json* lines = findMember(object, "lines");
    // Accepts 1 to 1000 lines. The tests run from left to right, so the pointer is known to be
    // non-null before it is used, and the size is limited before memory is reserved.
    if (lines == nullptr || !lines->is_array() || lines->empty() || lines->size() > 1000) {
        throw FormatException("Bounded transfer receipt lines required");
    }
    fields.lines.reserve(lines->size());
    for (const Json& line : *lines) {
        if (!line.is_object()) {
            throw FormatException("Transfer line object required");
        }
        // Builds the line in place; its constructor reads and checks it, so the first bad line
        // ends the whole payload.
        fields.lines.emplace_back(line, schemaVersion);
    }
    // Has to precede the manifest comparison, whose lookup keeps just the first of two lines with
    // the same identifier.
    requireDistinctLines(fields);
    if (findMember(object, "initialization_manifest") != nullptr) {
        fields.initialization.emplace(objectField(object, "initialization_manifest"), true);
        requireInitialization(fields);
    }
    return fields;
}

void TransferReceiptPayload::readReceipt(Fields& fields, const Json& receipt) {
    receiptFields(receipt, {"id", "receipt_number", "received_at", "confirmed_at"}, {"created_by_user_id"});
    fields.id = receiptUuid(receipt, "id");
    fields.number = stringField(receipt, "receipt_number");
    // Counts UTF-16 units, not bytes or characters. A character outside the basic plane counts as
    // two, so 50 of them fill the limit of 100.
    const std::size_t length = utf16Length(fields.number);
    if (length < 1 || length > 100) {
        throw FormatException("Bounded transfer receipt number required");
    }
    // Checks the format of the user identifier when there is one; the result is dropped, and no
    // field or accessor holds it.
    optionalOf(receipt, "created_by_user_id", receiptUuid);
    ReceiptTimes times = readReceiptTimes(receipt, "Transfer confirmation precedes goods receipt");
    fields.receivedAt = std::move(times.receivedAt);
    fields.confirmedAt = std::move(times.confirmedAt);
}

// The receipt, its lines, their lots, both movements and the companions share one set, so a line
// may not reuse even the receipt's identifier. Batch, stock, source lot and correlation
// identifiers are left out: two lines may share them, for example when two allocations draw on one
// source lot.
void TransferReceiptPayload::requireDistinctLines(const Fields& fields) {
    std::unordered_set<std::string> allocations;
    PayloadIdentities identities("Transfer entity UUID reused");
    identities.add(fields.id);
    for (const TransferReceiptLine& line : fields.lines) {
        // Allocations have a set of their own, which gives them a separate message. An allocation
        // is compared with other allocations, not with the identifiers in the shared set.
        if (!allocations.insert(line.allocationId()).second) {
            throw FormatException("Duplicate transfer allocation selection");
        }
        identities.add(line.id());
        identities.add(line.lotId());
        identities.add(line.sourceOutId());
        identities.add(line.destinationInId());
        identities.add(line.companionIds());
    }
}

// Expects the manifest to be present, since it is dereferenced below without a test.
void TransferReceiptPayload::requireInitialization(const Fields& fields) {
    std::vector<InboundLine> inbound;
    inbound.reserve(fields.lines.size());
    for (const TransferReceiptLine& line : fields.lines) {
        // The values follow the member order of InboundLine, where several neighbours are text and
        // a swap would still compile. The destination movement is the inbound one. The entries
        // point into fields.lines, which must not change while they are in use. The empty kind
        // turns off the product comparison.
        inbound.push_back({line.id(), line.stockId(), line.batchId(), line.lotId(), line.destinationInId(),
                           &line.quantity(), &line.cost(), &line.lotExpiry(), std::nullopt, {}});
    }
    requireInitializationFromLines(*fields.initialization, inbound,
                                   {"Transfer initialization source line missing",
                                    "Transfer initialization differs from original destination inbound"});
}

}  // namespace tovera
