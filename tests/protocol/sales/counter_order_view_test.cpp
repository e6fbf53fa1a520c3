/*
 * Checks the lenient reading of a counter order and its lines, along with the conversions for
 * order state and order type. Reading an order does not refuse input: members that are missing or
 * of the wrong type come back empty, false or as a default, and entries of lines that are not
 * objects are left out. The one strict function here is pickUpOrDelivery, which refuses what it
 * does not know.
 */
#include "protocol/sales/counter_order_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(CounterOrder, ReadsEveryMemberThatHasItsType) {
    // The lines list holds one object, then 7 and null. Those two also make the braces build a
    // JSON array, because a list made up only of pairs that start with a string would become an
    // object.
    const Json order{
        {"order_id", "o-1"},
        {"status", "PAYMENT_PENDING"},
        {"version", "3"},
        {"customer_id", "c-1"},
        {"customer_name", "Omar"},
        {"walk_in", true},
        {"order_number", "12"},
        {"order_type", "DELIVERY"},
        {"business_date", "2024-05-02"},
        {"grand_total", "30.00"},
        {"captured_total", "10.00"},
        {"subtotal", "28.00"},
        {"discount_total", "1.00"},
        {"tax_total", "3.00"},
        {"sync_state", "PENDING"},
        {"delivery_fee", {{"name", "Near"}, {"price", "5.00"}}},
        {"receipt", {{"number", "R-1"}}},
        {"lines",
         {{{"id", "l-1"},
           {"branch_batch_stock_id", "s-1"},
           {"packaging_unit_id", "u-1"},
           {"sale_quantity", "2"},
           {"sale_unit_code_snapshot", "BOX"},
           {"line_total", "20.00"},
           {"name", "Vitamin C"},
           {"name_ar", "فيتامين سي"},
           {"discount_snapshot", {{"percent", "5"}}},
           {"insurance_price", {{"share", "2"}}},
           {"medicine_no_discount", true}},
          7,
          nullptr}},
    };
    const CounterOrder view(order);
    // The original JSON is kept whole, including the two entries that lines() skips.
    EXPECT_EQ(view.order(), order);
    EXPECT_EQ(view.orderId(), "o-1");
    EXPECT_EQ(view.status(), OrderState::paymentPending);
    EXPECT_EQ(view.version(), "3");
    EXPECT_EQ(view.customerId(), "c-1");
    EXPECT_EQ(view.customerName(), "Omar");
    EXPECT_TRUE(view.walkIn());
    EXPECT_EQ(view.orderNumber(), "12");
    EXPECT_EQ(view.orderType(), "DELIVERY");
    EXPECT_EQ(view.businessDate(), "2024-05-02");
    EXPECT_EQ(view.grandTotal(), "30.00");
    EXPECT_EQ(view.capturedTotal(), "10.00");
    EXPECT_EQ(view.subtotal(), "28.00");
    EXPECT_EQ(view.discountTotal(), "1.00");
    EXPECT_EQ(view.taxTotal(), "3.00");
    EXPECT_EQ(view.syncState(), "PENDING");
    // The price is taken from inside the delivery_fee object.
    EXPECT_EQ(view.deliveryFeePrice(), "5.00");
    // The extra parentheses keep the macro from splitting its arguments at the comma within the
    // braces.
    EXPECT_EQ(view.receipt(), (Json{{"number", "R-1"}}));
    // Of the three entries only the object remains. ASSERT stops the test here if none does,
    // before the first line is accessed.
    ASSERT_EQ(view.lines().size(), 1U);
    const CounterOrderLine& line = view.lines()[0];
    EXPECT_EQ(line.id(), "l-1");
    EXPECT_EQ(line.branchBatchStockId(), "s-1");
    EXPECT_EQ(line.packagingUnitId(), "u-1");
    EXPECT_EQ(line.saleQuantity(), "2");
    EXPECT_EQ(line.saleUnitCode(), "BOX");
    EXPECT_EQ(line.lineTotal(), "20.00");
    EXPECT_EQ(line.discountSnapshot(), (Json{{"percent", "5"}}));
    EXPECT_EQ(line.insurancePrice(), (Json{{"share", "2"}}));
    EXPECT_TRUE(line.medicineNoDiscount());
    // The argument true asks for the Arabic name, false for the plain one.
    EXPECT_EQ(line.shownName(true), "فيتامين سي");
    EXPECT_EQ(line.shownName(false), "Vitamin C");
}

TEST(CounterOrder, MembersOfAnotherTypeReadAsAbsent) {
    const CounterOrder empty(Json::object());
    EXPECT_FALSE(empty.orderId() || empty.status() || empty.grandTotal() || empty.receipt());
    EXPECT_FALSE(empty.walkIn());
    // An absent order type reads as PICK_UP and not as empty.
    EXPECT_EQ(empty.orderType(), "PICK_UP");
    EXPECT_TRUE(empty.lines().empty());

    // Wrong values are treated like wrong types: "PAID" is text but no known state, and lower-case
    // "delivery" falls back to PICK_UP. The braces after lines build an object here, which yields
    // no lines at all.
    const CounterOrder odd(Json{{"order_id", 5},
                                {"status", "PAID"},
                                {"walk_in", "true"},
                                {"order_type", "delivery"},
                                {"delivery_fee", {{"price", 5}}},
                                {"receipt", "R-1"},
                                {"lines", {{"lines", "are objects"}}}});
    EXPECT_FALSE(odd.orderId() || odd.status() || odd.deliveryFeePrice() || odd.receipt());
    EXPECT_FALSE(odd.walkIn());
    EXPECT_EQ(odd.orderType(), "PICK_UP");
    EXPECT_TRUE(odd.lines().empty());
    // An empty object still counts as a line; the number beside it does not.
    EXPECT_EQ(CounterOrder(Json{{"lines", Json::array({Json::object(), 1})}}).lines().size(), 1U);

    // An Arabic name of spaces counts as missing, so the plain name is shown. The flag must be a
    // real boolean, and 1 reads as false.
    const CounterOrderLine blankArabic(Json{{"name", "Tea"}, {"name_ar", "   "}, {"medicine_no_discount", 1}});
    EXPECT_EQ(blankArabic.shownName(true), "Tea");
    EXPECT_FALSE(blankArabic.medicineNoDiscount());
    EXPECT_EQ(CounterOrderLine(Json::object()).shownName(false), "");
    // The fallback runs one way only: with just an Arabic name, asking for the plain one gives
    // empty text.
    EXPECT_EQ(CounterOrderLine(Json{{"name_ar", "شاي"}}).shownName(false), "");
}

TEST(OrderState, WireTextsBothWays) {
    // Each pair is checked in both directions, so a state and its wire text must map back to each
    // other.
    const std::vector<std::pair<OrderState, const char*>> states{
        {OrderState::open, "OPEN"},
        {OrderState::approved, "APPROVED"},
        {OrderState::paymentPending, "PAYMENT_PENDING"},
        {OrderState::closed, "CLOSED"},
        {OrderState::returnedPartially, "RETURNED_PARTIALLY"},
        {OrderState::returnedFully, "RETURNED_FULLY"},
        {OrderState::declined, "DECLINED"},
    };
    for (const auto& [state, wire] : states) {
        EXPECT_EQ(orderStateWire(state), wire);
        EXPECT_EQ(orderStateFromWire(Json(wire)), state) << wire;
    }
    // Matching is exact: lower case, a number and null all give no state.
    EXPECT_EQ(orderStateFromWire(Json("open")), std::nullopt);
    EXPECT_EQ(orderStateFromWire(Json(3)), std::nullopt);
    EXPECT_EQ(orderStateFromWire(Json()), std::nullopt);
}

TEST(OrderType, OrderTypeOfAndPickUpOrDelivery) {
    // orderTypeOf passes ONLINE through and turns null into PICK_UP, whereas pickUpOrDelivery
    // refuses both in the loop below.
    EXPECT_EQ(orderTypeOf(Json{{"order_type", "ONLINE"}}), "ONLINE");
    EXPECT_EQ(orderTypeOf(Json{{"order_type", nullptr}}), "PICK_UP");
    EXPECT_EQ(pickUpOrDelivery(Json("PICK_UP")), "PICK_UP");
    EXPECT_EQ(pickUpOrDelivery(Json("DELIVERY")), "DELIVERY");
    // Json() is null, so a missing choice is refused here and not replaced by a default.
    for (const Json& refused : {Json("ONLINE"), Json(), Json("delivery"), Json(1)}) {
        EXPECT_EQ(formatRefusal([&] { pickUpOrDelivery(refused); }), "Order type must be Pick-up or Delivery")
            << refused.dump();
    }
}

}  // namespace
}  // namespace tovera
