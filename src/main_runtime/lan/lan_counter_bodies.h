#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "transport/counter_requests.h"

// The bodies a till posts to the Main's counter service, each read whole
// before any work: anything else is refused with FormatException, which the
// service answers as an invalid request.
namespace tovera {

// A customer's new phone and identity number: "phone" and "id_number" at most.
struct LanCustomerChange {
    std::string phone;
    std::optional<std::string> idNumber;
};
LanCustomerChange lanCustomerChange(const Json& body);

// A customer to add, with an identity number when the till gave one.
struct LanNewCustomer {
    CounterNewCustomer customer;
    std::optional<std::string> idNumber;
};
LanNewCustomer lanNewCustomer(const Json& body);

// An action to prepare: its preparation, the order the till named (the Main
// names the order of a new sale) and the hash its record is kept under.
struct LanActionRequest {
    CounterPreparation preparation;
    std::optional<std::string> orderId;
    std::string requestHash;
};
LanActionRequest lanActionRequest(const Json& body);

}  // namespace tovera
