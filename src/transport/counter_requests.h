#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/payment_line.h"

namespace tovera {

// What the counter asks a backend to prepare: one action of one order.
struct CounterPreparation {
    std::string kind;
    std::string actionId;
    std::optional<std::string> amount;
    std::optional<std::string> customerId;
    std::optional<std::string> deliveryFeeId;
    std::optional<std::string> expectedVersion;  // the order version the user reviewed
    std::vector<CounterCartLine> lines;
    std::optional<std::string> orderId;  // none: the backend chooses the new order's identifier
    std::optional<std::string> orderType;
    std::vector<PaymentLine> payments;
};

// A customer the counter adds; its identifier becomes the request identifier.
struct CounterNewCustomer {
    std::string requestId;
    std::string name;
    std::vector<Json> addresses;
    std::optional<std::string> phone;
};

}  // namespace tovera
