/*
 * Reads an order's JSON into typed, read-only values once, at construction, so that the accessors
 * parse nothing. CounterOrder moves the JSON into a shared const Read, which draws out the plain
 * values first and then the delivery fee, the lines and the lots taken. Members that are missing
 * or of another type become empty optionals, defaults or skipped entries, whereas pickUpOrDelivery
 * throws on a value it does not accept. Order states go to and from their wire text through one
 * table, searched in both directions.
 */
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

// Both lookups scan this table, so a new OrderState needs a row here and a larger array size.
// Without the row its wire text would be empty and would not read back. A size larger than the
// rows would leave a zeroed entry that pairs open with empty text.
constexpr std::array<StateWire, 7> kStates{{
    {OrderState::open, "OPEN"},
    {OrderState::approved, "APPROVED"},
    {OrderState::paymentPending, "PAYMENT_PENDING"},
    {OrderState::closed, "CLOSED"},
    {OrderState::returnedPartially, "RETURNED_PARTIALLY"},
    {OrderState::returnedFully, "RETURNED_FULLY"},
    {OrderState::declined, "DECLINED"},
}};

// The type must match exactly, with no conversion, so a JSON null reads the same as a missing
// member. The result is a copy and stays valid after the object is gone.
std::optional<Json> memberOfKind(const Json& object, std::string_view key, Json::value_t kind) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->type() != kind) {
        return std::nullopt;
    }
    return *value;
}

std::optional<Json> objectOf(const Json& object, std::string_view key) {
    return memberOfKind(object, key, Json::value_t::object);
}

}  // namespace

// A state without a row gives an empty view. The views point at string literals, so callers may
// keep them.
std::string_view orderStateWire(OrderState state) {
    for (const StateWire& entry : kStates) {
        if (entry.state == state) {
            return entry.wire;
        }
    }
    return {};
}

// The match is exact and case-sensitive: "CLOSED" gives closed, "closed" gives none. The type is
// tested first because get_ref throws on a value that is not a string.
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

// An unknown type falls back too: "TAKEAWAY" gives "PICK_UP", so the result alone does not show
// whether the order named its type.
std::string orderTypeOf(const Json& order) {
    for (const std::string_view type : {"DELIVERY", "ONLINE"}) {
        if (memberIs(order, "order_type", type)) {
            return std::string(type);
        }
    }
    return "PICK_UP";
}

// Stricter than orderTypeOf: there is no fallback, and "ONLINE" is refused although orderTypeOf
// can return it.
std::string pickUpOrDelivery(const Json& value) {
    if (!value.is_string() || (value != "PICK_UP" && value != "DELIVERY")) {
        throw FormatException("Order type must be Pick-up or Delivery");
    }
    return value.get<std::string>();
}

// Every value is copied out of the JSON, so the line does not depend on the object it was read
// from.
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
      taxSnapshot_(memberOfKind(line, "tax_snapshot", Json::value_t::array)),
      medicineNoDiscount_(memberIsTrue(line, "medicine_no_discount")) {}

// Returned by value, since the "" fallback has no member to refer to. With arabic set, a blank
// nameAr_ and the name "Syrup", the result is "Syrup".
std::string CounterOrderLine::shownName(bool arabic) const {
    if (arabic && nameAr_ && !isBlank(*nameAr_)) {
        return *nameAr_;
    }
    return name_.value_or("");
}

// The decoded order behind CounterOrder. It is filled in its constructor and held as const from
// then on, which lets copies of an order share it.
struct CounterOrder::Read {
    // The parameter hides the member of the same name and is already moved from after the first
    // initialiser, so the reads below must go through this->order.
    explicit Read(Json order)
        : order(std::move(order)),
          orderId(textOrNone(this->order, "order_id")),
          status(orderStateFromWire(memberOrNull(this->order, "status"))),
          version(textOrNone(this->order, "version")),
          customerId(textOrNone(this->order, "customer_id")),
          customerName(textOrNone(this->order, "customer_name")),
          walkIn(memberIsTrue(this->order, "walk_in")),
          orderNumber(textOrNone(this->order, "order_number")),
          orderType(orderTypeOf(this->order)),
          businessDate(textOrNone(this->order, "business_date")),
          grandTotal(textOrNone(this->order, "grand_total")),
          capturedTotal(textOrNone(this->order, "captured_total")),
          subtotal(textOrNone(this->order, "subtotal")),
          discountTotal(textOrNone(this->order, "discount_total")),
          taxTotal(textOrNone(this->order, "tax_total")),
          syncState(textOrNone(this->order, "sync_state")),
          receipt(objectOf(this->order, "receipt")) {
        // The price is looked up only inside a fee object; a fee given as a bare number or text
        // leaves deliveryFeePrice empty.
        if (const std::optional<Json> fee = objectOf(this->order, "delivery_fee")) {
            deliveryFeePrice = textOrNone(*fee, "price");
        }
        // Entries that are not objects are skipped, so positions may differ from the JSON:
        // [object, null, object] gives two lines, the second taken from index 2.
        if (const Json* found = findMember(this->order, "lines"); found != nullptr && found->is_array()) {
            for (const Json& line : *found) {
                if (line.is_object()) {
                    lines.emplace_back(line);
                }
            }
        }
        if (const Json* found = findMember(this->order, "lots_taken"); found != nullptr && found->is_array()) {
            for (const Json& lot : *found) {
                if (!lot.is_object()) continue;
                // The values fill CounterTakenLot by position. All four have the same type, so a
                // changed field order there would mix them up without a compile error.
                lotsTaken.push_back({textOrNone(lot, "order_line_id"), textOrNone(lot, "inventory_lot_id"),
                                     textOrNone(lot, "base_unit_quantity"), textOrNone(lot, "sells_until")});
            }
        }
    }

    // Must stay the first member: members are initialised in declaration order, and the others are
    // read from this one.
    Json order;
    std::optional<std::string> orderId;
    std::optional<OrderState> status;
    std::optional<std::string> version;
    std::optional<std::string> customerId;
    std::optional<std::string> customerName;
    bool walkIn;
    std::optional<std::string> orderNumber;
    std::string orderType;
    std::optional<std::string> businessDate;
    std::optional<std::string> grandTotal;
    std::optional<std::string> capturedTotal;
    std::optional<std::string> subtotal;
    std::optional<std::string> discountTotal;
    std::optional<std::string> taxTotal;
    std::optional<std::string> syncState;
    std::optional<std::string> deliveryFeePrice;
    std::optional<Json> receipt;
    std::vector<CounterOrderLine> lines;
    std::vector<CounterTakenLot> lotsTaken;
};

// Copying an order copies only the pointer. A moved-from order has no Read, so its accessors must
// not be called until it is assigned again.
CounterOrder::CounterOrder(Json order) : read_(std::make_shared<const Read>(std::move(order))) {}

// The references returned here and below point into the shared Read and last only while some copy
// of the order holds it.
const Json& CounterOrder::order() const noexcept { return read_->order; }
const std::optional<std::string>& CounterOrder::orderId() const noexcept { return read_->orderId; }
const std::optional<OrderState>& CounterOrder::status() const noexcept { return read_->status; }
const std::optional<std::string>& CounterOrder::version() const noexcept { return read_->version; }
const std::optional<std::string>& CounterOrder::customerId() const noexcept { return read_->customerId; }
const std::optional<std::string>& CounterOrder::customerName() const noexcept { return read_->customerName; }
bool CounterOrder::walkIn() const noexcept { return read_->walkIn; }
const std::optional<std::string>& CounterOrder::orderNumber() const noexcept { return read_->orderNumber; }
const std::string& CounterOrder::orderType() const noexcept { return read_->orderType; }
const std::optional<std::string>& CounterOrder::businessDate() const noexcept { return read_->businessDate; }
const std::optional<std::string>& CounterOrder::grandTotal() const noexcept { return read_->grandTotal; }
const std::optional<std::string>& CounterOrder::capturedTotal() const noexcept { return read_->capturedTotal; }
const std::optional<std::string>& CounterOrder::subtotal() const noexcept { return read_->subtotal; }
const std::optional<std::string>& CounterOrder::discountTotal() const noexcept { return read_->discountTotal; }
const std::optional<std::string>& CounterOrder::taxTotal() const noexcept { return read_->taxTotal; }
const std::optional<std::string>& CounterOrder::syncState() const noexcept { return read_->syncState; }
const std::optional<std::string>& CounterOrder::deliveryFeePrice() const noexcept { return read_->deliveryFeePrice; }
const std::optional<Json>& CounterOrder::receipt() const noexcept { return read_->receipt; }
const std::vector<CounterOrderLine>& CounterOrder::lines() const noexcept { return read_->lines; }
const std::vector<CounterTakenLot>& CounterOrder::lotsTaken() const noexcept { return read_->lotsTaken; }

}  // namespace tovera
