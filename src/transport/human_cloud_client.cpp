/*
 * Sends user-account requests to the cloud service and turns each answer into a JSON value, a
 * problem or a format error. Calls with a JSON body pass through `call`, which writes the body as
 * text, and then `request`, which adds the headers, awaits the shared transport and sorts answers
 * by status. The static helpers then check the shape of an accepted body, so a 2xx answer can
 * still end in an exception.
 */
#include "transport/human_cloud_client.h"

#include "protocol/core/members.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "transport/human_answers.h"
#include "transport/answer_kinds.h"
#include "transport/main_session_guards.h"
#include "transport/request_language.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using human_answer::objectsOf;

// The plain kind skips JSON decoding, so its problem is built from the raw text. A JSON body that
// is a bare string also hands over the undecoded text.
ProblemDetails refusal(const HttpAnswer& answer, HumanCloudClient::AnswerKind kind) {
    if (kind == HumanCloudClient::AnswerKind::plain) return rawProblem(answer.status(), answer.body);
    const Json body = jsonAnswer(answer);
    return body.is_string() ? ProblemDetails::fromJson(answer.status(), body, answer.body)
                            : ProblemDetails::fromJson(answer.status(), body);
}

}  // namespace

HumanCloudClient::HumanCloudClient(std::string origin, CloudTransport::Settings settings)
    : origin_(std::move(origin)), client_(std::make_unique<CloudTransport>(std::move(settings))) {
    // Attached before the constructor returns, so no call can go out ahead of it.
    RequestLanguage::attach(*client_);
}

// Runs while `client_` still exists, since members are destroyed only after this body.
HumanCloudClient::~HumanCloudClient() { client_->endWaitingExchanges(); }

// Parameters are taken by value so that they live in the coroutine frame while the exchange is
// suspended.
QCoro::Task<HumanAnswer> HumanCloudClient::request(std::string path, std::string verb,
                                                   std::optional<std::string> token, std::optional<std::string> data,
                                                   AnswerKind kind) {
    // Origin and path are joined with no separator, so the path must bring its own leading slash.
    HttpRequest call{std::move(verb), origin_ + path, {}, std::move(data)};
    if (token) call.headers.emplace_back("Authorization", "Bearer " + *token);
    call.headers.emplace_back("Content-Type", "application/json");
    HttpAnswer answer;
    try {
        answer = co_await client_->exchange(std::move(call));
    } catch (const TransportFailure& failure) {
        logFailure("human_cloud_client", failure);
        fail(transportProblem("Unable to reach the configured cloud service"));
    }
    // Redirects count as refusals too: 299 passes, 304 does not.
    if (answer.status() < 200 || answer.status() > 299) fail(refusal(answer, kind));
    co_return HumanAnswer{answer.status(), kind == AnswerKind::plain ? Json(answer.body) : jsonAnswer(answer)};
}

QCoro::Task<HumanAnswer> HumanCloudClient::call(std::string token, std::string verb, std::string path,
                                                std::optional<Json> body, AnswerKind kind) {
    std::optional<std::string> data;
    // Without a body `data` stays empty, which differs from a body holding JSON null.
    if (body) data = WireJson::javascript(*body);
    co_return co_await request(std::move(path), std::move(verb), std::move(token), std::move(data), kind);
}

QCoro::Task<Json> HumanCloudClient::objectCall(std::string token, std::string verb, std::string path,
                                              std::optional<Json> body, std::string message) {
    const HumanAnswer answer = co_await call(std::move(token), std::move(verb), std::move(path), std::move(body));
    co_return human_answer::objectOr(answer, message.c_str());
}

Json HumanCloudClient::object(const HumanAnswer& answer) {
    if (!answer.body.is_object()) throw FormatException("Object required");
    return answer.body;
}

std::vector<Json> HumanCloudClient::rows(const HumanAnswer& answer) { return objectsOf(answer.body, "Row list required"); }

// Unlike `rows`, this needs a wrapping object: {"items": []} passes this check, a bare [] does
// not.
std::vector<Json> HumanCloudClient::items(const HumanAnswer& answer) {
    const Json* items = answer.body.is_object() ? findMember(answer.body, "items") : nullptr;
    if (items == nullptr) throw FormatException("Item list required");
    return objectsOf(*items, "Item list required");
}

// Returns a reference into `answer`, so the answer must outlive its use.
const Json& HumanCloudClient::row(const HumanAnswer& answer, const HumanLoginResponse& login) {
    const Json* pharmacy = answer.body.is_object() ? findMember(answer.body, "pharmacy_id") : nullptr;
    if (pharmacy == nullptr || *pharmacy != Json(login.user().pharmacyId())) {
        throw FormatException("Pharmacy row required");
    }
    return answer.body;
}

// The identifier is validated before it is encoded. The result has no trailing slash.
std::string HumanCloudClient::branchPath(const std::string& branchId) {
    return "/api/v1/inventory/branches/" + encodePathComponent(main_guard::validatedId(branchId));
}

}  // namespace tovera
