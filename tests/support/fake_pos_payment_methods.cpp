/*
 * Answers the payment-method routes from memory by putting its own handler in front of the one the
 * fake cloud had. A request passes the route test, is recorded, then must carry a known bearer
 * before it is sent to the list, add, change or remove code. These all work on the one list of
 * method rows, so a later GET shows what an earlier POST, PATCH or DELETE did. The earlier handler
 * comes back on destruction, so fakes stacked on one cloud must go in reverse order of their
 * making.
 */
#include "support/fake_pos_payment_methods.h"

#include <algorithm>
#include <cstdio>

#include "support/fake_accounting_answers.h"
#include "support/fake_human_service.h"
#include "support/payment_method_rules.h"

namespace tovera::test {

FakePosPaymentMethods::FakePosPaymentMethods(FakeCloud& cloud, const FakeHumanService& humans)
    : cloud_(cloud), humans_(humans), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakePosPaymentMethods::~FakePosPaymentMethods() { cloud_.handleWith(next_); }

std::optional<FakeAnswer> FakePosPaymentMethods::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    // The slash keeps a longer name that merely begins the same, such as "payment-methods-x", out
    // of this fake.
    if (path != kMethods && !path.starts_with(std::string(kMethods) + "/")) return next_ ? next_(request) : std::nullopt;
    // Recorded before the bearer check, so requests() also holds those answered 401.
    requests_.push_back(request);
    const std::optional<std::string> bearer = request.header("Authorization");
    if (!bearer || !bearer->starts_with("Bearer ") || !humans_.holderOf(bearer->substr(7))) {
        return FakeAnswer::problem(401, "UNAUTHORIZED", "Bearer token required");
    }
    if (path == kMethods) {
        if (request.method == "GET") return jsonAnswer(200, {{"items", methods_}});
        if (request.method == "POST") return add(request);
        return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Payment methods are read, added, changed and removed here");
    }
    const std::string rest = path.substr(std::string(kMethods).size() + 1);
    if (rest == "bank-accounts" && request.method == "GET") return jsonAnswer(200, {{"items", banks_}});
    if (request.method == "PATCH") {
        FakeAnswer answer = change(request, rest);
        // The exchange spends the flag on the next PATCH even when change() refused it; a 404 or
        // 409 is then what gets lost.
        if (std::exchange(loseNext_, false)) answer.delivery = FakeAnswer::Delivery::closeAfterRequest;
        return answer;
    }
    if (request.method == "DELETE") return remove(rest);
    return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
}

FakeAnswer FakePosPaymentMethods::add(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Object body required");
    if (std::optional<FakeAnswer> refused = paymentAdditionRefusal(*body)) return *refused;
    const std::string requestId = body->at("request_id");
    // Repeats are looked up before the name check: the first request already put its name in the
    // list, so its own repeat would otherwise be answered 422.
    if (std::optional<FakeAnswer> again = added_.repeated(requestId, *body)) return *again;
    if (paymentNameTaken(methods_, body->at("name").get<std::string>(), {})) {
        return FakeAnswer::problem(422, "NAME_TAKEN", "Name taken");
    }
    char id[40];
    // The first id ends in 000000000001. The counter moves even if the arrival is refused below,
    // so ids can skip a number.
    std::snprintf(id, sizeof id, "e1000000-0000-4000-8000-%012d", ++additions_);
    Json method = paymentMethodRow(id, {{"name", body->at("name")}, {"kind", body->at("kind")}});
    if (std::optional<FakeAnswer> refused = putPaymentArrival(method, *body, banks_)) return *refused;
    methods_.push_back(method);
    FakeAnswer answer = jsonAnswer(201, method);
    added_.remember(requestId, *body, answer);
    return answer;
}

FakeAnswer FakePosPaymentMethods::remove(const std::string& id) {
    const auto method = std::ranges::find_if(methods_, [&id](const Json& kept) { return kept.value("id", "") == id; });
    // The end iterator is passed on as null; erase() below relies on that being refused.
    if (std::optional<FakeAnswer> refused = paymentRemovalRefusal(method == methods_.end() ? nullptr : &*method)) return *refused;
    methods_.erase(method);
    return FakeAnswer::empty(204);
}

FakeAnswer FakePosPaymentMethods::change(const RecordedRequest& request, const std::string& id) {
    const auto method = std::ranges::find_if(methods_, [&id](const Json& kept) { return kept.value("id", "") == id; });
    if (method == methods_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No payment method " + id);
    const std::optional<Json> body = objectBody(request);
    const std::int64_t version = method->value("row_version", 1);
    // A missing expected version compares as null and text "3" does not equal the number 3, so
    // both get 409. A row without a version counts as 1.
    if (!body || body->value("expected_row_version", Json()) != version) {
        return accountingRefusal(409, "ROW_VERSION_MISMATCH", "The payment method changed meanwhile. Open the tab again.");
    }
    for (const auto& [key, value] : body->items()) {
        if (key != "expected_row_version") (*method)[key] = value;
    }
    (*method)["row_version"] = version + 1;
    changes_.push_back(*body);
    return jsonAnswer(200, *method);
}

}  // namespace tovera::test
