#include "support/fake_return_service.h"

#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr std::chrono::seconds kStartWindow{60};

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

}  // namespace

FakeReturnService::FakeReturnService(FakeCloud& cloud, MainStoreScope scope, std::string token, std::string sessionId,
                                     Now now)
    : cloud_(cloud), next_(cloud.handler()), scope_(std::move(scope)), token_(std::move(token)),
      sessionId_(std::move(sessionId)), now_(std::move(now)) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeReturnService::~FakeReturnService() { cloud_.handleWith(next_); }

void FakeReturnService::apply(const std::string& preparationId) {
    preparations_.at(preparationId).answer["state"] = "APPLIED";
}

std::optional<Json> FakeReturnService::preparation(const std::string& id) const {
    const auto found = preparations_.find(id);
    if (found == preparations_.end()) return std::nullopt;
    return found->second.answer;
}

int FakeReturnService::callsOf(const std::string& call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

std::optional<FakeAnswer> FakeReturnService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string prefix = std::string(kPreparations);
    if (path != prefix && !path.starts_with(prefix + "/")) return next_ ? next_(request) : std::nullopt;
    std::string rest = path.substr(prefix.size());
    std::string call;
    std::string id;
    if (rest.empty() && request.method == "POST") {
        call = "prepare";
    } else {
        rest = rest.substr(1);
        const std::size_t slash = rest.find('/');
        id = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty() && request.method == "GET") call = "recover";
        if (action == "authorize" && request.method == "POST") call = "authorize";
        if (action == "cancel" && request.method == "POST") call = "cancel";
    }
    if (call.empty()) return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    ++calls_[call];
    if (const auto refused = FakeAnswer::refusedBearer(request, token_)) return *refused;
    if (const auto refusal = refusals_.find(call); refusal != refusals_.end()) {
        const Refusal refused = refusal->second;
        refusals_.erase(refusal);
        return FakeAnswer::problem(refused.status, refused.code, "Refused before any work");
    }
    FakeAnswer answer = serve(call, id, request);
    if (lost_[call]) {
        lost_[call] = false;
        answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    }
    return answer;
}

FakeAnswer FakeReturnService::serve(const std::string& call, const std::string& id, const RecordedRequest& request) {
    if (call == "prepare") return prepare(Json::parse(request.body));
    const auto found = preparations_.find(id);
    if (found == preparations_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Unknown return preparation");
    if (call == "recover") return answerOf(200, found->second.answer);
    const Json body = Json::parse(request.body);
    if (body.value("intent_hash", "") != found->second.answer.at("intent_hash")) {
        return FakeAnswer::problem(409, "INTENT_HASH_DIFFERS", "The intent hash is not the preparation's");
    }
    return call == "authorize" ? authorize(found->second, body) : cancel(found->second, body);
}

FakeAnswer FakeReturnService::prepare(const Json& intent) {
    if (intent.value("originating_terminal_id", "") != scope_.terminalId()) {
        return FakeAnswer::problem(403, "TERMINAL_DIFFERS", "Only the bound Main prepares returns");
    }
    const std::string id = intent.at("id");
    const std::string intentHash = WireJson::canonicalHash(intent);
    if (const auto known = preparations_.find(id); known != preparations_.end()) {
        if (known->second.answer.at("intent_hash") != intentHash) {
            return FakeAnswer::problem(409, "INTENT_DIFFERS", "Another intent holds this identity");
        }
        return answerOf(201, known->second.answer);
    }
    const Json quote = quoter_(intent);
    Json answer{{"id", id},
                {"state", "PREPARED"},
                {"original_order_id", intent.at("original_order_id")},
                {"return_id", intent.at("return_id")},
                {"event_id", intent.at("event_id")},
                {"pharmacy_id", scope_.pharmacyId()},
                {"branch_id", scope_.branchId()},
                {"main_terminal_id", scope_.terminalId()},
                {"session_id", sessionId_},
                {"intent_hash", intentHash},
                {"intent", intent},
                {"quote", quote},
                {"quote_hash", WireJson::canonicalHash(quote)},
                {"created_at", utcIsoText(now_())}};
    preparations_[id] = Preparation{answer, {}};
    return answerOf(201, answer);
}

FakeAnswer FakeReturnService::authorize(Preparation& preparation, const Json& body) {
    const std::string state = preparation.answer.at("state");
    if (state == "CANCELLED" || state == "APPLIED") {
        return FakeAnswer::problem(409, "RETURN_CLOSED", "The return is " + state);
    }
    const std::string requestId = body.value("authorization_request_id", "");
    auto [at, fresh] = preparation.authorizations.try_emplace(requestId);
    if (fresh) {
        const UtcDateTime issued = now_() + lead_;
        at->second = Json{{"id", requestId},
                          {"preparation_id", preparation.answer.at("id")},
                          {"intent_hash", preparation.answer.at("intent_hash")},
                          {"issued_at", utcIsoText(issued)},
                          {"execute_before", utcIsoText(issued + kStartWindow)},
                          {"quote", preparation.answer.at("quote")},
                          {"quote_hash", preparation.answer.at("quote_hash")}};
        preparation.answer["state"] = "AUTHORIZED";
    }
    return answerOf(200, at->second);
}

FakeAnswer FakeReturnService::cancel(Preparation& preparation, const Json&) {
    if (preparation.answer.at("state") == "APPLIED") {
        return FakeAnswer::problem(409, "RETURN_APPLIED", "An applied return cannot be cancelled");
    }
    preparation.answer["state"] = "CANCELLED";
    return answerOf(200, preparation.answer);
}

}  // namespace tovera::test
