/*
 * Plays the server side of receiving stock: it answers the transfer reads over the fake cloud and
 * works out the rows that an uploaded operation changes. Transfers, stocks, lots, orders and
 * commands are seeded first, and both sides share them, so a transfer read after a receipt shows
 * the new amounts. Each operation type has its own method, which updates the kept state and
 * collects change rows; receipts book their lines through a common inbound step. Stock rows are
 * written after all lines are booked, so they carry final totals. Lookups of seeded rows mostly
 * use at(), which throws when a test names something it never seeded.
 */
#include "support/fake_receiving_service.h"

#include <algorithm>
#include <set>

#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr char kTransfers[] = "/api/v1/inventory/transfers/";

// Reading the text into a Quantity and writing it again gives each amount the same wire form,
// however the sender wrote it. A JSON number instead of text throws.
std::string quantityText(const Json& value) { return Quantity(value.get<std::string>()).toWire(); }

std::string quantityText(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }

BigInteger unitsOf(const Json& value) { return Quantity(value.get<std::string>()).units(); }

// Wraps a row in the form shared by all change rows; the schema version is that of the uploaded
// operation, not one kept here.
Json change(const std::string& type, const Json& id, const OperationEnvelope& envelope, Json payload) {
    return Json{{"entity_type", type},
                {"entity_id", id},
                {"schema_version", envelope.operation().schemaVersion()},
                {"payload", std::move(payload)}};
}

}  // namespace

FakeReceivingService::FakeReceivingService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    // An empty answer from handle() means the route is not one of these, and only then is the
    // earlier handler asked. A refusal such as 401 or 404 is an answer and ends here.
    cloud_.handleWith([this](const RecordedRequest& request) {
        if (std::optional<FakeAnswer> answer = handle(request)) return answer;
        return next_ ? next_(request) : std::nullopt;
    });
}

FakeReceivingService::~FakeReceivingService() { cloud_.handleWith(next_); }

void FakeReceivingService::transfer(Json detail) {
    // The id is copied out before the row is moved; the same id again replaces the transfer.
    const std::string id = detail.at("id").get<std::string>();
    transfers_.insert_or_assign(id, std::move(detail));
}

void FakeReceivingService::stock(const std::string& stockId, const std::string& batchId, const std::string& physical,
                                 int rowVersion, const std::string& hold) {
    // Replaces any stock kept under this id. Quarantine starts at 0 and grows only through recall
    // companions.
    stocks_[stockId] = Stock{batchId, Quantity(physical).units(), Quantity(hold).units(), 0, rowVersion};
}

void FakeReceivingService::lot(Json row) {
    const std::string id = row.at("id").get<std::string>();
    lots_.insert_or_assign(id, std::move(row));
}

void FakeReceivingService::purchaseOrder(Json order, std::vector<Json> lines) {
    // Lines are kept apart from their order, by line id; orderChanges() finds them again by their
    // "purchase_order_id", so each line must carry it.
    for (Json& line : lines) orderLines_.insert_or_assign(line.at("id").get<std::string>(), std::move(line));
    orders_.insert_or_assign(order.at("id").get<std::string>(), std::move(order));
}

void FakeReceivingService::command(Json work) { commands_.push_back(std::move(work)); }

// Gives the current lots and stocks as rows by table name. A table gets its key with its first
// row, so without lots or stocks that key is absent, not an empty list.
std::map<std::string, std::vector<Json>> FakeReceivingService::checkpointRows() const {
    std::map<std::string, std::vector<Json>> rows;
    for (const auto& [id, lot] : lots_) rows["inventory.inventory_lots"].push_back(lot);
    for (const auto& [id, stock] : stocks_) {
        rows["inventory.branch_batch_stocks"].push_back(
            {{"id", id},
             {"pharmacy_id", scope_.pharmacyId()},
             {"branch_id", scope_.branchId()},
             {"manufacturing_batch_id", stock.batchId},
             {"box_selling_price", nullptr},
             {"row_version", std::to_string(stock.rowVersion)},
             {"physical_on_hand_projection", quantityText(stock.physical)},
             {"on_hold_projection", quantityText(stock.hold)},
             {"quarantine_projection", quantityText(stock.quarantine)}});
    }
    return rows;
}

std::optional<FakeAnswer> FakeReceivingService::handle(const RecordedRequest& request) const {
    const std::string path = request.path();
    if (request.method == "GET" && path == "/api/v1/inventory/branches/" + scope_.branchId() + "/incoming-transfers") {
        if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
        return FakeAnswer::json(200, WireJson::javascript(Json{{"items", incoming()}}));
    }
    // The route is tested before the bearer, so requests meant for other fakes are not refused for
    // carrying another token.
    if (request.method != "GET" || path.rfind(kTransfers, 0) != 0) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    // Everything after the prefix is taken as the id, so a longer path below a transfer gets 404
    // here and does not go on to the next handler.
    const auto found = transfers_.find(path.substr(std::string(kTransfers).size()));
    if (found == transfers_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Stock transfer not found");
    return FakeAnswer::json(200, WireJson::javascript(found->second));
}

Json FakeReceivingService::incoming() const {
    Json items = Json::array();
    for (const auto& [id, detail] : transfers_) {
        // Only transfers to this branch with something still to come are listed. Once
        // transferReceipt() sets "RECEIVED", the transfer drops out of the list but can still be
        // read by its id.
        if (!memberIs(detail, "destination_branch_id", scope_.branchId()) ||
            !isOneOf(findMember(detail, "status"), {"IN_TRANSIT", "PARTIALLY_RECEIVED"})) {
            continue;
        }
        // A member that is not found becomes empty text, so a sparsely seeded transfer can still
        // be listed.
        const auto text = [&detail](const char* key) {
            const std::string* found = textMember(detail, key);
            return found != nullptr ? *found : std::string();
        };
        items.push_back(Json{{"id", id},
                             {"request_number", text("request_number")},
                             {"source_branch_name", text("source_branch_name")}});
    }
    return items;
}

// Applies the operation to the kept state and returns the rows it changed. The amounts are added
// each time, so an envelope must be passed once only, and envelopes in their order. An unknown
// type changes nothing and gives no rows.
std::vector<Json> FakeReceivingService::changes(const OperationEnvelope& envelope) {
    const std::string& type = envelope.operation().operationType();
    if (type == "PURCHASE_RECEIPT") return purchaseReceipt(envelope);
    if (type == "TRANSFER_RECEIPT") return transferReceipt(envelope);
    if (type == "MAIN_COMMAND_APPLICATION") return commandApplication(envelope);
    return {};
}

// Brings the physical amounts in line with the rows held just before this envelope: sequence 7
// asks for those of 6. It must run before the receipt is booked, so that a held 12 and a receipt
// of 5 make 17. Hold and quarantine keep their own values, and rows of unknown stocks are passed
// over.
void FakeReceivingService::followHeld(const OperationEnvelope& envelope) {
    if (!held_) return;
    for (const Json& row : held_(envelope.localSequence().value() - 1)) {
        const auto known = stocks_.find(row.at("id").get<std::string>());
        if (known != stocks_.end()) known->second.physical = unitsOf(row.at("physical_on_hand_projection"));
    }
}

std::vector<Json> FakeReceivingService::purchaseReceipt(const OperationEnvelope& envelope) {
    followHeld(envelope);
    const Json& payload = envelope.payload();
    const Json& receipt = payload.at("receipt");
    // The event row is the whole uploaded payload with the envelope and terminal ids added, so
    // members not used elsewhere still come back in it.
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
    // Two sets of things already seen across the lines: a batch gets one row even if several lines
    // share it, and a touched stock is reported once.
    std::set<std::string> batches;
    std::vector<std::string> touched;
    for (const Json& line : payload.at("lines")) {
        Json row{{"id", line.at("id")}, {"purchase_receipt_id", receipt.at("id")}};
        for (const char* key : {"purchase_order_line_id", "inventory_lot_id", "receipt_in_movement_id",
                                "manufacturing_batch_id", "packaging_unit_id", "effective_expiry_date",
                                "expiry_precision", "original_expiry_value", "unit_cost"}) {
            row[key] = line.at(key);
        }
        // Quantities are brought into wire form, while the members above are copied just as they
        // were sent.
        for (const char* key : {"received_quantity", "received_base_quantity", "conversion_factor_snapshot"}) {
            row[key] = quantityText(line.at(key));
        }
        out.push_back(change("PURCHASE_RECEIPT_LINE", line.at("id"), envelope, row));
        const std::string batch = line.at("manufacturing_batch_id").get<std::string>();
        if (batches.insert(batch).second) {
            // A batch belongs either to the pharmacy's own product or to a central one, so exactly
            // one of the two product ids is taken from the line and the other is null. Without a
            // "product_ref" the line's "product_id" counts as central.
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
    // Comes after the loop so that lines into one stock are summed first: 5 and 3 onto 10 give a
    // single row with 18 and one new version, not two rows.
    stockChanges(out, touched, envelope);
    orderChanges(out, payload, envelope);
    return out;
}

// Adds the receipt to its purchase order and reports the order and the lines received. A receipt
// without an order has a null id and changes nothing here.
void FakeReceivingService::orderChanges(std::vector<Json>& out, const Json& payload, const OperationEnvelope& envelope) {
    const Json& orderId = payload.at("receipt").at("purchase_order_id");
    if (orderId.is_null()) return;
    Json& order = orders_.at(orderId.get<std::string>());
    std::vector<std::string> received;
    for (const Json& line : payload.at("lines")) {
        const std::string lineId = line.at("purchase_order_line_id").get<std::string>();
        Json& row = orderLines_.at(lineId);
        // Receipts add up: a line with 4 received that now gets 6 stands at 10. If one receipt
        // names the same order line twice, both amounts are added.
        row["received_base_quantity_projection"] =
            quantityText(unitsOf(row.at("received_base_quantity_projection")) + unitsOf(line.at("received_base_quantity")));
        // Noted once per line, so its version moves on by one however many receipt lines named it.
        if (std::find(received.begin(), received.end(), lineId) == received.end()) received.push_back(lineId);
    }
    bool whole = true;
    // Goes through all lines of the order, also those this receipt does not name, since one line
    // still short keeps the order partial. Receiving more than was ordered counts as complete.
    for (const auto& [id, row] : orderLines_) {
        if (row.at("purchase_order_id") != orderId) continue;
        whole = whole && unitsOf(row.at("received_base_quantity_projection")) >= unitsOf(row.at("ordered_base_quantity"));
    }
    // Versions are kept as text, so "3" is read as a number and written back as "4".
    const auto nextVersion = [](Json& row) {
        row["row_version"] = std::to_string(std::stoll(row.at("row_version").get<std::string>()) + 1);
    };
    order["status"] = whole ? "RECEIVED" : "PARTIALLY_RECEIVED";
    nextVersion(order);
    out.push_back(change("PURCHASE_ORDER", orderId, envelope, order));
    for (const std::string& lineId : received) {
        Json& row = orderLines_.at(lineId);
        nextVersion(row);
        out.push_back(change("PURCHASE_ORDER_LINE", lineId, envelope, row));
    }
}

// Books a receipt against its transfer: each line lowers what its allocation still expects and
// puts a lot into this branch's stock. The transfer row comes last, when its amounts and status
// are final.
std::vector<Json> FakeReceivingService::transferReceipt(const OperationEnvelope& envelope) {
    followHeld(envelope);
    const Json& payload = envelope.payload();
    const Json& receipt = payload.at("receipt");
    // A reference into the kept transfers, so the changes below are also what the next GET of this
    // transfer answers.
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
            // With 10 remaining and 4 taken, the allocation ends at 6 remaining and received goes
            // up by 4; the two move by the same amount.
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
    // Any allocation with a remainder keeps the transfer open, also one this receipt did not name.
    for (const Json& allocation : detail.at("allocations")) open = open || unitsOf(allocation.at("remaining_quantity")) != 0;
    detail["status"] = open ? "PARTIALLY_RECEIVED" : "RECEIVED";
    detail["row_version"] = std::to_string(std::stoll(detail.at("row_version").get<std::string>()) + 1);
    out.push_back(change("STOCK_TRANSFER", detail.at("id"), envelope, detail));
    return out;
}

// Books one received line for both kinds of receipt; the caller says which members hold the
// quantity and movement id, the movement type and the cost. It adds to the stock's totals but only
// notes the stock as touched, so the caller must call stockChanges() after its last line.
void FakeReceivingService::inbound(std::vector<Json>& out, std::vector<std::string>& touched,
                                   const OperationEnvelope& envelope, const Inbound& received) {
    const Json& line = received.line;
    const Json* companion = findMember(line, "recall_companion");
    const std::string quantity = quantityText(line.at(received.quantityKey));
    // A recalled batch arrives wholly in quarantine. For 5 units physical and quarantine both rise
    // by 5 and available is 0: the goods are in the branch but cannot be sold.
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
    // The index makes the stock row if this is the branch's first receipt into it, where at()
    // would throw.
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
    // The arrival's own movement is written first, because the recall names it as the movement
    // that triggered it.
    if (companion != nullptr) {
        recallCompanion(out, envelope, *companion, lot, line.at("manufacturing_batch_id"),
                        line.at(received.movementKey), quantity);
    }
}

// Writes the three rows of a recall that goes with another movement: the move into quarantine, the
// recall and its line. It is const and changes no totals; the caller must add the quantity to the
// quarantine amounts itself. The ids come from the uploaded companion, so the rows match those the
// sender made.
void FakeReceivingService::recallCompanion(std::vector<Json>& out, const OperationEnvelope& envelope,
                                           const Json& companion, const Json& lot, const Json& batchId,
                                           const Json& triggerMovement, const std::string& quantity) const {
    const Json quarantine{{"id", companion.at("movement_id")},
                          {"pharmacy_id", scope_.pharmacyId()},
                          {"inventory_lot_id", lot},
                          {"sync_bundle_id", envelope.id()},
                          {"correlation_id", companion.at("recall_id")},
                          {"movement_type", "RECALL_TO_QUARANTINE"},
                          {"from_bucket", "AVAILABLE"},
                          {"to_bucket", "QUARANTINE"},
                          {"base_unit_quantity", quantity},
                          {"occurred_at", companion.at("occurred_at")}};
    out.push_back(change("STOCK_MOVEMENT", quarantine.at("id"), envelope, quarantine));
    out.push_back(change("BATCH_RECALL", companion.at("recall_id"), envelope,
                         {{"id", companion.at("recall_id")},
                          {"pharmacy_id", scope_.pharmacyId()},
                          {"manufacturing_batch_id", batchId},
                          {"origin_recall_id", companion.at("origin_recall_id")},
                          {"trigger_movement_id", triggerMovement},
                          {"issuance_kind", "SYSTEM"},
                          {"status", "ACTIVE"}}));
    out.push_back(change("BATCH_RECALL_LINE", companion.at("line_id"), envelope,
                         {{"id", companion.at("line_id")},
                          {"batch_recall_id", companion.at("recall_id")},
                          {"inventory_lot_id", lot},
                          {"branch_id", scope_.branchId()},
                          {"quarantine_movement_id", companion.at("movement_id")},
                          {"quarantined_quantity", quantity}}));
}

// Applies a command to hold, release or cancel stock for a transfer. The command says which lots
// and quantities are meant, the uploaded effects say which of its movements were carried out. Hold
// and quarantine amounts change, physical stock does not.
std::vector<Json> FakeReceivingService::commandApplication(const OperationEnvelope& envelope) {
    const Json application = envelope.payload();
    const auto command = std::find_if(commands_.begin(), commands_.end(), [&](const Json& work) {
        return work.at("id") == application.at("command_id");
    });
    // An application of an unknown command gives no rows and leaves the state as it was.
    if (command == commands_.end()) return {};
    (*command)["state"] = "ACKNOWLEDGED";
    const Json& payload = command->at("payload");
    // A command without an action is a hold.
    const std::string action = payload.contains("action") ? payload.at("action").get<std::string>() : "HOLD";
    // Each movement the command names: its lot and quantity, and whether it puts stock on hold.
    struct Moved {
        Json lot;
        std::string quantity;
        bool holds;
    };
    std::map<std::string, Moved> named;
    // A release names one movement directly in the payload; the other actions name one per
    // allocation, under a key that depends on whether stock is held or let go.
    if (action == "RELEASE") {
        named[payload.at("release_movement_id").get<std::string>()] = {payload.at("source_inventory_lot_id"),
                                                    quantityText(payload.at("released_quantity")), false};
    } else {
        for (const Json& allocation : payload.at("allocations")) {
            const bool holds = action == "HOLD";
            named[allocation.at(holds ? "hold_movement_id" : "release_movement_id").get<std::string>()] = {
                allocation.at("source_inventory_lot_id"), quantityText(allocation.at("base_unit_quantity")), holds};
        }
    }
    Json& detail = transfers_.at(payload.at("transfer_id").get<std::string>());
    Json movementIds = Json::array();
    std::vector<Json> movements;
    std::vector<std::string> touchedLots;
    std::vector<std::string> touched;
    for (const Json& effect : application.at("effects")) {
        const Json& movementId = effect.at("movement_id");
        movementIds.push_back(movementId);
        // at() throws when an effect carries a movement the command did not name, so such an
        // upload fails instead of being booked.
        const Moved& moved = named.at(movementId.get<std::string>());
        const std::string lotId = moved.lot.get<std::string>();
        Json& lot = lots_.at(lotId);
        const std::string stockId = lot.at("branch_batch_stock_id").get<std::string>();
        Stock& stock = stocks_.at(stockId);
        const BigInteger taken = Quantity(moved.quantity).units();
        // Signed, so one addition serves both ways: letting go of 4 adds -4, and a hold of 10
        // becomes 6.
        const BigInteger held = moved.holds ? taken : -taken;
        const Json* companion = findMember(effect, "recall_companion");
        // If the lot was recalled, the quantity also goes into quarantine. Releasing 4 then lowers
        // the hold by 4 and raises quarantine by 4, so what is available stays the same.
        const BigInteger quarantined = companion != nullptr ? taken : BigInteger(0);
        lot["on_hold_projection"] = quantityText(unitsOf(lot.at("on_hold_projection")) + held);
        lot["quarantine_projection"] = quantityText(unitsOf(lot.at("quarantine_projection")) + quarantined);
        stock.hold += held;
        stock.quarantine += quarantined;
        // A lot or stock met by several effects is noted once, so that its version moves on once
        // below.
        if (std::find(touchedLots.begin(), touchedLots.end(), lotId) == touchedLots.end()) touchedLots.push_back(lotId);
        if (std::find(touched.begin(), touched.end(), stockId) == touched.end()) touched.push_back(stockId);
        // The quantity is the command's positive amount; the direction shows in the two buckets.
        // Holds carry the command's correlation id, releases the id of the command itself.
        movements.push_back(change("STOCK_MOVEMENT", movementId, envelope,
                                   {{"id", movementId},
                                    {"pharmacy_id", scope_.pharmacyId()},
                                    {"inventory_lot_id", moved.lot},
                                    {"sync_bundle_id", envelope.id()},
                                    {"correlation_id", moved.holds ? payload.at("correlation_id") : command->at("id")},
                                    {"movement_type", moved.holds ? "TRANSFER_HOLD" : "TRANSFER_HOLD_RELEASE"},
                                    {"from_bucket", moved.holds ? "AVAILABLE" : "ON_HOLD"},
                                    {"to_bucket", moved.holds ? "ON_HOLD" : "AVAILABLE"},
                                    {"base_unit_quantity", moved.quantity},
                                    {"occurred_at", effect.at("occurred_at")}}));
        if (companion != nullptr) {
            recallCompanion(movements, envelope, *companion, moved.lot, stock.batchId, movementId, moved.quantity);
        }
        // A hold only sets stock aside, so the transfer's allocations keep their amounts.
        if (moved.holds) continue;
        for (Json& allocation : detail.at("allocations")) {
            // Allocations are found by their source lot, not by an id of their own. Releasing 4 of
            // 10 remaining leaves 6 and adds 4 to the released quantity.
            if (allocation.at("source_inventory_lot_id") != moved.lot) continue;
            allocation["released_quantity"] = quantityText(unitsOf(allocation.at("released_quantity")) + taken);
            allocation["remaining_quantity"] = quantityText(unitsOf(allocation.at("remaining_quantity")) - taken);
        }
    }
    // Any action other than hold or cancel puts back the status the command recorded, so a release
    // payload must carry "previous_status".
    detail["status"] = action == "HOLD"     ? Json("APPROVED")
                       : action == "CANCEL" ? Json("CANCELLED")
                                            : payload.at("previous_status");
    detail["row_version"] = std::to_string(std::stoll(detail.at("row_version").get<std::string>()) + 1);
    // The answer to the command comes first, then the transfer, lots, stocks and movements. The
    // movements were gathered apart in the loop because the rows before them need totals that are
    // final only after the last effect.
    std::vector<Json> out{
        change("MAIN_COMMAND_APPLICATION", envelope.id(), envelope,
               {{"application_id", envelope.id()},
                {"command_id", command->at("id")},
                {"outcome", "APPLIED"},
                {"applied_retry_count", application.at("expected_retry_count")},
                {"movement_ids", movementIds}}),
        change("TERMINAL_APPLY_OPERATION", command->at("id"), envelope,
               {{"id", command->at("id")},
                {"application_id", envelope.id()},
                {"state", "ACKNOWLEDGED"},
                {"payload_version", application.at("payload_version")},
                {"payload_hash", application.at("payload_hash")}}),
        change("STOCK_TRANSFER", detail.at("id"), envelope, detail)};
    for (const std::string& lotId : touchedLots) {
        Json& lot = lots_.at(lotId);
        // The quantities were already changed in the loop; only the version is still to be moved
        // on before the row is sent.
        lot["row_version"] = std::to_string(std::stoll(lot.at("row_version").get<std::string>()) + 1);
        out.push_back(change("INVENTORY_LOT", lotId, envelope, lot));
    }
    stockChanges(out, touched, envelope);
    out.insert(out.end(), movements.begin(), movements.end());
    return out;
}

// Moves each touched stock's version on and reports its totals. The list must hold each id once,
// or a stock would get two versions for one operation.
void FakeReceivingService::stockChanges(std::vector<Json>& out, const std::vector<std::string>& touched,
                                        const OperationEnvelope& envelope) {
    for (const std::string& stockId : touched) {
        Stock& stock = stocks_.at(stockId);
        ++stock.rowVersion;
        // Available is not kept but derived: 20 physical with 4 on hold and 5 in quarantine gives
        // 11.
        out.push_back(change("BRANCH_BATCH_STOCK", stockId, envelope,
                             {{"id", stockId},
                              {"pharmacy_id", scope_.pharmacyId()},
                              {"branch_id", scope_.branchId()},
                              {"manufacturing_batch_id", stock.batchId},
                              {"physical_on_hand_projection", quantityText(stock.physical)},
                              {"on_hold_projection", quantityText(stock.hold)},
                              {"quarantine_projection", quantityText(stock.quarantine)},
                              {"available_quantity", quantityText(stock.physical - stock.hold - stock.quarantine)},
                              {"row_version", std::to_string(stock.rowVersion)}}));
    }
}

}  // namespace tovera::test
