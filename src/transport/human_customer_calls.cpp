// The user-account client's customer and call-centre calls.
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using namespace human_answer;

// Per-customer paths are this prefix with idSegment's result joined straight on, so the slash
// before the id has to come from idSegment.
constexpr char kCustomers[] = "/api/v1/pos/customers";
// The limit counts UTF-16 units, not the bytes of the std::string, so a character outside the
// basic plane uses two of them.
constexpr std::size_t kSearchUnits = 200;

// Joins rest on exactly as given, with no encoding, so callers pass a fixed suffix that brings its
// own leading slash.
std::string customerPath(const std::string& customerId, const char* rest = "") {
    return kCustomers + idSegment(customerId) + rest;
}

}  // namespace

// Sends one request for at most 100 rows from offset 0 and fetches no later page. The parameters
// are taken by value because a coroutine keeps its own copies in its frame; references could
// dangle once it suspends at co_await.
QCoro::Task<std::vector<Json>> HumanCloudClient::customers(HumanLoginResponse login, std::string query) {
    std::string path = kCustomers + queryString({{"q", query}, {"limit", "100"}, {"offset", "0"}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return rows(answer);
}

QCoro::Task<std::vector<CreatedCustomer>> HumanCloudClient::searchCustomers(HumanLoginResponse login,
                                                                            std::string query) {
    // Exactly 200 units pass; 201 throw before a request is sent. As this is a coroutine, the
    // exception reaches the caller when the task is awaited.
    if (utf16Length(query) > kSearchUnits) throw FormatException("Bounded customer search required");
    std::string path = kCustomers + queryString({{"q", query}, {"limit", "20"}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    requireDirect(answer, 200, "Direct customer array required");
    // A range-for over a JSON object would walk its member values, so the array test has to come
    // before the loop.
    if (!answer.body.is_array()) throw FormatException("Direct customer array required");
    std::vector<CreatedCustomer> active;
    for (const Json& element : answer.body) {
        // Rows that are not objects, or whose status is not ACTIVE, are dropped without an error.
        // The limit of 20 went out with the request, before this filter, so 20 rows with 5
        // inactive ones give 15 customers.
        if (element.is_object() && memberIs(element, "status", "ACTIVE")) {
            active.emplace_back(element, login.user().pharmacyId());
        }
    }
    co_return active;
}

QCoro::Task<CreatedCustomer> HumanCloudClient::createCustomer(HumanLoginResponse login,
                                                              CustomerCreateRequest request) {
    // The request already carries its pharmacy id, so it is compared with the login's and not
    // overwritten, unlike in addCustomer. A mismatch throws before anything is sent.
    if (!memberIs(request.toJson(), "pharmacy_id", login.user().pharmacyId())) {
        throw FormatException("Foreign customer creation scope");
    }
    // The parameter named request hides the member function, hence this->. The body is the
    // request's own raw text, not a fresh serialisation of toJson().
    const HumanAnswer answer = co_await this->request(kCustomers, "POST", login.token(), request.rawJson());
    const CreatedCustomer created(directObject(answer, 201, "Direct201 created customer required"),
                                  login.user().pharmacyId());
    // Runs after the server has answered the POST. If it throws, the caller gets no customer even
    // though the server may have stored one.
    created.verifyRequest(request);
    co_return created;
}

// Overwrites any pharmacy_id or request_id already in fields, so the login decides the pharmacy.
// The request id comes from the caller, which lets a repeated attempt carry the same one.
QCoro::Task<Json> HumanCloudClient::addCustomer(HumanLoginResponse login, std::string requestId, Json fields) {
    fields["pharmacy_id"] = login.user().pharmacyId();
    fields["request_id"] = requestId;
    const HumanAnswer answer = co_await call(login.token(), "POST", kCustomers, std::move(fields));
    co_return row(answer, login);
}

// Sends fields untouched: unlike addCustomer, it adds neither a pharmacy id nor a request id.
QCoro::Task<Json> HumanCloudClient::changeCustomer(HumanLoginResponse login, std::string customerId, Json fields) {
    std::string path = customerPath(customerId);
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(fields));
    co_return row(answer, login);
}

// The answer is discarded, so a refusal can reach the caller only as an exception thrown by call.
QCoro::Task<void> HumanCloudClient::deleteCustomer(HumanLoginResponse login, std::string customerId) {
    std::string path = customerPath(customerId);
    co_await call(login.token(), "DELETE", std::move(path));
}

QCoro::Task<std::vector<Json>> HumanCloudClient::customerAddresses(HumanLoginResponse login, std::string customerId) {
    std::string path = customerPath(customerId, "/addresses");
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return rows(answer);
}

// The customer is named by the path alone, while the pharmacy id is set in the body from the
// login, replacing any value the caller put there.
QCoro::Task<Json> HumanCloudClient::addCustomerAddress(HumanLoginResponse login, std::string customerId, Json fields) {
    std::string path = customerPath(customerId, "/addresses");
    fields["pharmacy_id"] = login.user().pharmacyId();
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(fields));
    co_return row(answer, login);
}

// Checks no shape itself; the body goes straight to fromJson, which alone decides what is
// acceptable.
QCoro::Task<CustomerLoyalty> HumanCloudClient::customerLoyalty(HumanLoginResponse login, std::string customerId) {
    std::string path = customerPath(customerId, "/loyalty");
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return CustomerLoyalty::fromJson(answer.body);
}

// Shared route for the call-centre methods below. It takes a path relative to the call-centre
// prefix and returns the body as text, which the callers hand to their result types or parse
// themselves.
QCoro::Task<std::string> HumanCloudClient::callCenterRequest(std::string token, std::string path, std::string method,
                                                             std::optional<std::string> data) {
    const HumanAnswer answer = co_await request("/api/v1/pos/call-center" + path, std::move(method),
                                                std::move(token), std::move(data), AnswerKind::plain);
    // Only status 200 passes, for POST as well, so a 201 is refused. The string test keeps get
    // from throwing the JSON library's own type error in place of a FormatException.
    if (answer.status != 200 || !answer.body.is_string()) {
        throw FormatException("Direct200 Call Center object required");
    }
    co_return answer.body.get<std::string>();
}

QCoro::Task<CallCenterOrderView> HumanCloudClient::requestCallCenterOrder(HumanLoginResponse login,
                                                                          std::string branchId,
                                                                          CallCenterOrderIntent intent) {
    std::string path = "/branches" + idSegment(branchId) + "/orders";
    // Posts the text the intent already holds, so what is sent is not rebuilt from its fields.
    std::string text = co_await callCenterRequest(login.token(), std::move(path), "POST", intent.storedText());
    CallCenterOrderView view(std::move(text), branchId, {.requestId = intent.requestId()});
    // Compares the order in the answer with the one sent. A throw here comes after the POST was
    // answered, so it does not mean that no order was placed.
    intent.requireSame(view.intent());
    co_return view;
}

QCoro::Task<CallCenterOrderView> HumanCloudClient::callCenterOrder(HumanLoginResponse login, std::string requestId,
                                                                   std::string branchId) {
    // The branch id is not part of this URL and is used only to build the view, so checking it
    // first stops a bad one before the request goes out.
    requireUuidId(branchId);
    std::string path = "/orders" + idSegment(requestId);
    std::string text = co_await callCenterRequest(login.token(), std::move(path));
    co_return CallCenterOrderView(std::move(text), branchId, {.requestId = requestId});
}

QCoro::Task<CallCenterHumanRefresh> HumanCloudClient::requestCallCenterRefresh(HumanLoginResponse login,
                                                                               std::string branchId,
                                                                               std::string requestId) {
    std::string path = "/branches" + idSegment(branchId) + "/inventory-refreshes";
    // Here the branch is in the path and the request id travels in the body, so the id gets its
    // own check before it is written into the JSON.
    requireUuidId(requestId);
    std::string body = WireJson::javascript(Json{{"request_id", requestId}});
    std::string text = co_await callCenterRequest(login.token(), std::move(path), "POST", std::move(body));
    co_return CallCenterHumanRefresh(std::move(text), branchId, requestId);
}

QCoro::Task<CallCenterHumanRefresh> HumanCloudClient::callCenterRefresh(HumanLoginResponse login,
                                                                        std::string refreshId, std::string branchId) {
    requireUuidId(branchId);
    std::string path = "/inventory-refreshes" + idSegment(refreshId);
    std::string text = co_await callCenterRequest(login.token(), std::move(path));
    // The refresh id fills the argument where requestCallCenterRefresh passes its request id, so
    // both calls hand the result type the same kind of identifier.
    co_return CallCenterHumanRefresh(std::move(text), branchId, refreshId);
}

QCoro::Task<CallCenterBranchStatus> HumanCloudClient::callCenterStatus(HumanLoginResponse login,
                                                                       std::string branchId) {
    std::string path = "/branches" + idSegment(branchId) + "/status";
    std::string text = co_await callCenterRequest(login.token(), std::move(path));
    co_return CallCenterBranchStatus(std::move(text), branchId);
}

QCoro::Task<std::vector<CreditCompany>> HumanCloudClient::callCenterInsuranceCompanies(HumanLoginResponse login) {
    const std::string text = co_await callCenterRequest(login.token(), "/insurance-companies");
    const Json answer = syncObject(text);
    // The pointer refers into answer, so answer has to stay alive until the loop is done.
    const Json* companies = findMember(answer, "companies");
    if (companies == nullptr || !companies->is_array()) throw FormatException("Insurance companies list required");
    std::vector<CreditCompany> list;
    for (const Json& company : *companies) {
        // Entries that are not objects are skipped, so an object, a null and an object give two
        // companies. An empty array gives an empty list, while a missing one has already thrown.
        if (company.is_object()) list.push_back(CreditCompany::fromJson(company));
    }
    co_return list;
}

}  // namespace tovera
