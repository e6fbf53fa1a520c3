#include "protocol/sales/counter_order_view.h"

#include <array>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

struct StateWire {
    OrderState state;
    std::string_view wire;
};

constexpr std::array<StateWire, 7> kStates{{
    {OrderState::open, "OPEN"},
    {OrderState::approved, "APPROVED"},
    {OrderState::paymentPending, "PAYMENT_PENDING"},
    {OrderState::closed, "CLOSED"},
    {OrderState::returnedPartially, "RETURNED_PARTIALLY"},
    {OrderState::returnedFully, "RETURNED_FULLY"},
    {OrderState::declined, "DECLINED"},
}};

std::optional<Json> objectOf(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    return *value;
}

}  // namespace

std::string_view orderStateWire(OrderState state) {
    for (const StateWire& entry : kStates) {
        if (entry.state == state) {
            return entry.wire;
        }
    }
    return {};
}

std::optional<OrderState> orderStateFromWire(const Json& value) {
    if (value.is_string()) {
        for (const StateWire& entry : kStates) {
            if (value.get_ref<const std::string&>() == entry.wire) {
                return entry.state;
            }
        }
    }
    return std::nullopt;
}

std::string orderTypeOf(const Json& order) {
    for (const std::string_view type : {"DELIVERY", "ONLINE"}) {
        if (memberIs(order, "order_type", type)) {
            return std::string(type);
        }
    }
    return "PICK_UP";
}

std::string pickUpOrDelivery(const Json& value) {
    if (!value.is_string() || (value != "PICK_UP" && value != "DELIVERY")) {
        throw FormatException("Order type must be Pick-up or Delivery");
    }
    return value.get<std::string>();
}

CounterOrderLine::CounterOrderLine(const Json& line)
    : id_(textOrNone(line, "id")),
      branchBatchStockId_(textOrNone(line, "branch_batch_stock_id")),
      packagingUnitId_(textOrNone(line, "packaging_unit_id")),
      saleQuantity_(textOrNone(line, "sale_quantity")),
      saleUnitCode_(textOrNone(line, "sale_unit_code_snapshot")),
      lineTotal_(textOrNone(line, "line_total")),
      name_(textOrNone(line, "name")),
      nameAr_(textOrNone(line, "name_ar")),
      discountSnapshot_(objectOf(line, "discount_snapshot")),
      insurancePrice_(objectOf(line, "insurance_price")),
      medicineNoDiscount_(memberIsTrue(line, "medicine_no_discount")) {}

std::string CounterOrderLine::shownName(bool arabic) const {
    if (arabic && nameAr_ && !isBlank(*nameAr_)) {
        return *nameAr_;
    }
    return name_.value_or("");
}

CounterOrder::CounterOrder(Json order)
    : order_(std::move(order)),
      orderId_(textOrNone(order_, "order_id")),
      status_(orderStateFromWire(memberOrNull(order_, "status"))),
      version_(textOrNone(order_, "version")),
      customerId_(textOrNone(order_, "customer_id")),
      customerName_(textOrNone(order_, "customer_name")),
      walkIn_(memberIsTrue(order_, "walk_in")),
      orderNumber_(textOrNone(order_, "order_number")),
      orderType_(orderTypeOf(order_)),
      businessDate_(textOrNone(order_, "business_date")),
      grandTotal_(textOrNone(order_, "grand_total")),
      capturedTotal_(textOrNone(order_, "captured_total")),
      subtotal_(textOrNone(order_, "subtotal")),
      discountTotal_(textOrNone(order_, "discount_total")),
      taxTotal_(textOrNone(order_, "tax_total")),
      syncState_(textOrNone(order_, "sync_state")),
      receipt_(objectOf(order_, "receipt")) {
    if (const std::optional<Json> fee = objectOf(order_, "delivery_fee")) {
        deliveryFeePrice_ = textOrNone(*fee, "price");
    }
    if (const Json* lines = findMember(order_, "lines"); lines != nullptr && lines->is_array()) {
        for (const Json& line : *lines) {
            if (line.is_object()) {
                lines_.emplace_back(line);
            }
        }
    }
}

}  // namespace tovera
