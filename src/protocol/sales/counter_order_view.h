#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The order lifecycle as the wire carries it.
enum class OrderState { open, approved, paymentPending, closed, returnedPartially, returnedFully, declined };

// "OPEN", "APPROVED", "PAYMENT_PENDING", "CLOSED", "RETURNED_PARTIALLY", "RETURNED_FULLY", "DECLINED".
std::string_view orderStateWire(OrderState state);

// The state whose wire text the value is; none for anything else.
std::optional<OrderState> orderStateFromWire(const Json& value);

// "DELIVERY" or "ONLINE" when the order's "order_type" is exactly that, else "PICK_UP".
std::string orderTypeOf(const Json& order);

// The value when it is "PICK_UP" or "DELIVERY"; else "Order type must be Pick-up or Delivery".
std::string pickUpOrDelivery(const Json& value);

// One line of a counter order, read leniently: a member of another type reads as absent.
class CounterOrderLine {
public:
    explicit CounterOrderLine(const Json& line);

    const std::optional<std::string>& id() const noexcept { return id_; }
    const std::optional<std::string>& branchBatchStockId() const noexcept { return branchBatchStockId_; }
    const std::optional<std::string>& packagingUnitId() const noexcept { return packagingUnitId_; }
    const std::optional<std::string>& saleQuantity() const noexcept { return saleQuantity_; }
    const std::optional<std::string>& saleUnitCode() const noexcept { return saleUnitCode_; }
    const std::optional<std::string>& lineTotal() const noexcept { return lineTotal_; }
    const std::optional<std::string>& name() const noexcept { return name_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<Json>& discountSnapshot() const noexcept { return discountSnapshot_; }
    const std::optional<Json>& insurancePrice() const noexcept { return insurancePrice_; }
    // The entry list of the line's taxes, none when it is no list.
    const std::optional<Json>& taxSnapshot() const noexcept { return taxSnapshot_; }
    bool medicineNoDiscount() const noexcept { return medicineNoDiscount_; }

    // The Arabic name when wanted and not blank, else the name ("" without one).
    std::string shownName(bool arabic) const;

private:
    std::optional<std::string> id_;
    std::optional<std::string> branchBatchStockId_;
    std::optional<std::string> packagingUnitId_;
    std::optional<std::string> saleQuantity_;
    std::optional<std::string> saleUnitCode_;
    std::optional<std::string> lineTotal_;
    std::optional<std::string> name_;
    std::optional<std::string> nameAr_;
    std::optional<Json> discountSnapshot_;
    std::optional<Json> insurancePrice_;
    std::optional<Json> taxSnapshot_;
    bool medicineNoDiscount_;
};

// One lot an approved order took for one of its lines, read leniently: the
// base units it took and the date the lot sells until, as the counter lists a
// stock's first expiry.
struct CounterTakenLot {
    std::optional<std::string> orderLineId;
    std::optional<std::string> lotId;
    std::optional<std::string> baseUnitQuantity;
    std::optional<std::string> sellsUntil;
};

// An order as the Main's order service reports it, read leniently: nothing
// is refused, and a member of another type reads as absent. Copies share the
// one read, so a list of orders handed out again costs no decoding.
class CounterOrder {
public:
    explicit CounterOrder(Json order);

    const Json& order() const noexcept;
    const std::optional<std::string>& orderId() const noexcept;
    const std::optional<OrderState>& status() const noexcept;
    const std::optional<std::string>& version() const noexcept;
    const std::optional<std::string>& customerId() const noexcept;
    const std::optional<std::string>& customerName() const noexcept;
    bool walkIn() const noexcept;
    const std::optional<std::string>& orderNumber() const noexcept;
    const std::string& orderType() const noexcept;
    const std::optional<std::string>& businessDate() const noexcept;
    const std::optional<std::string>& grandTotal() const noexcept;
    const std::optional<std::string>& capturedTotal() const noexcept;
    const std::optional<std::string>& subtotal() const noexcept;
    const std::optional<std::string>& discountTotal() const noexcept;
    const std::optional<std::string>& taxTotal() const noexcept;
    const std::optional<std::string>& syncState() const noexcept;
    const std::optional<std::string>& deliveryFeePrice() const noexcept;
    const std::optional<Json>& receipt() const noexcept;
    const std::vector<CounterOrderLine>& lines() const noexcept;
    // The lots its approval took ("lots_taken"), in the order it took them; none before approval.
    const std::vector<CounterTakenLot>& lotsTaken() const noexcept;

private:
    struct Read;
    std::shared_ptr<const Read> read_;
};

}  // namespace tovera
