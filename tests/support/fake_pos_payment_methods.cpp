#include "support/fake_pos_payment_methods.h"

#include <algorithm>

#include "support/fake_accounting_answers.h"
#include "support/fake_human_service.h"

namespace tovera::test {

FakePosPaymentMethods::FakePosPaymentMethods(FakeCloud& cloud, const FakeHumanService& humans)
    : cloud_(cloud), humans_(humans), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakePosPaymentMethods::~FakePosPaymentMethods() { cloud_.handleWith(next_); }

std::optional<FakeAnswer> FakePosPaymentMethods::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path != kMethods && !path.starts_with(std::string(kMethods) + "/")) return next_ ? next_(request) : std::nullopt;
    requests_.push_back(request);
    const std::optional<std::string> bearer = request.header("Authorization");
    if (!bearer || !bearer->starts_with("Bearer ") || !humans_.holderOf(bearer->substr(7))) {
        return FakeAnswer::problem(401, "UNAUTHORIZED", "Bearer token required");
    }
    if (path == kMethods) {
        if (request.method == "GET") return jsonAnswer(200, {{"items", methods_}});
        return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Payment methods are read and changed here");
    }
    const std::string rest = path.substr(std::string(kMethods).size() + 1);
    if (rest == "bank-accounts" && request.method == "GET") return jsonAnswer(200, {{"items", banks_}});
    if (request.method == "PATCH") {
        FakeAnswer answer = change(request, rest);
        if (std::exchange(loseNext_, false)) answer.delivery = FakeAnswer::Delivery::closeAfterRequest;
        return answer;
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
}

FakeAnswer FakePosPaymentMethods::change(const RecordedRequest& request, const std::string& id) {
    const auto method = std::ranges::find_if(methods_, [&id](const Json& kept) { return kept.value("id", "") == id; });
    if (method == methods_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No payment method " + id);
    const std::optional<Json> body = objectBody(request);
    const std::int64_t version = method->value("row_version", 1);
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
