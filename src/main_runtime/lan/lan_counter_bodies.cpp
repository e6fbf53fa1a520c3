/*
 * Turns the JSON bodies of till requests into typed requests, without touching any store. Each
 * reader first refuses unknown members, then reads the known ones through helpers that throw on a
 * wrong form, so a caller gets either a complete request or an exception. For optional members,
 * null counts the same as absent.
 */
#include "main_runtime/lan/lan_counter_bodies.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// A new action member must be added here as well as read below, or bodies that carry it are
// refused.
constexpr std::array<std::string_view, 10> kActionFields{
    "id", "kind", "order_id", "customer_id", "lines", "expected_version", "amount", "payments", "order_type",
    "delivery_fee_id"};
// Matched exactly, so "open" is refused.
constexpr std::array<std::string_view, 7> kActionKinds{"OPEN", "EDIT", "DECLINE", "APPROVE", "CASH", "PAY", "CLOSE"};

bool among(std::string_view text, auto const& texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Refuses rather than ignores a member not listed, so a misspelt optional name is not silently
// lost.
void requireFields(const Json& body, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : body.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            throw FormatException("Unsupported customer field");
        }
    }
}

// A member that is absent or null is none; else a UUID text.
std::optional<std::string> optionalUuid(const Json& body, std::string_view key) {
    // Absence is settled here, so uuidField only meets a member that has a value.
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return std::nullopt;
    return uuidField(body, key);
}

// Absent or null is an empty list; else a list of objects, or the format error.
const Json* objectList(const Json& body, std::string_view key, const char* refusal) {
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return nullptr;
    if (!found->is_array()) throw FormatException(refusal);
    for (const Json& item : *found) {
        if (!item.is_object()) throw FormatException(refusal);
    }
    return &*found;
}

}  // namespace

// The phone is read as required, whereas the identity number may be null.
LanCustomerChange lanCustomerChange(const Json& body) {
    requireFields(body, {"phone", "id_number"});
    return {stringField(body, "phone"), nullableString(body, "id_number")};
}

// Unlike a change of customer, a new one may come without a phone, but needs a request id in UUID
// form and a name.
LanNewCustomer lanNewCustomer(const Json& body) {
    requireFields(body, {"request_id", "name", "phone", "addresses", "id_number"});
    LanNewCustomer read{.customer = {.requestId = uuidField(body, "request_id"),
                                     .name = stringField(body, "name"),
                                     .phone = nullableString(body, "phone")},
                        .idNumber = nullableString(body, "id_number")};
    // Absent or null leaves the addresses empty. The members inside an address are not checked
    // here.
    const auto addresses = body.find("addresses");
    if (addresses != body.end() && !addresses->is_null()) {
        if (!addresses->is_array()) throw FormatException("Addresses are a list");
        for (const Json& address : *addresses) {
            // JSON object keys are always texts, so an object is all it takes.
            if (!address.is_object()) throw FormatException("Each address is an object");
            read.customer.addresses.push_back(address);
        }
    }
    return read;
}

// Which members a kind needs is not checked here: a PAY without payments reads as one with an
// empty list.
LanActionRequest lanActionRequest(const Json& body) {
    for (const auto& [key, value] : body.items()) {
        if (!among(key, kActionFields)) throw FormatException("Unknown action field");
    }
    // The kind and the id are the two members an action cannot do without.
    LanActionRequest read{.preparation = {.kind = stringField(body, "kind"), .actionId = uuidField(body, "id")}};
    CounterPreparation& preparation = read.preparation;
    if (!among(preparation.kind, kActionKinds)) throw FormatException("Unknown action kind");
    preparation.amount = nullableString(body, "amount");
    preparation.customerId = optionalUuid(body, "customer_id");
    preparation.deliveryFeeId = optionalUuid(body, "delivery_fee_id");
    preparation.expectedVersion = nullableString(body, "expected_version");
    preparation.orderType = nullableString(body, "order_type");
    if (const Json* lines = objectList(body, "lines", "lines must be a list of objects")) {
        for (const Json& line : *lines) preparation.lines.push_back(cartLineFromJson(line));
    }
    if (const Json* payments = objectList(body, "payments", "payments must be a list of objects")) {
        for (const Json& payment : *payments) preparation.payments.push_back(PaymentLine::fromJson(payment));
    }
    // Stays empty when the till names no order; no id is made up here.
    read.orderId = optionalUuid(body, "order_id");
    // Hashes the whole body rather than the fields read, so a change in any member counts. Coming
    // last, it is reached only by a body that passed the checks above.
    read.requestHash = WireJson::canonicalHash(body);
    return read;
}

}  // namespace tovera
