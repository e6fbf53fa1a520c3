/*
 * Gives the service's fakes one set of rules for payment methods. The checks answer with a
 * refusal, or with nothing when the request may go on, so a caller returns the refusal it gets and
 * otherwise applies the change. KeptRequests goes around that path: repeated() is asked before
 * applying, and remember() stores the answer afterwards under the request id.
 */
#include "support/payment_method_rules.h"

#include <algorithm>

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_service.h"

namespace tovera::test {

Json paymentMethodRow(std::string id, const Json& members) {
    Json method{{"id", std::move(id)},
                {"name", "Method"},
                {"kind", "IMMEDIATE_DISBURSEMENT"},
                {"status", "ACTIVE"},
                {"system_key", nullptr},
                {"gives_change", false},
                {"arrives_in", nullptr},
                {"arrives_in_money_account_id", nullptr},
                {"arrives_in_money_account_name", nullptr},
                {"used", false},
                {"row_version", 1}};
    // Members win over the defaults, and an "id" among them replaces the argument too.
    for (const auto& [key, value] : members.items()) method[key] = value;
    return method;
}

bool knownPaymentKind(const Json& kind) { return kind == "IMMEDIATE_DISBURSEMENT" || kind == "DEFERRED_COLLECTION"; }

bool paymentNameTaken(const std::vector<Json>& methods, const std::string& name, const std::string& except) {
    // `except` is the id of a method to pass over, so one being renamed may keep its own name;
    // otherwise "Cash" and "cash" clash.
    return std::any_of(methods.begin(), methods.end(), [&](const Json& method) {
        return method.value("id", "") != except && lowerAscii(method.value("name", "")) == lowerAscii(name);
    });
}

std::optional<FakeAnswer> putPaymentArrival(Json& method, const Json& body, const Json& banks) {
    // Every check comes before the first write, so a refusal leaves the method unchanged. A body
    // without arrives_in changes nothing, while a null one clears all three arrival fields.
    if (!body.contains("arrives_in")) return std::nullopt;
    const Json& place = body.at("arrives_in");
    const Json account = body.value("arrives_in_money_account_id", Json(nullptr));
    Json name = nullptr;
    if (place == "BANK") {
        const auto bank = std::find_if(banks.begin(), banks.end(), [&](const Json& b) { return b.at("id") == account; });
        if (bank == banks.end()) return FakeAnswer::problem(422, "VALIDATION_FAILED", "No such bank account");
        name = bank->at("name");
    } else if (!place.is_null() && place != "CASH") {
        return FakeAnswer::problem(422, "VALIDATION_FAILED", "arrives_in is CASH, BANK or null");
    }
    method["arrives_in"] = place;
    // An account sent with CASH or null is dropped, not refused.
    method["arrives_in_money_account_id"] = place == "BANK" ? account : Json(nullptr);
    method["arrives_in_money_account_name"] = name;
    return std::nullopt;
}

std::optional<FakeAnswer> paymentAdditionRefusal(const Json& body) {
    if (std::optional<FakeAnswer> unknown =
            unknownField(body, {"name", "kind", "arrives_in", "arrives_in_money_account_id", "request_id"})) {
        return unknown;
    }
    const auto requestId = body.find("request_id");
    const auto name = body.find("name");
    // A missing kind reads as null, which is not a known kind, so it is refused here too.
    if (requestId == body.end() || !requestId->is_string() || name == body.end() || !name->is_string() ||
        !knownPaymentKind(body.value("kind", Json(nullptr)))) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "request_id, name and kind required");
    }
    return std::nullopt;
}

std::optional<FakeAnswer> paymentRemovalRefusal(const Json* method) {
    if (method == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such payment method");
    // The order decides the answer: a built-in method that has also been used gets
    // BUILT_IN_METHOD, not PAYMENT_METHOD_IN_USE.
    if (!method->value("system_key", Json(nullptr)).is_null()) return FakeAnswer::problem(422, "BUILT_IN_METHOD", "Built in");
    if (method->value("used", false)) return FakeAnswer::problem(422, "PAYMENT_METHOD_IN_USE", "Paid orders");
    return std::nullopt;
}

std::optional<FakeAnswer> KeptRequests::repeated(const std::string& requestId, const Json& body) const {
    const auto seen = kept_.find(requestId);
    if (seen == kept_.end()) return std::nullopt;
    // Bodies are compared by their serialised text, so a changed value under a kept id gives the
    // 409.
    if (WireJson::javascript(seen->second.first) != WireJson::javascript(body)) {
        return FakeAnswer::problem(409, "REQUEST_ID_REUSED", "Request id reused with another body");
    }
    return seen->second.second;
}

void KeptRequests::remember(const std::string& requestId, const Json& body, const FakeAnswer& answer) {
    kept_.insert_or_assign(requestId, std::pair{body, answer});
}

}  // namespace tovera::test
