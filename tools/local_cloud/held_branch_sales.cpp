#include "local_cloud/held_branch_sales.h"

#include <map>
#include <string>
#include <utility>

#include "local_cloud/uploaded_members.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_answers.h"

namespace tovera::local {
namespace {

std::string quantityText(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }
BigInteger quantityUnits(const Json& object, const char* key) { return Quantity(test::memberText(object, key)).units(); }

// One order as the service keeps it from the operations it applied.
struct HeldOrder {
    Json order = Json::object();
    std::string status;
    std::vector<Json> lines;
    std::vector<Json> allocations;
    std::vector<Json> payments;
};

void takeOrder(HeldOrder& held, const Json& payload) {
    held.order = memberOr(payload, "order", Json::object());
    held.status = test::memberText(payload, "status");
}

void takeApproval(HeldOrder& held, const std::string& orderId, const Json& payload,
                  std::map<std::string, BigInteger>& soldFromLots) {
    takeOrder(held, payload);
    for (const Json& line : memberOr(payload, "lines", Json::array())) {
        held.lines.push_back({{"id", test::memberText(line, "id")}, {"order_id", orderId}});
    }
    for (const Json& allocation : memberOr(payload, "allocations", Json::array())) {
        const BigInteger sold = quantityUnits(allocation, "base_unit_quantity");
        soldFromLots[test::memberText(allocation, "inventory_lot_id")] += sold;
        held.allocations.push_back({{"id", test::memberText(allocation, "id")},
                                    {"order_line_id", test::memberText(allocation, "order_line_id")},
                                    {"base_unit_quantity", quantityText(sold)},
                                    {"unit_cost_snapshot", moneyText(test::memberUnits(allocation, "unit_cost_snapshot"))}});
    }
}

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

void subtract(Json& row, const BigInteger& sold) {
    row["physical_on_hand_projection"] = quantityText(quantityUnits(row, "physical_on_hand_projection") - sold);
}

}  // namespace

test::SeededMainDatabase heldAfterUploads(test::SeededMainDatabase seed, const std::vector<OperationEnvelope>& applied,
                                          std::int64_t through) {
    std::map<std::string, HeldOrder> orders;
    std::vector<std::string> order;
    std::map<std::string, BigInteger> soldFromLots;
    for (const OperationEnvelope& envelope : applied) {
        if (envelope.localSequence().value() > through) continue;
        const Json payload = envelope.payload();
        const std::string& type = envelope.operation().operationType();
        const std::string orderId = type == "ORDER_STATE" || type == "ORDER_APPROVAL"
                                        ? test::memberText(memberOr(payload, "order", Json::object()), "id")
                                        : test::memberText(payload, "order_id");
        if (orderId.empty()) continue;
        if (!orders.contains(orderId)) order.push_back(orderId);
        HeldOrder& held = orders[orderId];
        if (type == "ORDER_STATE") takeOrder(held, payload);
        if (type == "ORDER_APPROVAL") takeApproval(held, orderId, payload, soldFromLots);
        if (type == "ORDER_PAYMENT") takePayments(held, orderId, payload);
        if (type == "ORDER_CLOSURE") held.status = "CLOSED";
    }
    seed.change([&](test::SaleCatalogueRecords& records) {
        std::map<std::string, BigInteger> soldFromStocks;
        for (Json& lot : records.kinds["inventory.inventory_lots"]) {
            const auto sold = soldFromLots.find(test::memberText(lot, "id"));
            if (sold == soldFromLots.end()) continue;
            subtract(lot, sold->second);
            soldFromStocks[test::memberText(lot, "branch_batch_stock_id")] += sold->second;
        }
        for (Json& stock : records.kinds["inventory.branch_batch_stocks"]) {
            const auto sold = soldFromStocks.find(test::memberText(stock, "id"));
            if (sold != soldFromStocks.end()) subtract(stock, sold->second);
        }
        for (const std::string& id : order) {
            const HeldOrder& held = orders.at(id);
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
