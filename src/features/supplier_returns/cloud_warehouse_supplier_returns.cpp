/*
 * Serves a warehouse's supplier returns from the cloud service, translating between its JSON rows
 * and the types the page works with. Searches group lot rows into batches, and packaging becomes
 * sorted units. A submitted draft becomes a request body that travels through the journal, and the
 * record shown afterwards is put together from the draft and the service's answer. Reading the
 * history first lets the journal resend what is still in doubt. The journal's sends all go through
 * the function made by senderOf, which rebuilds the client call from the body alone.
 */
#include "features/supplier_returns/cloud_warehouse_supplier_returns.h"

#include <algorithm>
#include <map>

#include "features/journals/supplier_return_intents.h"
#include "platform/clock.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

// A decimal member as text: a text as it is, a number in its decimal digits.
std::string decimalMember(const Json& object, std::string_view key) {
    // A missing member, a JSON null or any other type ends in the exception, so callers that
    // accept an absent value must test for it first.
    const Json* value = findMember(object, key);
    if (value != nullptr && value->is_string()) return value->get<std::string>();
    if (value != nullptr && value->is_number()) return jsonNumberText(*value);
    throw FormatException("Expected decimal text");
}

// The service's quantities may carry more than six fraction digits: those are cut, never rounded.
std::string quantityText(std::string text) {
    // "1.23456789" becomes "1.234567", while "2.5" and "7" come back unchanged. A second point
    // ends the fraction, so "1.2.3" gives "1.2".
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text;
    std::string fraction = text.substr(point + 1);
    fraction = fraction.substr(0, std::min(fraction.find('.'), std::size_t{6}));
    return text.substr(0, point) + "." + fraction;
}

Quantity quantityMember(const Json& object, std::string_view key) {
    return Quantity(quantityText(decimalMember(object, key)));
}

std::optional<std::string> productNameOf(const Json& row) {
    // The English name wins wherever a row has one.
    if (const std::optional<std::string> english = textOrNone(row, "product_name_en")) return english;
    return textOrNone(row, "product_name");
}

// Builds the batch anew from the latest row, adding that row's lot to those gathered so far. The
// names, product and batch number therefore come from the last row of a group, while the batch's
// expiry date is the first one found. With no stored batch the result holds a single lot.
ReturnableBatch batchOfRow(const Json& row, const ReturnableBatch* stored) {
    ReturnableLot lot(stringField(row, "inventory_lot_id"), quantityMember(row, "available"),
                      quantityMember(row, "quarantine"), Money(decimalMember(row, "unit_cost")),
                      textOrNone(row, "expiry_date"));
    std::vector<ReturnableLot> lots = stored ? stored->lots() : std::vector<ReturnableLot>();
    lots.push_back(std::move(lot));
    std::optional<std::string> expiry = stored ? stored->expiryDate() : std::nullopt;
    if (!expiry) expiry = textOrNone(row, "expiry_date");
    return ReturnableBatch(stringField(row, "branch_batch_stock_id"), stringField(row, "supplier_id"),
                           textOrNone(row, "supplier_name").value_or(""), stringField(row, "product_kind"),
                           stringField(row, "product_id"), productNameOf(row).value_or(""),
                           textOrNone(row, "product_name_ar"), textOrNone(row, "batch_number"), std::move(expiry),
                           std::move(lots));
}

std::string trimmedText(const std::string& text) { return std::string(trimWhiteSpace(text)); }

// Describes the sent return for the page in the same JSON form supplierReturnFromServer builds.
// The service's answer supplies only the id and the number; products, quantities and costs come
// from the draft, and the time is this machine's clock in UTC.
Json recordOfDraft(const std::string& requestId, const SupplierReturnDraft& draft, const Json& answer,
                   const OwnerBranch& branch) {
    const std::string notes = trimmedText(draft.notes());
    Json lines = Json::array();
    BigInteger total = 0;
    for (const SupplierReturnDraftLine& line : draft.lines()) {
        const Money lineTotal = line.total();
        // The sum is kept in whole money units, so the total equals the sum of the line totals
        // exactly.
        total += lineTotal.units();
        lines.push_back({{"product_name", line.batch().productName()},
                         {"batch_number", textOrNull(line.batch().batchNumber())},
                         {"from", line.fromQuarantine() ? "QUARANTINE" : "AVAILABLE"},
                         {"quantity", trimmedText(line.quantity())},
                         {"unit_name", line.unit().name()},
                         {"unit_cost", line.unitCost().toWire()},
                         {"total", lineTotal.toWire()}});
    }
    const Json* id = findMember(answer, "id");
    const Json* number = findMember(answer, "return_number");
    // An id or number may come as a text or as a JSON number; anything else counts as not given.
    const auto textOf = [](const Json* value) -> std::optional<std::string> {
        if (value != nullptr && value->is_string()) return value->get<std::string>();
        if (value != nullptr && value->is_number()) return jsonNumberText(*value);
        return std::nullopt;
    };
    // The request id stands in when the answer has no usable id, so the record can always be told
    // apart.
    const std::string recordId = textOf(id).value_or(requestId);
    return Json{{"id", recordId},
                // Without a number of its own the return is known by its id.
                {"number", textOf(number).value_or(recordId)},
                {"supplier_name", draft.supplierName()},
                {"at", utcIsoText(systemClock().now())},
                {"branch_name", branch.name()},
                {"notes", notes.empty() ? Json(nullptr) : Json(notes)},
                {"lines", std::move(lines)},
                {"total_cost", Money::fromUnits(total).toWire()}};
}

// Builds the request that is both journaled and sent. Each draft line is spread over the lots it
// draws from: a line taking 10 base units from one lot and 5 from another becomes two body lines
// with the same bucket. Quantities are therefore in base units here, whereas the record keeps the
// quantity and unit the user chose.
Json bodyOfDraft(const std::string& requestId, const SupplierReturnDraft& draft) {
    Json lines = Json::array();
    for (const SupplierReturnDraftLine& line : draft.lines()) {
        const std::optional<std::vector<LotPiece>> pieces = line.pieces();
        if (!pieces) continue;
        for (const LotPiece& piece : *pieces) {
            lines.push_back({{"inventory_lot_id", piece.lot.inventoryLotId()},
                             {"from_bucket", line.fromQuarantine() ? "QUARANTINE" : "AVAILABLE"},
                             {"base_unit_quantity", piece.quantity.toWire()}});
        }
    }
    const std::string notes = trimmedText(draft.notes());
    // The request id travels in the body, so a resend from the journal carries the same id as the
    // first attempt.
    return Json{{"supplier_id", draft.supplierId()},
                {"notes", notes.empty() ? Json(nullptr) : Json(notes)},
                {"lines", std::move(lines)},
                {"request_id", requestId}};
}

// Makes the function the journal calls with a body, for a first send and a resend alike. Login and
// branch id are held by value, so it does not depend on the backend that made it; the client is
// held by reference and must outlive it.
SupplierReturnIntents::Send senderOf(HumanCloudClient& client, HumanLoginResponse login, std::string branchId) {
    return [&client, login = std::move(login), branchId = std::move(branchId)](Json body) -> QCoro::Task<Json> {
        std::vector<Json> lines(body.at("lines").begin(), body.at("lines").end());
        return client.returnToSupplier(login, branchId, stringField(body, "request_id"), std::move(lines),
                                       textOrNone(body, "notes"), stringField(body, "supplier_id"));
    };
}

}  // namespace

std::vector<ReturnableBatch> returnableBatchesFromServer(const std::vector<Json>& rows) {
    std::vector<ReturnableBatch> batches;
    // Maps each stock and supplier pair to its index in the result. An index stays valid when
    // push_back moves the vector's storage, which a pointer to a batch would not.
    std::map<std::string, std::size_t> places;
    for (const Json& row : rows) {
        const std::string key = stringField(row, "branch_batch_stock_id") + "/" + stringField(row, "supplier_id");
        const auto place = places.find(key);
        if (place == places.end()) {
            places.emplace(key, batches.size());
            batches.push_back(batchOfRow(row, nullptr));
        } else {
            // The old batch is read while the new one is built, and is overwritten only once that
            // is complete. The batch keeps its place in the result.
            batches[place->second] = batchOfRow(row, &batches[place->second]);
        }
    }
    return batches;
}

SupplierReturnRecord supplierReturnFromServer(const Json& row) {
    Json lines = Json::array();
    // A row for which no list comes back gives a return without lines rather than a failure.
    if (const Json* given = lenientNullableList(row, "lines")) {
        for (const Json& line : *given) {
            if (!line.is_object()) throw TypeError("Expected a supplier return line object");
            const std::string quantity = quantityText(decimalMember(line, "base_unit_quantity"));
            const Money unitCost(decimalMember(line, "unit_cost"));
            // Quantity units are millionths, so the product is divided by a million to get back to
            // money units. A unit cost of 250 units and a quantity of 1.5 give 250 * 1,500,000 /
            // 1,000,000 = 375. The division drops what is left over: 333 units times 0.5 gives
            // 166.
            const BigInteger total = unitCost.units() * Quantity(quantity).units() / 1'000'000;
            lines.push_back({{"product_name", productNameOf(line).value_or("")},
                             {"batch_number", textOrNull(textOrNone(line, "batch_number"))},
                             {"from", memberIs(line, "from_bucket", "QUARANTINE") ? "QUARANTINE" : "AVAILABLE"},
                             {"quantity", quantity},
                             {"unit_name", ""},
                             {"unit_cost", unitCost.toWire()},
                             {"total", Money::fromUnits(total).toWire()}});
        }
    }
    // A missing or null total counts as zero; it is not worked out from the lines. The test comes
    // first because decimalMember would throw on both.
    const Json* totalCost = findMember(row, "total_cost");
    const Money total = totalCost == nullptr || totalCost->is_null() ? Money::fromUnits(0)
                                                                     : Money(decimalMember(row, "total_cost"));
    return SupplierReturnRecord::fromJson(Json{{"id", stringField(row, "id")},
                                               {"number", stringField(row, "return_number")},
                                               {"supplier_name", textOrNone(row, "supplier_name").value_or("")},
                                               {"at", stringField(row, "created_at")},
                                               {"branch_name", textOrNull(lenientNullableText(row, "branch_name"))},
                                               {"notes", textOrNull(lenientNullableText(row, "notes"))},
                                               {"lines", std::move(lines)},
                                               {"total_cost", total.toWire()}});
}

CloudWarehouseSupplierReturns::CloudWarehouseSupplierReturns(HumanCloudClient& client, HumanLoginResponse login,
                                                             OwnerBranch branch, SupplierReturnIntents& journal)
    : client_(client), login_(std::move(login)), branch_(std::move(branch)), journal_(journal) {}

QCoro::Task<std::vector<ReturnableBatch>> CloudWarehouseSupplierReturns::search(std::string query,
                                                                                std::optional<std::string> supplierId) {
    QCoro::Task<std::vector<Json>> reading =
        client_.supplierReturnLots(login_, branch_.id(), std::move(query), std::move(supplierId));
    const std::vector<Json> rows = co_await std::move(reading);
    // Grouping needs all the rows at once, since the lots of one batch need not be next to each
    // other.
    co_return returnableBatchesFromServer(rows);
}

QCoro::Task<std::vector<ReturnUnit>> CloudWarehouseSupplierReturns::units(ReturnableBatch batch) {
    QCoro::Task<std::vector<TransferCatalogUnit>> reading =
        client_.transferPackaging(login_, batch.productKind(), batch.productId());
    const std::vector<TransferCatalogUnit> packaging = co_await std::move(reading);
    std::vector<ReturnUnit> units;
    for (const TransferCatalogUnit& unit : packaging) units.emplace_back(unit.id(), unit.name(), unit.factor());
    // Factors of 1, 100 and 10 come out as 100, 10, 1. The sort is stable, so units with equal
    // factors keep the service's order.
    std::stable_sort(units.begin(), units.end(), [](const ReturnUnit& left, const ReturnUnit& right) {
        return left.factor().units() > right.factor().units();
    });
    co_return units;
}

QCoro::Task<SupplierReturnRecord> CloudWarehouseSupplierReturns::submit(std::string requestId,
                                                                        SupplierReturnDraft draft) {
    // Copied first: the page may let this backend go while the return is on its way.
    const OwnerBranch branch = branch_;
    QCoro::Task<Json> sending = journal_.send(login_, branch.id(), bodyOfDraft(requestId, draft),
                                              senderOf(client_, login_, branch.id()));
    const Json answer = co_await std::move(sending);
    // Only the parameters and locals are read after the await, no member. If the send throws, the
    // exception passes to the caller and no record is made.
    co_return SupplierReturnRecord::fromJson(recordOfDraft(requestId, draft, answer, branch));
}

QCoro::Task<std::vector<SupplierReturnRecord>> CloudWarehouseSupplierReturns::history() {
    // These copies serve the whole coroutine: after the first await it uses no member, so it does
    // not need the backend to be there still.
    HumanCloudClient& client = client_;
    const HumanLoginResponse login = login_;
    const std::string branchId = branch_.id();
    try {
        // Resending comes before reading, so a return the service accepts now can already appear
        // in the history read below.
        QCoro::Task<void> resending = journal_.resend(login, branchId, senderOf(client, login, branchId));
        co_await std::move(resending);
    } catch (const std::exception& failure) {
        // The returns still in doubt go out again next time; the history is read regardless.
        logFailure("supplier_return_hosts", failure);
    }
    QCoro::Task<std::vector<Json>> reading = client.supplierReturns(login, branchId);
    const std::vector<Json> rows = co_await std::move(reading);
    std::vector<SupplierReturnRecord> records;
    // Rows keep the service's order. One malformed row that throws fails the whole history, as
    // only the resending is guarded by the catch above.
    for (const Json& row : rows) records.push_back(supplierReturnFromServer(row));
    co_return records;
}

}  // namespace tovera
