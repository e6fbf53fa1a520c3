#include "support/fake_receiving_service.h"

#include <algorithm>
#include <set>

#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr char kTransfers[] = "/api/v1/inventory/transfers/";

std::string quantityText(const Json& value) { return Quantity(value.get<std::string>()).toWire(); }

BigInteger unitsOf(const Json& value) { return Quantity(value.get<std::string>()).units(); }

Json change(const std::string& type, const Json& id, const OperationEnvelope& envelope, Json payload) {
    return Json{{"entity_type", type},
                {"entity_id", id},
                {"schema_version", envelope.operation().schemaVersion()},
                {"payload", std::move(payload)}};
}

}  // namespace

FakeReceivingService::FakeReceivingService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) {
        if (std::optional<FakeAnswer> answer = handle(request)) return answer;
        return next_ ? next_(request) : std::nullopt;
    });
}

FakeReceivingService::~FakeReceivingService() { cloud_.handleWith(next_); }

void FakeReceivingService::transfer(Json detail) {
    const std::string id = detail.at("id").get<std::string>();
    transfers_.insert_or_assign(id, std::move(detail));
}

void FakeReceivingService::stock(const std::string& stockId, const std::string& batchId, const std::string& physical,
                                 int rowVersion) {
    stocks_[stockId] = Stock{batchId, Quantity(physical).units(), 0, rowVersion};
}

std::optional<FakeAnswer> FakeReceivingService::handle(const RecordedRequest& request) const {
    const std::string path = request.path();
    if (request.method != "GET" || path.rfind(kTransfers, 0) != 0) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    const auto found = transfers_.find(path.substr(std::string(kTransfers).size()));
    if (found == transfers_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Stock transfer not found");
    return FakeAnswer::json(200, WireJson::javascript(found->second));
}

std::vector<Json> FakeReceivingService::changes(const OperationEnvelope& envelope) {
    const std::string& type = envelope.operation().operationType();
    if (type == "PURCHASE_RECEIPT") return purchaseReceipt(envelope);
    if (type == "TRANSFER_RECEIPT") return transferReceipt(envelope);
    return {};
}

std::vector<Json> FakeReceivingService::purchaseReceipt(const OperationEnvelope& envelope) {
    const Json& payload = envelope.payload();
    const Json& receipt = payload.at("receipt");
    Json event = payload;
    event["event_id"] = envelope.id();
    event["main_terminal_id"] = scope_.terminalId();
    std::vector<Json> out{change("MAIN_RECEIPT_EVENT", envelope.id(), envelope, event)};
    out.push_back(change("PURCHASE_RECEIPT", receipt.at("id"), envelope,
                         {{"id", receipt.at("id")},
                          {"pharmacy_id", scope_.pharmacyId()},
                          {"receiving_branch_id", scope_.branchId()},
                          {"terminal_id", scope_.terminalId()},
                          {"supplier_id", receipt.at("supplier_id")},
                          {"purchase_order_id", receipt.at("purchase_order_id")},
                          {"receipt_number", receipt.at("receipt_number")},
                          {"status", "CONFIRMED"},
                          {"sync_bundle_id", envelope.id()},
                          {"received_at", receipt.at("received_at")},
                          {"confirmed_at", receipt.at("confirmed_at")},
                          {"row_version", "1"}}));
    std::set<std::string> batches;
    std::vector<std::string> touched;
    for (const Json& line : payload.at("lines")) {
        Json row{{"id", line.at("id")}, {"purchase_receipt_id", receipt.at("id")}};
        for (const char* key : {"purchase_order_line_id", "inventory_lot_id", "receipt_in_movement_id",
                                "manufacturing_batch_id", "packaging_unit_id", "effective_expiry_date",
                                "expiry_precision", "original_expiry_value", "unit_cost"}) {
            row[key] = line.at(key);
        }
        for (const char* key : {"received_quantity", "received_base_quantity", "conversion_factor_snapshot"}) {
            row[key] = quantityText(line.at(key));
        }
        out.push_back(change("PURCHASE_RECEIPT_LINE", line.at("id"), envelope, row));
        const std::string batch = line.at("manufacturing_batch_id").get<std::string>();
        if (batches.insert(batch).second) {
            const Json* reference = findMember(line, "product_ref");
            const bool own = reference != nullptr && memberIs(*reference, "kind", "PHARMACY");
            const Json& product = reference != nullptr ? reference->at("id") : line.at("product_id");
            out.push_back(change("MANUFACTURING_BATCH", batch, envelope,
                                 {{"id", batch},
                                  {"batch_number", line.at("batch_number")},
                                  {"product_id", own ? Json(nullptr) : product},
                                  {"pharmacy_product_id", own ? product : Json(nullptr)},
                                  {"local_pharmacy_id", own ? Json(scope_.pharmacyId()) : Json(nullptr)}}));
        }
        inbound(out, touched, envelope,
                {line, "received_base_quantity", "receipt_in_movement_id", "RECEIPT_IN",
                 Money(line.at("unit_cost").get<std::string>()).toWire()});
    }
    stockChanges(out, touched, envelope);
    return out;
}

std::vector<Json> FakeReceivingService::transferReceipt(const OperationEnvelope& envelope) {
    const Json& payload = envelope.payload();
    const Json& receipt = payload.at("receipt");
    Json& detail = transfers_.at(payload.at("stock_transfer_id").get<std::string>());
    std::vector<Json> out{change("TRANSFER_RECEIPT", receipt.at("id"), envelope,
                                 {{"id", receipt.at("id")},
                                  {"stock_transfer_id", payload.at("stock_transfer_id")},
                                  {"destination_branch_id", scope_.branchId()},
                                  {"terminal_id", scope_.terminalId()},
                                  {"sync_bundle_id", envelope.id()},
                                  {"receipt_number", receipt.at("receipt_number")},
                                  {"status", "CONFIRMED"},
                                  {"received_at", receipt.at("received_at")},
                                  {"confirmed_at", receipt.at("confirmed_at")}})};
    std::vector<std::string> touched;
    for (const Json& line : payload.at("lines")) {
        out.push_back(change("TRANSFER_RECEIPT_LINE", line.at("id"), envelope,
                             {{"id", line.at("id")},
                              {"transfer_receipt_id", receipt.at("id")},
                              {"transfer_allocation_id", line.at("transfer_allocation_id")},
                              {"destination_inventory_lot_id", line.at("inventory_lot_id")},
                              {"source_out_movement_id", line.at("source_out_movement_id")},
                              {"destination_in_movement_id", line.at("destination_in_movement_id")},
                              {"received_base_unit_quantity", quantityText(line.at("received_base_unit_quantity"))}}));
        for (Json& allocation : detail.at("allocations")) {
            if (allocation.at("id") != line.at("transfer_allocation_id")) continue;
            const BigInteger taken = unitsOf(line.at("received_base_unit_quantity"));
            allocation["received_quantity"] = Quantity::fromUnits(unitsOf(allocation.at("received_quantity")) + taken).toWire();
            allocation["remaining_quantity"] =
                Quantity::fromUnits(unitsOf(allocation.at("remaining_quantity")) - taken).toWire();
        }
        inbound(out, touched, envelope,
                {line, "received_base_unit_quantity", "destination_in_movement_id", "TRANSFER_IN",
                 Money(line.at("unit_cost_snapshot").get<std::string>()).toWire()});
    }
    stockChanges(out, touched, envelope);
    bool open = false;
    for (const Json& allocation : detail.at("allocations")) open = open || unitsOf(allocation.at("remaining_quantity")) != 0;
    detail["status"] = open ? "PARTIALLY_RECEIVED" : "RECEIVED";
    detail["row_version"] = std::to_string(std::stoll(detail.at("row_version").get<std::string>()) + 1);
    out.push_back(change("STOCK_TRANSFER", detail.at("id"), envelope, detail));
    return out;
}

void FakeReceivingService::inbound(std::vector<Json>& out, std::vector<std::string>& touched,
                                   const OperationEnvelope& envelope, const Inbound& received) {
    const Json& line = received.line;
    const Json* companion = findMember(line, "recall_companion");
    const std::string quantity = quantityText(line.at(received.quantityKey));
    const std::string quarantined = companion != nullptr ? quantity : Quantity::fromUnits(0).toWire();
    const Json lot = line.at("inventory_lot_id");
    out.push_back(change("INVENTORY_LOT", lot, envelope,
                         {{"id", lot},
                          {"branch_batch_stock_id", line.at("branch_batch_stock_id")},
                          {"effective_expiry_date", line.at("effective_expiry_date")},
                          {"expiry_precision", line.at("expiry_precision")},
                          {"original_expiry_value", line.at("original_expiry_value")},
                          {"received_at", line.at("lot_received_at")},
                          {"unit_acquisition_cost", received.cost},
                          {"received_quantity", quantity},
                          {"physical_on_hand_projection", quantity},
                          {"on_hold_projection", "0.000000"},
                          {"quarantine_projection", quarantined},
                          {"available_quantity", companion != nullptr ? "0.000000" : quantity},
                          {"row_version", "1"}}));
    const std::string stockId = line.at("branch_batch_stock_id").get<std::string>();
    Stock& stock = stocks_[stockId];
    stock.batchId = line.at("manufacturing_batch_id").get<std::string>();
    stock.physical += Quantity(quantity).units();
    stock.quarantine += Quantity(quarantined).units();
    if (std::find(touched.begin(), touched.end(), stockId) == touched.end()) touched.push_back(stockId);
    const Json movement{{"id", line.at(received.movementKey)},
                        {"pharmacy_id", scope_.pharmacyId()},
                        {"inventory_lot_id", lot},
                        {"sync_bundle_id", envelope.id()},
                        {"correlation_id", line.at("movement_correlation_id")},
                        {"movement_type", received.movementType},
                        {"from_bucket", "OUTSIDE"},
                        {"to_bucket", "PHYSICAL_ON_HAND"},
                        {"base_unit_quantity", quantity},
                        {"occurred_at", line.at("movement_occurred_at")}};
    out.push_back(change("STOCK_MOVEMENT", movement.at("id"), envelope, movement));
    if (companion == nullptr) return;
    const Json quarantine{{"id", companion->at("movement_id")},
                          {"pharmacy_id", scope_.pharmacyId()},
                          {"inventory_lot_id", lot},
                          {"sync_bundle_id", envelope.id()},
                          {"correlation_id", companion->at("recall_id")},
                          {"movement_type", "RECALL_TO_QUARANTINE"},
                          {"from_bucket", "AVAILABLE"},
                          {"to_bucket", "QUARANTINE"},
                          {"base_unit_quantity", quantity},
                          {"occurred_at", companion->at("occurred_at")}};
    out.push_back(change("STOCK_MOVEMENT", quarantine.at("id"), envelope, quarantine));
    out.push_back(change("BATCH_RECALL", companion->at("recall_id"), envelope,
                         {{"id", companion->at("recall_id")},
                          {"pharmacy_id", scope_.pharmacyId()},
                          {"manufacturing_batch_id", line.at("manufacturing_batch_id")},
                          {"origin_recall_id", companion->at("origin_recall_id")},
                          {"trigger_movement_id", line.at(received.movementKey)},
                          {"issuance_kind", "SYSTEM"},
                          {"status", "ACTIVE"}}));
    out.push_back(change("BATCH_RECALL_LINE", companion->at("line_id"), envelope,
                         {{"id", companion->at("line_id")},
                          {"batch_recall_id", companion->at("recall_id")},
                          {"inventory_lot_id", lot},
                          {"branch_id", scope_.branchId()},
                          {"quarantine_movement_id", companion->at("movement_id")},
                          {"quarantined_quantity", quantity}}));
}

void FakeReceivingService::stockChanges(std::vector<Json>& out, const std::vector<std::string>& touched,
                                        const OperationEnvelope& envelope) {
    for (const std::string& stockId : touched) {
        Stock& stock = stocks_.at(stockId);
        ++stock.rowVersion;
        out.push_back(change("BRANCH_BATCH_STOCK", stockId, envelope,
                             {{"id", stockId},
                              {"pharmacy_id", scope_.pharmacyId()},
                              {"branch_id", scope_.branchId()},
                              {"manufacturing_batch_id", stock.batchId},
                              {"physical_on_hand_projection", Quantity::fromUnits(stock.physical).toWire()},
                              {"on_hold_projection", "0.000000"},
                              {"quarantine_projection", Quantity::fromUnits(stock.quarantine).toWire()},
                              {"available_quantity", Quantity::fromUnits(stock.physical - stock.quarantine).toWire()},
                              {"row_version", std::to_string(stock.rowVersion)}}));
    }
}

}  // namespace tovera::test
