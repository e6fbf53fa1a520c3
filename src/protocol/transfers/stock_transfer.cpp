/*
 * Checks the three documents of a stock transfer: the service's detail, the request to create one
 * and the answer to that request. Each is held as a FrozenRecord and read back through toJson()
 * while it is checked, and a document that fails throws, so no half-checked object reaches a
 * caller. For a detail, lines are checked before allocations, because allocations are matched
 * against the line ids. A creation answer needs the original request, whose parties and number it
 * must repeat.
 */
#include "protocol/transfers/stock_transfer.h"

#include <unordered_set>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Each of the keys, when present and not null, is an instant in either of the service's forms.
void optionalInstants(const Json& object, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        const Json* value = findMember(object, key);
        if (value != nullptr && !value->is_null()) {
            // Called only for its check; the instant it reads is not kept.
            responseInstantField(object, key);
        }
    }
}

// Copies the elements out so that Fields owns them. An empty list gives an empty vector, so a
// transfer without lines or allocations passes this step.
std::vector<Json> objectCopies(const Json& list) {
    std::vector<Json> copies;
    copies.reserve(list.size());
    for (const Json& element : list) {
        if (!element.is_object()) {
            throw TypeError("Transfer detail element must be an object");
        }
        copies.push_back(element);
    }
    return copies;
}

// Checks one line and returns nothing; fromRaw keeps the values in the request's JSON.
void requireRequestLine(const Json& line) {
    if (!line.is_object()) {
        throw FormatException("Transfer request line object required");
    }
    receiptFields(line, {"packaging_unit_id", "requested_quantity", "requested_base_quantity"},
                  {"product_id", "product_ref", "requested_batch_id"});
    // Equal answers mean both references are present or both are missing, and either case is
    // refused. Presence is what counts here, so a null product_id beside a product_ref is still
    // two references.
    if (line.contains("product_id") == line.contains("product_ref")) {
        throw FormatException("One exact product reference required");
    }
    if (line.contains("product_ref")) {
        const Json& reference = objectField(line, "product_ref");
        receiptFields(reference, {"kind", "id"});
        if (!memberIs(reference, "kind", "CENTRAL") && !memberIs(reference, "kind", "PHARMACY")) {
            throw FormatException("Supported transfer catalogue scope required");
        }
        receiptUuid(reference, "id");
    } else {
        receiptUuid(line, "product_id");
    }
    receiptUuid(line, "packaging_unit_id");
    if (line.contains("requested_batch_id")) {
        receiptUuid(line, "requested_batch_id");
    }
    receiptQuantity(line, "requested_quantity", true);
    receiptQuantity(line, "requested_base_quantity", true);
}

}  // namespace

StockTransferDetail StockTransferDetail::fromText(std::string_view detailText, std::string_view transferId,
                                                  std::string_view pharmacyId,
                                                  const std::optional<std::string>& branchId) {
    return StockTransferDetail(syncObject(detailText), transferId, pharmacyId, branchId);
}

// toJson() is usable here because the FrozenRecord base is built before fields_.
StockTransferDetail::StockTransferDetail(const Json& detail, std::string_view transferId, std::string_view pharmacyId,
                                         const std::optional<std::string>& branchId)
    : FrozenRecord(detail), fields_(read(toJson(), transferId, pharmacyId, branchId)) {}

StockTransferDetail::Fields StockTransferDetail::read(const Json& object, std::string_view transferId,
                                                      std::string_view pharmacyId,
                                                      const std::optional<std::string>& branchId) {
    Fields fields;
    fields.id = receiptUuid(object, "id");
    if (fields.id != transferId || !memberIs(object, "pharmacy_id", pharmacyId)) {
        throw FormatException("Foreign transfer detail");
    }
    fields.sourceBranchId = receiptUuid(object, "source_branch_id");
    fields.destinationBranchId = receiptUuid(object, "destination_branch_id");
    // Without a branchId only the two ends are compared with each other. With one, a transfer from
    // A to B is accepted for A or B and refused for C.
    if (fields.sourceBranchId == fields.destinationBranchId ||
        (branchId && *branchId != fields.sourceBranchId && *branchId != fields.destinationBranchId)) {
        throw FormatException("Foreign transfer branch scope");
    }
    fields.status = stringField(object, "status");
    const Json* lines = findMember(object, "lines");
    const Json* allocations = findMember(object, "allocations");
    if (lines == nullptr || !lines->is_array() || allocations == nullptr || !allocations->is_array()) {
        throw FormatException("Direct transfer detail arrays required");
    }
    fields.lines = objectCopies(*lines);
    fields.allocations = objectCopies(*allocations);
    // This order matters: readAllocations takes each line's id as a string without checking it,
    // relying on readLines having done so.
    readLines(fields);
    readAllocations(fields);
    optionalInstants(object, {"created_at", "updated_at", "approved_at", "terminal_applied_at", "dispatched_at"});
    return fields;
}

void StockTransferDetail::readLines(const Fields& fields) {
    std::unordered_set<std::string> ids;
    for (const Json& line : fields.lines) {
        // insert reports false for an id already in the set, so a repeated line is refused along
        // with one that names another transfer.
        if (!ids.insert(receiptUuid(line, "id")).second || !memberIs(line, "stock_transfer_id", fields.id)) {
            throw FormatException("Foreign or duplicate transfer line");
        }
        receiptUuid(line, "packaging_unit_id");
        for (const char* key : {"requested_quantity", "requested_base_quantity", "approved_base_quantity"}) {
            receiptQuantity(line, key);
        }
    }
}

void StockTransferDetail::readAllocations(const Fields& fields) {
    std::unordered_set<std::string> lineIds;
    for (const Json& line : fields.lines) {
        lineIds.insert(line.at("id").get<std::string>());
    }
    // Several allocations may name the same line, since only their own ids must differ.
    std::unordered_set<std::string> ids;
    for (const Json& allocation : fields.allocations) {
        const Json* line = findMember(allocation, "transfer_line_id");
        if (!ids.insert(receiptUuid(allocation, "id")).second || line == nullptr || !line->is_string() ||
            !lineIds.contains(line->get<std::string>())) {
            throw FormatException("Foreign or duplicate transfer allocation");
        }
        receiptUuid(allocation, "source_inventory_lot_id");
        const Quantity base = receiptQuantity(allocation, "base_unit_quantity", true);
        // The base quantity must be fully accounted for, compared in units: with a base of 10,
        // parts of 4, 1 and 5 pass, while 4, 1 and 6 make 11 and are refused.
        BigInteger parts = 0;
        for (const char* key : {"received_quantity", "released_quantity", "remaining_quantity"}) {
            parts += receiptQuantity(allocation, key).units();
        }
        if (parts != base.units()) {
            throw FormatException("Transfer allocation remainder proof differs");
        }
        receiptMoney(allocation, "unit_cost_snapshot");
    }
}

// The request is built first and then checked through its own JSON, so what is checked is what is
// returned. A throw at any step discards it.
StockTransferRequest StockTransferRequest::fromRaw(std::string_view text) {
    StockTransferRequest request(syncObject(text));
    const Json object = request.toJson();
    receiptFields(object, {"pharmacy_id", "source_branch_id", "destination_branch_id", "request_number",
                           "requested_by_user_id", "lines"});
    receiptUuid(object, "pharmacy_id");
    const std::string source = receiptUuid(object, "source_branch_id");
    const std::string destination = receiptUuid(object, "destination_branch_id");
    receiptUuid(object, "requested_by_user_id");
    if (source == destination || isBlank(stringField(object, "request_number"))) {
        throw FormatException("Distinct source/destination and request number required");
    }
    // Refers into the local object, which therefore has to outlive the loop.
    const Json& lines = object.at("lines");
    if (!lines.is_array() || lines.empty()) {
        throw FormatException("Transfer request lines required");
    }
    for (const Json& line : lines) {
        requireRequestLine(line);
    }
    return request;
}

CreatedStockTransfer::CreatedStockTransfer(const Json& answer, const StockTransferRequest& request)
    : FrozenRecord(answer), fields_(read(toJson(), request)) {}

CreatedStockTransfer::Fields CreatedStockTransfer::read(const Json& object, const StockTransferRequest& request) {
    Fields fields;
    const Json original = request.toJson();
    // The id and the status are taken from the answer alone, not compared with the request.
    fields.id = receiptUuid(object, "id");
    for (const char* key :
         {"pharmacy_id", "source_branch_id", "destination_branch_id", "request_number", "requested_by_user_id"}) {
        // The message names the first member that differs, in the order listed.
        if (memberOrNull(object, key) != memberOrNull(original, key)) {
            throw FormatException(std::string("Transfer creation differs at ") + key);
        }
    }
    fields.status = stringField(object, "status");
    return fields;
}

}  // namespace tovera
