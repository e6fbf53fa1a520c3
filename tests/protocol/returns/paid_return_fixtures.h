#pragma once

#include <string>

#include "protocol/core/json.h"
#include "protocol/stock_fixtures.h"

namespace tovera::test {

inline std::string paidId(int number) { return fixtureUuid(number); }

// A cash return of two sale lines with an opened pack: the first line puts
// back one plain allocation (written off again) and one under recall; the
// second line restores the same sale allocation as the first.
inline Json paidReturnIntentJson() {
    const Json plainAllocation{
        {"id", paidId(12)},           {"sale_allocation_id", paidId(13)}, {"inventory_lot_id", paidId(14)},
        {"branch_batch_stock_id", paidId(15)}, {"movement_id", paidId(16)},   {"base_unit_quantity", "1"},
        {"write_off_movement_id", paidId(17)},
    };
    // The quantity is written 1.500000 here and 1.5 in the companion, so the accepted fixture also
    // shows that the two are compared by value. With a companion present, a write-off id would be
    // refused.
    const Json recalledAllocation{
        {"id", paidId(18)},
        {"sale_allocation_id", paidId(19)},
        {"inventory_lot_id", paidId(14)},
        {"branch_batch_stock_id", paidId(15)},
        {"movement_id", paidId(20)},
        {"base_unit_quantity", "1.500000"},
        {"recall_companion",
         {{"recall_id", paidId(21)},
          {"line_id", paidId(22)},
          {"movement_id", paidId(23)},
          {"origin_recall_id", paidId(24)},
          {"quantity", "1.5"}}},
    };
    // Reusing sale allocation 13 is allowed because this is another line; the same reuse within
    // one line is refused.
    const Json secondLineAllocation{
        {"id", paidId(32)},           {"sale_allocation_id", paidId(13)}, {"inventory_lot_id", paidId(14)},
        {"branch_batch_stock_id", paidId(15)}, {"movement_id", paidId(33)},   {"base_unit_quantity", "1"},
        {"write_off_movement_id", paidId(34)},
    };
    return Json{
        {"id", paidId(1)},
        {"return_id", paidId(2)},
        {"event_id", paidId(3)},
        {"original_order_id", paidId(4)},
        {"created_by_user_id", paidId(5)},
        {"originating_terminal_id", paidId(6)},
        {"business_date", "2024-05-02"},
        {"business_day_opening_id", paidId(7)},
        {"refund_method", "CASH"},
        {"refund_id", paidId(8)},
        {"correlation_id", paidId(9)},
        {"return_note", {{"reason", "WRONG_MEDICINE"}, {"pack", "OPENED"}}},
        {"lines",
         {
             {{"id", paidId(10)},
              {"original_order_line_id", paidId(11)},
              {"sale_quantity", "2"},
              {"allocations", {plainAllocation, recalledAllocation}}},
             {{"id", paidId(30)},
              {"original_order_line_id", paidId(31)},
              {"sale_quantity", "1"},
              {"refund_amount", "5.0000"},
              {"allocations", {secondLineAllocation}}},
         }},
    };
}

// The last three arguments come as subtotal, tax, total, the reverse of the member order below,
// and a swap of these strings would still compile.
inline Json paidQuoteLineJson(int id, int saleLine, const char* saleQuantity, const char* base, const char* subtotal,
                              const char* tax, const char* total) {
    return Json{
        {"id", paidId(id)},
        {"original_order_line_id", paidId(saleLine)},
        {"sale_quantity", saleQuantity},
        {"base_unit_quantity", base},
        {"unit_price_snapshot", "10.0000"},
        {"discount_snapshot", nullptr},
        {"tax_snapshot", Json::array({Json{{"rate", "14"}}})},
        {"line_total", total},
        {"tax_total", tax},
        {"subtotal", subtotal},
    };
}

// The service's price of paidReturnIntentJson(): 25 + 3.5 tax + 2 delivery.
inline Json paidReturnQuoteJson() {
    // The parts add up: 20 + 5 = 25, 2.8 + 0.7 = 3.5, and line totals 22.8 + 5.7 = 28.5 plus 2
    // give 30.5. Change one amount and its sums must follow.
    return Json{
        {"subtotal", "25.0000"},
        {"tax_total", "3.5"},
        {"grand_total", "30.5"},
        {"delivery_fee_refund", "2"},
        {"lines",
         {paidQuoteLineJson(10, 11, "2.000000", "2.5", "20", "2.8", "22.8"),
          paidQuoteLineJson(30, 31, "1", "1", "5", "0.7", "5.7")}},
        {"state_fingerprint", std::string(64, 'f')},
    };
}

// The same members in the reverse order.
inline Json reversedMembers(const Json& object) {
    Json reversed = Json::object();
    // Steps back before reading, as end() refers to no member. Nested objects are copied with
    // their own order, and an empty object stays an empty object.
    for (auto member = object.end(); member != object.begin();) {
        --member;
        reversed[member.key()] = member.value();
    }
    return reversed;
}

}  // namespace tovera::test
