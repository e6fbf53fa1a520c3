/*
 * Replays the uploaded operations over a seeded copy of the Main's database, giving the records as
 * they stand after a chosen local sequence. The work runs in two stages. First each envelope is
 * folded, in the order given, into orders, returns and lot changes held in memory; then one change
 * to the seed writes them out as rows. Quantities are added up as integer units and turned back
 * into text only when a row is written. The second stage needs the first to be complete, because a
 * lot's stock and an order's final status depend on more than one operation.
 */
#include "local_cloud/held_branch_sales.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "local_cloud/uploaded_members.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_answers.h"

namespace tovera::local {
namespace {

// With the next helper, this moves a quantity between its wire text in a record and the integer
// units used for sums. Text read and written through both comes out in the one form that `toWire`
// gives.
std::string quantityText(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }
BigInteger quantityUnits(const Json& object, const char* key) { return Quantity(test::memberText(object, key)).units(); }

// One order as the service keeps it from the operations it applied.
struct HeldOrder {
    // Stays an empty object until a state or approval arrives. An order known just by a payment or
    // closure is recognised by that and gets no rows.
    Json order = Json::object();
    // The latest word wins: the payload's own status, then CLOSED from a closure, and at the end
    // RETURNED_PARTIALLY if a return names the order.
    std::string status;
    std::vector<Json> lines;
    std::vector<Json> allocations;
    std::vector<Json> payments;
};

// Replaces the order and status whole instead of merging them, so a later state drops whatever
// members the earlier one had and this one lacks.
void takeOrder(HeldOrder& held, const Json& payload) {
    held.order = memberOr(payload, "order", Json::object());
    held.status = test::memberText(payload, "status");
}

// How the uploads moved the branch's lots: each lot's change of units, the lots an upload's echo gave a new
// version, the lots received, and the batches and stocks a supplier's receipt brought that the branch did not hold.
struct LotMoves {
    // Net signed change by lot id. Sales and supplier returns subtract, restocked returns add, and
    // command moves add their quantity as given. A receipt's own quantity is not in here, since
    // its lot row already carries it.
    std::map<std::string, BigInteger> units;
    // Counted for command moves alone. A sale or a return changes a lot's units and leaves its row
    // version as it was.
    std::map<std::string, int> versions;
    std::vector<Json> received;
    // One entry for each receipt line, so two lines of the same batch put the same id here twice;
    // `addMissing` keeps the first.
    std::vector<Json> batches;
    std::vector<Json> stocks;
};

// Unlike a plain state, an approval also brings the lines and the allocations, and the allocations
// are what take stock off the lots.
void takeApproval(HeldOrder& held, const std::string& orderId, const Json& payload, LotMoves& moves) {
    takeOrder(held, payload);
    for (const Json& line : memberOr(payload, "lines", Json::array())) {
        held.lines.push_back({{"id", test::memberText(line, "id")}, {"order_id", orderId}});
    }
    for (const Json& allocation : memberOr(payload, "allocations", Json::array())) {
        const BigInteger sold = quantityUnits(allocation, "base_unit_quantity");
        // The sale is noted as a negative change and applied later. For a lot holding 10 units, an
        // allocation of 3 leaves -3 here, and the lot's row is finally written with 7.
        moves.units[test::memberText(allocation, "inventory_lot_id")] -= sold;
        held.allocations.push_back({{"id", test::memberText(allocation, "id")},
                                    {"order_line_id", test::memberText(allocation, "order_line_id")},
                                    {"base_unit_quantity", quantityText(sold)},
                                    {"unit_cost_snapshot", moneyText(test::memberUnits(allocation, "unit_cost_snapshot"))}});
    }
}

// Each capture becomes a finished payment: the status is fixed, and the one capture time serves as
// both the request and the completion time.
void takePayments(HeldOrder& held, const std::string& orderId, const Json& payload) {
    for (const Json& capture : memberOr(payload, "payments", Json::array())) {
        const std::string at = test::memberText(capture, "captured_at");
        held.payments.push_back({{"id", test::memberText(capture, "id")},
                                 {"order_id", orderId},
                                 {"status", "CAPTURED"},
                                 {"method", test::memberText(capture, "method")},
                                 {"amount", moneyText(test::memberUnits(capture, "amount"))},
                                 {"requested_at", at},
                                 {"completed_at", at}});
    }
}

// Sums go through units and back, so their text has the form `moneyText` gives. An order that
// names no type is written as PICK_UP. The status comes from the held record, which may have moved
// on since the order's payload.
Json orderRow(const std::string& id, const HeldOrder& held) {
    return {{"id", id},
            {"status", held.status},
            {"business_date", test::memberText(held.order, "business_date")},
            {"order_number", test::memberText(held.order, "order_number")},
            {"order_type", memberOr(held.order, "order_type", Json("PICK_UP"))},
            {"grand_total", moneyText(test::memberUnits(held.order, "grand_total"))},
            {"tax_total", moneyText(test::memberUnits(held.order, "tax_total"))},
            {"discount_total", moneyText(test::memberUnits(held.order, "discount_total"))}};
}

// A return as the service confirmed it, with its lines, allocations and refund.
struct HeldReturn {
    // Kept beside the document so that the order can be found again and its status changed once
    // the returns are written.
    std::string orderId;
    Json document = Json::object();
    std::vector<Json> lines;
    std::vector<Json> allocations;
    Json refund = Json::object();
};

// A confirmed return: its records, and its boxes back on the lots they were sold from when they came back unopened
// (an opened one is written off).
HeldReturn takeReturn(const Json& payload, LotMoves& moves) {
    const Json intent = memberOr(payload, "intent", Json::object());
    const Json quote = memberOr(payload, "quote", Json::object());
    const Json note = memberOr(intent, "return_note", Json());
    // A return without a note counts as restocked. With a note, only SEALED puts the units back;
    // any other or missing pack value leaves the lots alone.
    const bool restocked = !note.is_object() || test::memberText(note, "pack") == "SEALED";
    const std::string returnId = test::memberText(intent, "return_id");
    const MainStoreScope scope = test::SeededMainDatabase::scope();
    HeldReturn held;
    held.orderId = test::memberText(intent, "original_order_id");
    held.document = {{"id", returnId},
                     {"pharmacy_id", scope.pharmacyId()},
                     {"branch_id", scope.branchId()},
                     {"original_order_id", held.orderId},
                     {"status", "CONFIRMED"},
                     {"business_date", test::memberText(intent, "business_date")},
                     {"confirmed_at", test::memberText(payload, "confirmed_at")},
                     {"grand_total", moneyText(test::memberUnits(quote, "grand_total"))},
                     {"tax_total", moneyText(test::memberUnits(quote, "tax_total"))},
                     {"updated_at", test::memberText(payload, "confirmed_at")}};
    // The quote holds each line's money and the intent its quantities, so the two are joined by
    // line id and need not list the lines in the same order.
    std::map<std::string, BigInteger> totals;
    for (const Json& line : memberOr(quote, "lines", Json::array())) totals[test::memberText(line, "id")] = test::memberUnits(line, "line_total");
    for (const Json& line : memberOr(intent, "lines", Json::array())) {
        const std::string lineId = test::memberText(line, "id");
        held.lines.push_back({{"id", lineId},
                              {"sale_return_id", returnId},
                              {"original_order_line_id", test::memberText(line, "original_order_line_id")},
                              {"sale_quantity", quantityText(quantityUnits(line, "sale_quantity"))},
                              {"line_total", moneyText(totals[lineId])}});
        for (const Json& allocation : memberOr(line, "allocations", Json::array())) {
            const BigInteger units = quantityUnits(allocation, "base_unit_quantity");
            held.allocations.push_back({{"id", test::memberText(allocation, "id")},
                                        {"return_line_id", lineId},
                                        {"sale_allocation_id", test::memberText(allocation, "sale_allocation_id")},
                                        {"base_unit_quantity", quantityText(units)}});
            // The allocation row above is recorded either way; only the lot's change depends on
            // the pack. After a sale of 3 units and a sealed return of 1, the lot's net change is
            // -2.
            if (restocked) moves.units[test::memberText(allocation, "inventory_lot_id")] += units;
        }
    }
    // The amount is copied from the document, so the refund and the return show the same total. No
    // original payment is linked.
    held.refund = {{"id", test::memberText(intent, "refund_id")},
                   {"sale_return_id", returnId},
                   {"status", "COMPLETED"},
                   {"method", test::memberText(intent, "refund_method")},
                   {"amount", held.document.at("grand_total")},
                   {"original_payment_id", nullptr},
                   {"completed_at", test::memberText(payload, "refund_completed_at")}};
    return held;
}

// Each received line is a new lot of its stock, holding what came in: `quantityKey` and `costKey` name its
// quantity and cost, a transfer's and a supplier's receipt naming them differently.
void takeReceipt(const Json& payload, LotMoves& moves, const char* quantityKey = "received_base_unit_quantity",
                 const char* costKey = "unit_cost_snapshot") {
    for (const Json& line : memberOr(payload, "lines", Json::array())) {
        // The lot starts with the full received quantity. Adding that to `moves.units` as well
        // would count it twice.
        Json lot = test::SeededMainDatabase::lot(test::memberText(line, "inventory_lot_id"),
                                                 test::memberText(line, "branch_batch_stock_id"),
                                                 test::memberText(line, "effective_expiry_date"),
                                                 quantityText(quantityUnits(line, quantityKey)));
        // Pairs of the lot's key and the line's key; only the receipt time is named differently. A
        // member the line lacks is written as null, replacing whatever the seeded helper put
        // there.
        for (const auto& [key, from] : {std::pair{"expiry_precision", "expiry_precision"},
                                        {"original_expiry_value", "original_expiry_value"}, {"received_at", "lot_received_at"}}) {
            const Json* value = findMember(line, from);
            lot[key] = value != nullptr ? *value : Json();
        }
        lot["unit_acquisition_cost"] = moneyText(test::memberUnits(line, costKey));
        moves.received.push_back(std::move(lot));
    }
}

// A supplier's receipt: its lots as a transfer's, and the batch and stock of a batch new to the branch as the
// service records them from the lines (the stock's units follow from its lots).
void takePurchaseReceipt(const Json& payload, LotMoves& moves) {
    takeReceipt(payload, moves, "received_base_quantity", "unit_cost");
    const MainStoreScope scope = test::SeededMainDatabase::scope();
    for (const Json& line : memberOr(payload, "lines", Json::array())) {
        const std::string batch = test::memberText(line, "manufacturing_batch_id");
        const Json reference = memberOr(line, "product_ref", Json::object());
        // Decides which of the two product columns is filled: a PHARMACY product goes into
        // `pharmacy_product_id` with the pharmacy's id, and any other kind into `product_id` under
        // the CENTRAL scope. The unused column is null.
        const bool own = test::memberText(reference, "kind") == "PHARMACY";
        // The reference's id comes first; the line's plain `product_id` is the fallback, and null
        // if neither is there.
        const Json product = findMember(reference, "id") != nullptr ? reference.at("id") : memberOr(line, "product_id", Json());
        // A missing number and an explicit null are treated alike: both leave the number null and
        // set `no_batch_number`.
        const Json* number = findMember(line, "batch_number");
        moves.batches.push_back({{"id", batch},
                                 {"product_id", own ? Json() : product},
                                 {"pharmacy_product_id", own ? product : Json()},
                                 {"local_pharmacy_id", own ? Json(scope.pharmacyId()) : Json()},
                                 {"catalog_scope", own ? "PHARMACY" : "CENTRAL"},
                                 {"currency_code", "EGP"},
                                 {"official_printed_price", nullptr},
                                 {"batch_number", number != nullptr ? *number : Json()},
                                 {"no_batch_number", number == nullptr || number->is_null()}});
        const Json* price = findMember(line, "box_selling_price");
        // Units and version start at zero because the lots are added in later. Two received lots
        // of 10 and 5 units bring a new stock to 15 units and version 2. If the branch already
        // holds the stock, this row is dropped and the held price stays.
        moves.stocks.push_back({{"id", test::memberText(line, "branch_batch_stock_id")},
                                {"pharmacy_id", scope.pharmacyId()},
                                {"branch_id", scope.branchId()},
                                {"manufacturing_batch_id", batch},
                                {"box_selling_price", price != nullptr ? *price : Json()},
                                {"row_version", "0"},
                                {"physical_on_hand_projection", quantityText(0)},
                                {"on_hold_projection", quantityText(0)},
                                {"quarantine_projection", quantityText(0)}});
    }
}

// What went back to the supplier leaves its lots.
void takeSupplierReturn(const Json& payload, LotMoves& moves) {
    for (const Json& line : memberOr(payload, "lines", Json::array())) {
        // Summed with the lot's other changes, so a lot that was partly sold and partly sent back
        // is written once with the net result.
        moves.units[test::memberText(line, "inventory_lot_id")] -= quantityUnits(line, "base_unit_quantity");
    }
}

// Adds each row whose id the kind does not hold yet.
void addMissing(std::vector<Json>& rows, const std::vector<Json>& made) {
    // The search covers rows added by this same loop, so duplicates within `made` are caught too.
    // A row already held is left unchanged, even where the new one differs.
    for (const Json& row : made) {
        const std::string id = test::memberText(row, "id");
        const bool held = std::any_of(rows.begin(), rows.end(), [&id](const Json& each) { return test::memberText(each, "id") == id; });
        if (!held) rows.push_back(row);
    }
}

void takeCommandMoves(const Json& payload, const CommandMoves& commandMoves, LotMoves& moves) {
    // Without a lookup, applied commands change nothing here.
    if (!commandMoves) return;
    // The payload is used just for its command id; the lots and quantities come from the lookup.
    for (const LotMove& moved : commandMoves(test::memberText(payload, "command_id"))) {
        moves.units[moved.lotId] += Quantity(moved.quantity).units();
        // Its echo gave the lot its next version.
        moves.versions[moved.lotId] += 1;
    }
}

// Applies a change to a lot or a stock row, which share these two members. With 12 units at
// version 4, a change of -5 and 2 versions gives 7 units at version 6; with 0 versions the version
// text is not touched.
void move(Json& row, const BigInteger& units, int versions) {
    row["physical_on_hand_projection"] = quantityText(quantityUnits(row, "physical_on_hand_projection") + units);
    if (versions != 0) row["row_version"] = std::to_string(std::stoll(test::memberText(row, "row_version")) + versions);
}

}  // namespace

// The seed is taken by value, so the caller's own copy is not what is edited here; the changed one
// is returned. `through` is the last local sequence included.
test::SeededMainDatabase heldAfterUploads(test::SeededMainDatabase seed, const std::vector<OperationEnvelope>& applied,
                                          std::int64_t through, const CommandMoves& commandMoves) {
    std::map<std::string, HeldOrder> orders;
    // The map sorts by id, so this list remembers the order in which orders first appeared, and
    // their rows are written in that order.
    std::vector<std::string> order;
    LotMoves moves;
    std::vector<HeldReturn> returns;
    for (const OperationEnvelope& envelope : applied) {
        // Skips rather than stops, so the envelopes need not be sorted by sequence.
        if (envelope.localSequence().value() > through) continue;
        const Json payload = envelope.payload();
        const std::string& type = envelope.operation().operationType();
        if (type == "SALE_RETURN") returns.push_back(takeReturn(payload, moves));
        if (type == "TRANSFER_RECEIPT") takeReceipt(payload, moves);
        if (type == "PURCHASE_RECEIPT") takePurchaseReceipt(payload, moves);
        if (type == "SUPPLIER_RETURN") takeSupplierReturn(payload, moves);
        if (type == "MAIN_COMMAND_APPLICATION") takeCommandMoves(payload, commandMoves, moves);
        // States and approvals carry the id inside their order, other operations at the top level.
        // Those that give no order id have done their work above and end at the check below.
        const std::string orderId = type == "ORDER_STATE" || type == "ORDER_APPROVAL"
                                        ? test::memberText(memberOr(payload, "order", Json::object()), "id")
                                        : test::memberText(payload, "order_id");
        if (orderId.empty()) continue;
        // Must come before the lookup on the next line, which creates the entry and would make
        // every order look already seen.
        if (!orders.contains(orderId)) order.push_back(orderId);
        HeldOrder& held = orders[orderId];
        if (type == "ORDER_STATE") takeOrder(held, payload);
        if (type == "ORDER_APPROVAL") takeApproval(held, orderId, payload, moves);
        if (type == "ORDER_PAYMENT") takePayments(held, orderId, payload);
        if (type == "ORDER_CLOSURE") held.status = "CLOSED";
    }
    seed.change([&](test::SaleCatalogueRecords& records) {
        // Batches and stocks go in before any units are applied, so that a stock new to the branch
        // is there to receive its lots' units.
        addMissing(records.kinds["catalog.manufacturing_batches"], moves.batches);
        addMissing(records.kinds["inventory.branch_batch_stocks"], moves.stocks);
        auto& lots = records.kinds["inventory.inventory_lots"];
        // Received lots join the list before the loop, so one that was received and then sold also
        // gets its sale.
        lots.insert(lots.end(), moves.received.begin(), moves.received.end());
        std::map<std::string, BigInteger> stockUnits;
        std::map<std::string, int> stockVersions;
        for (Json& lot : lots) {
            const std::string id = test::memberText(lot, "id");
            const std::string stock = test::memberText(lot, "branch_batch_stock_id");
            // A received lot gives its stock the full quantity before its own change is applied.
            // With 20 received and 3 sold, the stock gains 20 here and loses 3 below, so 17 in
            // all. Applying the change first would take the 3 off twice.
            if (const auto received = std::find_if(moves.received.begin(), moves.received.end(),
                                                   [&id](const Json& each) { return test::memberText(each, "id") == id; });
                received != moves.received.end()) {
                // A receipt's echo gave its stock the next version.
                stockUnits[stock] += quantityUnits(lot, "physical_on_hand_projection");
                stockVersions[stock] += 1;
            }
            const auto moved = moves.units.find(id);
            // Nothing is lost by skipping: a lot's version count is only ever raised together with
            // an entry in `units`.
            if (moved == moves.units.end()) continue;
            const auto versions = moves.versions.find(id);
            move(lot, moved->second, versions != moves.versions.end() ? versions->second : 0);
            stockUnits[stock] += moved->second;
        }
        for (Json& stock : records.kinds["inventory.branch_batch_stocks"]) {
            const std::string id = test::memberText(stock, "id");
            const auto moved = stockUnits.find(id);
            if (moved == stockUnits.end()) continue;
            const auto versions = stockVersions.find(id);
            // Stock versions rise by receipts alone; a command's versions stay on the lot, though
            // its units do reach the stock.
            move(stock, moved->second, versions != stockVersions.end() ? versions->second : 0);
        }
        // Returns are written before orders because they change the status that the order rows
        // below copy. A return whose order is not among the replayed ones changes no status.
        for (const HeldReturn& held : returns) {
            records.kinds["pos.sale_returns"].push_back(held.document);
            auto& lines = records.kinds["pos.return_lines"];
            lines.insert(lines.end(), held.lines.begin(), held.lines.end());
            auto& allocations = records.kinds["pos.return_allocations"];
            allocations.insert(allocations.end(), held.allocations.begin(), held.allocations.end());
            records.kinds["pos.refunds"].push_back(held.refund);
            // What it took back leaves its order partly returned.
            if (const auto returned = orders.find(held.orderId); returned != orders.end()) returned->second.status = "RETURNED_PARTIALLY";
        }
        for (const std::string& id : order) {
            const HeldOrder& held = orders.at(id);
            // Nothing but a payment or closure was seen for this order within the range, so there
            // is no order to describe, and its payments are left out with it.
            if (held.order.empty()) continue;
            records.kinds["pos.pos_orders"].push_back(orderRow(id, held));
            auto& lines = records.kinds["pos.order_lines"];
            lines.insert(lines.end(), held.lines.begin(), held.lines.end());
            auto& allocations = records.kinds["pos.sale_allocations"];
            allocations.insert(allocations.end(), held.allocations.begin(), held.allocations.end());
            auto& payments = records.kinds["pos.payments"];
            payments.insert(payments.end(), held.payments.begin(), held.payments.end());
        }
    });
    return seed;
}

}  // namespace tovera::local
