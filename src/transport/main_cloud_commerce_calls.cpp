// The Main client's paid-return, customer, product, report, call-centre,
// medical-data, transfer and other-branch calls.
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "transport/answer_kinds.h"
#include "transport/main_cloud_answers.h"
#include "transport/main_cloud_client.h"
#include "transport/main_session_guards.h"
#include "transport/request_language.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// Used by customerRequest for reads and changes alike. When the transport fails during a change,
// the server may or may not have applied it, hence the wording about keeping the identity.
constexpr char kPostUnknown[] = "Main cloud response is unknown; retain the original request identity";
// Shared by the manifest and the part calls, so a transport failure in either one gives the same
// problem text.
constexpr char kMedicalUnread[] = "The medical data could not be read from the server";
// The bare path is where a new preparation is posted; intentPath() adds the id to reach an
// existing one.
constexpr char kReturnPreparations[] = "/api/v1/pos/return-preparations";
// Counts pages, not payouts. It keeps the loop in managementPayouts finite even if each answer
// names a further cursor: at most 50 requests are sent.
constexpr int kPayoutPageLimit = 50;

// Takes all three ids from the login, never from the intent, so a preparation is decoded against
// the store that is signed in.
MainStoreScope scopeOf(const MainLoginResponse& login) {
    return MainStoreScope(login.terminal().pharmacyId(), login.terminal().branchId(), login.terminal().id());
}

// With the id `r1` and the rest `/cancel` this gives `/api/v1/pos/return-preparations/r1/cancel`.
// Only the id is encoded; `rest` is added as it stands and must bring its own leading slash. The
// inner parentheses matter: they make a std::string first, whereas adding the array and the
// literal directly would not compile.
std::string intentPath(const PaidReturnIntent& intent, const std::string& rest = "") {
    return kReturnPreparations + ("/" + encodePathComponent(stringField(intent.toJson(), "id")) + rest);
}

// A missing member and a different terminal are refused alike, with the caller's message. The two
// JSON values are compared as they are, without the case folding that completeCallCenterRefresh
// applies to branch ids.
void requireBoundIntent(const Json& intent, const MainLoginResponse& login, const char* message) {
    const Json* terminal = findMember(intent, "originating_terminal_id");
    if (terminal == nullptr || *terminal != Json(login.terminal().id())) throw FormatException(message);
}

// With the prefix `/api/v1/inventory/branches/`, branch `b7` and the rest `/incoming-transfers`
// the result is `/api/v1/inventory/branches/b7/incoming-transfers`. The branch always comes from
// the login, so callers cannot name another one.
std::string branchPath(const MainLoginResponse& login, const std::string& prefix, const std::string& rest) {
    return prefix + encodePathComponent(login.terminal().branchId()) + rest;
}

}  // namespace

QCoro::Task<HttpAnswer> MainCloudClient::getBytes(std::string path, std::string token, std::string failure,
                                                  HttpHeaders headers) {
    HttpRequest bytes = request("GET", path, token, std::nullopt);
    // The extra headers go behind those that request() has set. Nothing is merged, so a name
    // already present would be there twice.
    bytes.headers.insert(bytes.headers.end(), headers.begin(), headers.end());
    co_return co_await send(std::move(bytes), std::move(failure));
}

QCoro::Task<std::string> MainCloudClient::paidReturnPost(MainLoginResponse login, std::string path, std::string body,
                                                         int expected) {
    // For authorizePaidReturn and cancelPaidReturn this is the only check of the login's scope. It
    // has to stay ahead of the post, or their requests would go out unchecked.
    main_guard::workScope(login);
    const HttpAnswer answer = co_await post(std::move(path), std::move(body), login.token());
    co_return MainCommerceAnswers::paidReturnText(answer, expected);
}

QCoro::Task<PaidReturnPreparation> MainCloudClient::preparePaidReturn(MainLoginResponse login,
                                                                      PaidReturnIntent intent) {
    main_guard::workScope(login);
    // Refused locally before the network is used: an intent that names another terminal never
    // reaches the server from here.
    requireBoundIntent(intent.toJson(), login, "Only bound Main prepares returns");
    // The text held by the intent is sent, not a new serialisation of its JSON, so repeating the
    // call with the same intent sends the same characters. 201 is expected because this call
    // creates something.
    const std::string text = co_await paidReturnPost(login, kReturnPreparations, intent.storedText(), 201);
    // The intent, the login's scope and the session id go in beside the text, because the answer
    // has to be understood as belonging to this request and this session.
    co_return PaidReturnPreparation(text, intent, scopeOf(login), login.session().id());
}

QCoro::Task<PaidReturnPreparation> MainCloudClient::recoverPaidReturn(MainLoginResponse login,
                                                                      PaidReturnIntent intent) {
    main_guard::workScope(login);
    // Nothing but the id from the intent enters the request. The rest of the intent is needed
    // below, where the answer is decoded as in preparePaidReturn.
    const std::string text = co_await getRaw(intentPath(intent), login.token());
    co_return PaidReturnPreparation(text, intent, scopeOf(login), login.session().id());
}

QCoro::Task<PaidReturnAuthorization> MainCloudClient::authorizePaidReturn(MainLoginResponse login,
                                                                          PaidReturnIntent intent,
                                                                          std::string requestId) {
    // The id is checked before the login, whose scope is only looked at inside paidReturnPost. The
    // return value is not used, so a bad id can stop the call only through an exception.
    main_guard::validatedId(requestId);
    // The path names the intent and the hash names its content, so the request refers to one exact
    // version of the intent.
    const Json body = {{"authorization_request_id", requestId}, {"intent_hash", intent.hash()}};
    const std::string text =
        co_await paidReturnPost(login, intentPath(intent, "/authorize"), WireJson::javascript(body), 200);
    co_return MainCommerceAnswers::authorization(text, intent, requestId);
}

QCoro::Task<PaidReturnPreparation> MainCloudClient::cancelPaidReturn(MainLoginResponse login, PaidReturnIntent intent,
                                                                     std::string requestId) {
    main_guard::validatedId(requestId);
    // The outcome is a constant and not a parameter: a caller cannot use this path to report
    // anything other than a cancellation before commit.
    const Json body = {
        {"request_id", requestId}, {"intent_hash", intent.hash()}, {"local_outcome", "CANCELLED_BEFORE_COMMIT"}};
    const std::string text =
        co_await paidReturnPost(login, intentPath(intent, "/cancel"), WireJson::javascript(body), 200);
    co_return MainCommerceAnswers::cancelled(text, intent, login);
}

QCoro::Task<Json> MainCloudClient::requestPaidReturnApproval(MainLoginResponse login, Json intent, Json display) {
    main_guard::workScope(login);
    requireBoundIntent(intent, login, "Only bound Main asks, without a user");
    // The test is for the member's presence, not its value, so `created_by_user_id` set to null is
    // refused as well. The message equals the one above, so the exception does not tell which of
    // the two conditions failed.
    if (intent.contains("created_by_user_id")) throw FormatException("Only bound Main asks, without a user");
    // Display data sits next to the intent and not inside it, so it does not change the intent's
    // own JSON.
    const Json body = {{"intent", intent}, {"display", display}};
    const std::string text =
        co_await paidReturnPost(login, "/api/v1/pos/return-requests", WireJson::javascript(body), 201);
    co_return syncObject(text);
}

QCoro::Task<Json> MainCloudClient::paidReturnRequest(MainLoginResponse login, std::string id) {
    // Only the id is checked. The login goes through no session guard, which is what lets a
    // released session read its request; adding one of the guards used elsewhere could take that
    // away.
    main_guard::validatedId(id);
    const std::string text = co_await getRaw("/api/v1/pos/return-requests/" + encodePathComponent(id), login.token());
    co_return syncObject(text);
}

QCoro::Task<HttpAnswer> MainCloudClient::customerRequest(std::string verb, std::string customerId,
                                                         std::optional<Json> body, std::string token) {
    // This request is put together by hand instead of by request(), so the authorization and
    // language headers must be set below. A header later added to request() would not appear on
    // customer calls.
    HttpRequest call{std::move(verb), origin_ + "/api/v1/pos/customers/" + encodePathComponent(customerId), {}, {}};
    call.headers.emplace_back("Authorization", "Bearer " + token);
    call.headers.emplace_back("Accept-Language", RequestLanguage::code());
    // The content type and the body are set together, so a GET without a body does not announce
    // JSON.
    if (body) {
        call.headers.emplace_back("Content-Type", "application/json");
        call.body = WireJson::javascript(*body);
    }
    co_return co_await send(std::move(call), kPostUnknown);
}

QCoro::Task<Json> MainCloudClient::readCustomer(MainLoginResponse login, std::string customerId) {
    main_guard::requireActive(login);
    main_guard::validatedId(customerId);
    const HttpAnswer answer = co_await customerRequest("GET", customerId, std::nullopt, login.token());
    co_return MainCommerceAnswers::customerRow(answer, login);
}

QCoro::Task<Json> MainCloudClient::changeCustomer(MainLoginResponse login, std::string customerId,
                                                  std::optional<std::string> idNumber,
                                                  std::optional<std::string> phone) {
    main_guard::requireActive(login);
    main_guard::validatedId(customerId);
    // An absent value becomes null rather than a missing key. Changing only the phone to `555`
    // sends `phone_normalized` as `"555"` and `id_number` as null, so the server sees both members
    // every time.
    const Json body = {{"phone_normalized", phone ? Json(*phone) : Json(nullptr)},
                       {"id_number", idNumber ? Json(*idNumber) : Json(nullptr)}};
    const HttpAnswer answer = co_await customerRequest("PATCH", customerId, body, login.token());
    co_return MainCommerceAnswers::customerRow(answer, login);
}

QCoro::Task<CreatedCustomer> MainCloudClient::createCustomer(MainLoginResponse login, CustomerCreateRequest request) {
    main_guard::requireActive(login);
    const Json body = request.toJson();  // held: the member pointer points into it
    const Json* pharmacy = findMember(body, "pharmacy_id");
    // Both an absent pharmacy and a foreign one end here, before the post, so a request stored
    // under another pharmacy is not sent with this login's token.
    if (pharmacy == nullptr || *pharmacy != Json(login.terminal().pharmacyId())) {
        throw FormatException("Foreign customer creation scope");
    }
    // The check above reads the JSON form, while the stored text is what goes out. Sending the
    // same request again therefore repeats the same text.
    const HttpAnswer answer = co_await post("/api/v1/pos/customers", request.storedText(), login.token());
    co_return MainCommerceAnswers::createdCustomer(answer, login, request);
}

QCoro::Task<Json> MainCloudClient::addCustomerAddress(MainLoginResponse login, std::string customerId, Json fields) {
    main_guard::requireActive(login);
    main_guard::validatedId(customerId);
    // Assigned after the caller has filled `fields`, so the login's pharmacy wins over any value
    // already there.
    fields["pharmacy_id"] = login.terminal().pharmacyId();
    const std::string path = "/api/v1/pos/customers/" + encodePathComponent(customerId) + "/addresses";
    const HttpAnswer answer = co_await post(path, WireJson::javascript(fields), login.token());
    co_return MainCommerceAnswers::createdRow(answer, "Created address row required");
}

QCoro::Task<Json> MainCloudClient::createMainProduct(MainLoginResponse login, Json body) {
    main_guard::requireActive(login);
    const HttpAnswer answer =
        co_await post("/api/v1/catalog/main-product-creations", WireJson::javascript(body), login.token());
    co_return MainCommerceAnswers::mainProduct(answer);
}

QCoro::Task<std::optional<Json>> MainCloudClient::centralProductByGtin(MainLoginResponse login, std::string code) {
    main_guard::requireActive(login);
    const HttpAnswer answer = co_await getText("/api/v1/catalog/lookup/gtin/" + encodePathComponent(code), login.token());
    // This test must come before MainCloudAnswers::text(). Here 404 is an ordinary result, an
    // unknown code, and should not be treated as an answer that has to carry a product.
    if (answer.status() == 404) co_return std::nullopt;
    co_return MainCommerceAnswers::centralProduct(MainCloudAnswers::text(answer));
}

QCoro::Task<Json> MainCloudClient::createSupplier(MainLoginResponse login, std::string requestId,
                                                  std::string legalName, std::optional<std::string> phone) {
    main_guard::requireActive(login);
    main_guard::validatedId(requestId);
    Json body = {{"pharmacy_id", login.terminal().pharmacyId()}, {"legal_name", legalName}};
    // Left out when absent, unlike in changeCustomer, where an absent phone is sent as null.
    if (phone) body["phone"] = *phone;
    body["request_id"] = requestId;
    const HttpAnswer answer = co_await post("/api/v1/inventory/suppliers", WireJson::javascript(body), login.token());
    // The request id is handed over along with the answer, so the decoder has the identity under
    // which the supplier was requested.
    co_return MainCommerceAnswers::createdSupplier(answer, login, requestId);
}

QCoro::Task<std::vector<Json>> MainCloudClient::managementPayouts(MainLoginResponse login, UtcDateTime since) {
    main_guard::requireActive(login);
    // Already contains the query with `since`, which is why the cursor is attached with `&` below.
    // It stays unchanged through the loop, so each cursor replaces the previous one instead of
    // piling up.
    const std::string first =
        branchPath(login, "/api/v1/pos/branches/", "/management-payouts") + queryString({{"since", utcIsoText(since)}});
    std::vector<Json> payouts;
    std::optional<std::string> cursor;
    for (int page = 0; page < kPayoutPageLimit; ++page) {
        // The first round has no cursor and uses the plain path. If that page gives `c9`, the
        // second round asks for the same path followed by `&after=c9`.
        const std::string path = cursor ? first + "&after=" + encodeQueryValue(*cursor) : first;
        const std::string text = co_await getRaw(path, login.token());
        // Does two jobs: the page's rows are collected in `payouts`, and the cursor of the next
        // page is returned, empty after the last one. An exception on a later page leaves the
        // coroutine, and the rows gathered so far are lost with it.
        cursor = MainCommerceAnswers::payoutPage(text, payouts);
        if (!cursor) break;
    }
    co_return payouts;
}

QCoro::Task<Json> MainCloudClient::mainShiftCounts(MainLoginResponse login, std::string businessDate) {
    main_guard::requireActive(login);
    const std::string path = "/api/v1/pos/main/shift-counts" + queryString({{"business_date", businessDate}});
    const std::string text = co_await getRaw(path, login.token());
    co_return parseJsonText(text);
}

QCoro::Task<std::vector<CallCenterOrderView>> MainCloudClient::pendingCallCenterOrders(MainLoginResponse login) {
    main_guard::workScope(login);
    const std::string text = co_await getRaw("/api/v1/pos/call-center/orders/pending", login.token());
    // The path names no branch, so the login is passed on to give the decoder the store that the
    // orders are meant for.
    co_return MainCommerceAnswers::pendingOrders(text, login);
}

QCoro::Task<std::vector<CallCenterRefreshNotice>> MainCloudClient::pendingCallCenterRefreshes(
    MainLoginResponse login) {
    main_guard::workScope(login);
    const std::string text = co_await getRaw("/api/v1/pos/call-center/inventory-refreshes/pending", login.token());
    co_return MainCommerceAnswers::pendingRefreshes(text, login);
}

QCoro::Task<CallCenterRefreshCompletion> MainCloudClient::completeCallCenterRefresh(
    MainLoginResponse login, CallCenterRefreshNotice notice, ProtocolInt64 lastAppliedBranchRevision,
    ProtocolInt64 lastCommittedLocalSequence) {
    main_guard::workScope(login);
    // ASCII case is ignored, so `AB-1` and `ab-1` count as the same branch. A different branch is
    // a StateError and not a FormatException: the notice may be well formed but does not belong to
    // this Main.
    if (lowerAscii(notice.branchId()) != lowerAscii(login.terminal().branchId())) {
        throw StateError("Normal refresh requires its matching bound Main");
    }
    // The values sent here are the ones given to the completion below, so the answer is compared
    // with what was reported. Mind the order: the body lists the sequence first, the constructor
    // takes the revision first, and both have the same type.
    const Json body = {{"last_committed_local_sequence", lastCommittedLocalSequence.toWire()},
                       {"last_applied_branch_revision", lastAppliedBranchRevision.toWire()}};
    const std::string path =
        "/api/v1/pos/call-center/inventory-refreshes/" + encodePathComponent(notice.requestId()) + "/result";
    const HttpAnswer answer = co_await post(path, WireJson::javascript(body), login.token());
    co_return CallCenterRefreshCompletion(MainCloudAnswers::text(answer), lastAppliedBranchRevision,
                                          lastCommittedLocalSequence, login.terminal().id(), notice);
}

QCoro::Task<std::optional<MedicalManifest>> MainCloudClient::medicalManifest(MainLoginResponse login) {
    main_guard::requireActive(login);
    const HttpAnswer answer = co_await getBytes("/api/v1/catalog/medical/snapshot", login.token(), kMedicalUnread);
    co_return MainCommerceAnswers::medicalManifest(answer);
}

QCoro::Task<MedicalPartReply> MainCloudClient::medicalPart(MainLoginResponse login, std::string part,
                                                           std::string version, std::optional<std::string> etag) {
    main_guard::requireActive(login);
    const std::string path =
        "/api/v1/catalog/medical/snapshot/" + encodePathComponent(part) + queryString({{"version", version}});
    HttpHeaders headers;
    // HTTP entity tags are written in double quotes, so the caller passes the bare value: `abc`
    // goes out as `"abc"`. Without a tag the request is unconditional.
    if (etag) headers.emplace_back("If-None-Match", "\"" + *etag + "\"");
    HttpAnswer answer = co_await getBytes(path, login.token(), kMedicalUnread, std::move(headers));
    // Only a 200 carries rows to decode. Other statuses, such as the 304 that a matching tag can
    // bring, are settled right here without starting a worker.
    if (answer.status() != 200) co_return MainCommerceAnswers::medicalPartStatus(answer);
    // The lambda owns all it needs: the body is moved in, the part and version are copied, so the
    // worker holds no reference into this coroutine. `answer` is deliberately not const, since
    // moving from a const body would copy all its bytes.
    QFuture<MedicalPartRows> decoding = QtConcurrent::run(
        [bytes = std::move(answer.body), part, version] { return decodeMedicalPart(bytes, part, version); });
    // Awaiting the future suspends the coroutine instead of blocking the calling thread while the
    // rows are decoded.
    co_return co_await decoding;
}

QCoro::Task<HttpAnswer> MainCloudClient::snapshotAnswer(MainLoginResponse login, std::string path,
                                                        std::optional<std::string> known) {
    main_guard::requireActive(login);
    // The fingerprint is encoded like every query value, so no text can add to the query.
    if (known) path += "?known=" + encodeQueryValue(*known);
    // The whole answer is returned, not only its text, so each snapshot decoder can judge the
    // status for itself.
    co_return co_await getText(std::move(path), login.token());
}

QCoro::Task<SnapshotRead<LoyaltySnapshot>> MainCloudClient::loyaltySnapshot(MainLoginResponse login,
                                                                            std::optional<std::string> known) {
    const HttpAnswer answer =
        co_await snapshotAnswer(login, "/api/v1/sync/retail-directives/loyalty-snapshot", std::move(known));
    co_return MainCommerceAnswers::loyaltySnapshot(answer);
}

QCoro::Task<SnapshotRead<CreditSnapshot>> MainCloudClient::creditSnapshot(MainLoginResponse login,
                                                                          std::optional<std::string> known) {
    const HttpAnswer answer =
        co_await snapshotAnswer(login, "/api/v1/sync/retail-directives/credit-snapshot", std::move(known));
    co_return MainCommerceAnswers::creditSnapshot(answer);
}

QCoro::Task<std::vector<IncomingTransfer>> MainCloudClient::incomingTransfers(MainLoginResponse login) {
    main_guard::requireActive(login);
    const std::string text =
        co_await getRaw(branchPath(login, "/api/v1/inventory/branches/", "/incoming-transfers"), login.token());
    co_return MainCommerceAnswers::incomingTransfers(text);
}

QCoro::Task<AlsoAtByProduct> MainCloudClient::alsoAt(MainLoginResponse login, std::vector<std::string> productIds) {
    main_guard::requireActive(login);
    // From here on only this list is used. Building the query from `productIds` but decoding with
    // `products` could make the question and the expected answer differ.
    const std::vector<std::string> products = MainCommerceAnswers::alsoAtProducts(productIds);
    std::string joined;
    // The comma is put before every id except the first: `p1` and `p2` give `p1,p2`, and an empty
    // list gives an empty string.
    for (const std::string& id : products) joined += (joined.empty() ? "" : ",") + id;
    const std::string path =
        branchPath(login, "/api/v1/catalog/branches/", "/also-at") + queryString({{"productIds", joined}});
    const HttpAnswer answer =
        co_await getBytes(path, login.token(), "Other branches could not be read from the server");
    co_return MainCommerceAnswers::alsoAt(answer, products);
}

}  // namespace tovera
