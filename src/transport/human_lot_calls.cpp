// The user-account client's lot, waste, recall, supplier and storage-place calls.
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using namespace human_answer;
using QueryParts = std::vector<std::pair<std::string, std::string>>;

// Turns inventory operations into single HTTP requests and checks what comes back before handing
// it on. A typical call builds its path and body from the arguments, awaits call() or request()
// with the login's token, then either runs the answer through a shape check that throws
// FormatException or builds a typed result from it. The typed waste results also receive the
// identifiers that were asked for or the request itself, so the answer can be held against them.
// Checks on the arguments come before the await, so input they refuse is not sent. The calls share
// no mutable state here and need no fixed order among themselves.
constexpr char kInventory[] = "/api/v1/inventory";

// Largest length accepted for each search field, measured after trimming. A text exactly as long
// as its bound still passes.
struct SearchBounds {
    std::size_t query;
    std::size_t code;
    std::size_t batch;
};
// Used by the discount and price lists.
constexpr SearchBounds kLotBounds{200, 64, 100};
// Used by branchLots, which accepts longer codes and batches: a code of length 150 passes here but
// throws under kLotBounds.
constexpr SearchBounds kBranchLotBounds{200, 200, 200};

// Adds one query part, or none when the text is absent or blank. Only the trimmed text counts
// against the bound, so a code of 64 characters with spaces around it still fits a bound of 64.
void addTrimmed(QueryParts& parts, const char* name, const std::optional<std::string>& text, std::size_t bound) {
    if (!text) return;
    // The view points into the caller's string, which outlives this function; the text is copied
    // only when it becomes a query part. Its length is taken with utf16Length because the view's
    // own size() would count bytes, and non-ASCII text would then reach the bound too early.
    const std::string_view trimmed = trimWhiteSpace(*text);
    if (utf16Length(trimmed) > bound) throw FormatException("Bounded lot search required");
    if (!trimmed.empty()) parts.emplace_back(name, std::string(trimmed));
}

// q, code, batch: each when not empty once trimmed.
QueryParts searchParts(const LotSearch& search, const SearchBounds& bounds) {
    QueryParts parts;
    addTrimmed(parts, "q", search.query, bounds.query);
    addTrimmed(parts, "code", search.code, bounds.code);
    addTrimmed(parts, "batch", search.batch, bounds.batch);
    return parts;
}

// Path of one waste record, followed by an action such as "/confirm" when rest is given. The rest
// must bring its own leading slash. The inner parentheses matter: they join "/waste" to a
// std::string first, while adding the two character arrays directly would not compile.
std::string wastePath(const std::string& wasteId, const char* rest = "") {
    return kInventory + ("/waste" + idSegment(wasteId)) + rest;
}

std::string storagePlacesPath(const std::string& branchId) {
    return HumanCloudClient::branchPath(branchId) + "/storage-places";
}

// The result refers into answer.body, so the answer must stay alive while it is used; callers keep
// it in a local. Only the presence of "items" is settled here, and callers pass the value to
// objectsOf with the same message.
const Json& listedItems(const HumanAnswer& answer, const char* message) {
    const Json* items = answer.body.is_object() ? findMember(answer.body, "items") : nullptr;
    if (items == nullptr) throw FormatException(message);
    return *items;
}

// A place of this very branch, its identifier compared as passed.
const Json& placeOf(const HumanAnswer& answer, const std::string& branchId) {
    // The object test comes first, so a list or null body ends in the same exception as a wrong
    // branch. For an add or rename the service has already answered by now, so this exception does
    // not mean that the place was left unchanged.
    if (!answer.body.is_object() || !memberIs(answer.body, "branch_id", branchId)) {
        throw FormatException("Storage place of the branch required");
    }
    return answer.body;
}

// Compares the pharmacy written in the request with that of the login. Callers run it before
// sending, so a request made out for another pharmacy stays local. A missing, non-text or
// different pharmacy_id gives the same message.
void requireOwnPharmacy(const Json& request, const HumanLoginResponse& login, const char* message) {
    const Json* pharmacy = findMember(request, "pharmacy_id");
    // The order of the tests matters: get<std::string>() is reached only for a string, so a number
    // or null ends in FormatException and not in a type error from the JSON library.
    if (pharmacy == nullptr || !pharmacy->is_string() || !sameIdText(pharmacy->get<std::string>(), login.user().pharmacyId())) {
        throw FormatException(message);
    }
}

}  // namespace

// The arguments are taken by value because the coroutine suspends: copies in its frame outlast the
// caller's temporaries, where references could dangle. With the code " A1 " and discountedOnly
// set, the parts are code=A1 and discounted=1.
QCoro::Task<std::vector<Json>> HumanCloudClient::lotDiscounts(HumanLoginResponse login, std::string branchId,
                                                              LotSearch search, bool discountedOnly,
                                                              std::optional<std::string> stockId) {
    // The question mark is written here because joinedQuery supplies only the parts. Calls that
    // use queryString leave it out of their path.
    std::string path = branchPath(branchId) + "/lot-discounts?";
    QueryParts parts = searchParts(search, kLotBounds);
    if (stockId) {
        requireUuidId(*stockId);
        parts.emplace_back("stock", *stockId);
    }
    // False adds no part at all; "discounted=0" is never sent.
    if (discountedOnly) parts.emplace_back("discounted", "1");
    const HumanAnswer answer = co_await call(login.token(), "GET", path + joinedQuery(parts));
    co_return objectsOf(listedItems(answer, "Lot discount list required"), "Lot discount list required");
}

// The request id comes from the caller, so a repeated attempt can carry the same one. The answer
// only has to contain a "percent" member; its value is not compared with the percent asked for.
QCoro::Task<void> HumanCloudClient::setLotDiscount(HumanLoginResponse login, std::string lotId, std::string requestId,
                                                   std::optional<std::string> expectedPercent,
                                                   std::optional<std::string> percent) {
    std::string path = kInventory + ("/lot-discounts" + idSegment(lotId));
    // Both percent keys are present even when their values are absent, so the service can tell "no
    // percent" from a key that was forgotten.
    Json body = {{"request_id", requestId}, {"percent", textOrNull(percent)}, {"expected_percent", textOrNull(expectedPercent)}};
    const HumanAnswer answer = co_await call(login.token(), "PUT", std::move(path), std::move(body));
    if (!answer.body.is_object() || findMember(answer.body, "percent") == nullptr) {
        throw FormatException("Lot discount change required");
    }
}

// Takes the same search fields and bounds as the discount list. A field that is too long throws
// while the path is being built, before any request.
QCoro::Task<std::vector<Json>> HumanCloudClient::lotPrices(HumanLoginResponse login, std::string branchId,
                                                           LotSearch search) {
    std::string path = branchPath(branchId) + "/lot-prices?" + joinedQuery(searchParts(search, kLotBounds));
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return objectsOf(listedItems(answer, "Lot price list required"), "Lot price list required");
}

QCoro::Task<void> HumanCloudClient::changeLotPrice(HumanLoginResponse login, std::string lotId, std::string requestId,
                                                   std::optional<std::string> expectedPrice,
                                                   std::string boxSellingPrice,
                                                   std::optional<std::string> reason) {
    std::string path = kInventory + ("/lot-prices" + idSegment(lotId));
    Json body = {{"request_id", requestId}, {"box_selling_price", boxSellingPrice}, {"expected_price", textOrNull(expectedPrice)}};
    // Unlike expected_price, which is always in the body, the reason key is left out when no
    // reason is given. An empty reason that is given still goes out.
    if (reason) body["reason"] = *reason;
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    // The new price must come back as text; a JSON number is refused. It is not compared with the
    // price that was sent.
    const Json* price = answer.body.is_object() ? findMember(answer.body, "box_selling_price") : nullptr;
    if (price == nullptr || !price->is_string()) throw FormatException("Lot price change required");
}

QCoro::Task<std::vector<WasteLotChoice>> HumanCloudClient::branchLots(HumanLoginResponse login, std::string branchId,
                                                                      LotSearch search) {
    QueryParts parts = searchParts(search, kBranchLotBounds);
    // The limit is fixed, and the call offers no way to ask for a further page. Callers narrow the
    // result through the search instead.
    parts.emplace_back("limit", "50");
    std::string path = branchPath(branchId) + "/lots?" + joinedQuery(parts);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    // The status is settled before the body is decoded, so a different answer is reported as such
    // and not as a malformed lot.
    requireDirect(answer, 200, "Direct200 lot list required");
    co_return WasteLotChoice::listFromJson(answer.body);
}

// Asks for up to 50 entries, again without paging or filters.
QCoro::Task<std::vector<RecentWaste>> HumanCloudClient::branchWaste(HumanLoginResponse login, std::string branchId) {
    std::string path = branchPath(branchId) + "/waste?limit=50";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    requireDirect(answer, 200, "Direct200 Waste list required");
    co_return RecentWaste::listFromJson(answer.body);
}

QCoro::Task<WasteOperation> HumanCloudClient::waste(HumanLoginResponse login, std::string wasteId,
                                                    std::string branchId) {
    // The branch is not part of the path and is needed only to build the result. Checking it here
    // refuses a malformed one before the request goes out.
    requireUuidId(branchId);
    std::string path = wastePath(wasteId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return WasteOperation(directObject(answer, 200, "Direct200 Waste operation required"), branchId,
                             login.user().pharmacyId(), wasteId);
}

// Creation runs in a fixed order: check the pharmacy, send, build the operation from the answer,
// then compare it with the request. Only an operation that has passed the last step is returned.
QCoro::Task<WasteOperation> HumanCloudClient::createWaste(HumanLoginResponse login, WasteCreateRequest request) {
    const Json asked = request.toJson();
    requireOwnPharmacy(asked, login, "Foreign Waste creation");
    // Sends the request's stored text, not a new serialization of the parsed copy, which serves
    // only for the checks. The "this->" is required because the parameter named request hides the
    // member function.
    const HumanAnswer answer =
        co_await this->request(kInventory + std::string("/waste"), "POST", login.token(), request.storedText());
    // Only status 201 is accepted. The expected branch is read from the request itself, as the
    // call has no branch argument.
    const WasteOperation created(directObject(answer, 201, "Direct201 Waste operation required"),
                                 stringField(asked, "branch_id"), login.user().pharmacyId());
    created.verifyCreate(request, login.user().id());
    co_return created;
}

QCoro::Task<WasteConfirmation> HumanCloudClient::confirmWaste(HumanLoginResponse login, std::string wasteId,
                                                              std::string branchId, WasteConfirmRequest request) {
    requireUuidId(branchId);
    std::string path = wastePath(wasteId, "/confirm");
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), request.toJson());
    constexpr char message[] = "Direct Waste confirmation required";
    // Both statuses are valid outcomes of a confirmation, so directObject, which takes a single
    // status, does not fit. The status is passed on to WasteConfirmation to keep the two apart.
    if (answer.status != 200 && answer.status != 202) throw FormatException(message);
    co_return WasteConfirmation(objectOr(answer, message), login.user().id(), branchId, answer.status,
                                login.user().pharmacyId(), request, wasteId);
}

// Works like confirmWaste but accepts only 200, so no status has to be handed to the result.
QCoro::Task<WasteCancellation> HumanCloudClient::cancelWaste(HumanLoginResponse login, std::string wasteId,
                                                             std::string branchId, WasteCancelRequest request) {
    requireUuidId(branchId);
    std::string path = wastePath(wasteId, "/cancel");
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), request.toJson());
    co_return WasteCancellation(directObject(answer, 200, "Direct200 Waste cancellation required"), login.user().id(),
                                branchId, login.user().pharmacyId(), request, wasteId);
}

// Takes no branch: the result is built from the answer and the retry request alone.
QCoro::Task<WasteRetryResult> HumanCloudClient::retryWaste(HumanLoginResponse login, std::string wasteId,
                                                           WasteRetryRequest request) {
    std::string path = wastePath(wasteId, "/retry");
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), request.toJson());
    co_return WasteRetryResult(directObject(answer, 200, "Direct200 Waste retry result required"), request);
}

QCoro::Task<RecallIssueResponse> HumanCloudClient::issueRecall(HumanLoginResponse login, RecallIssueRequest request) {
    requireOwnPharmacy(request.toJson(), login, "Foreign Recall issuance");
    // The answer is asked for as plain because the body is read below as one string and not as a
    // JSON object.
    const HumanAnswer answer = co_await this->request(kInventory + std::string("/recalls"), "POST", login.token(),
                                                      request.rawRequest(), AnswerKind::plain);
    // The status is returned without being judged here, so the caller must look at it before
    // treating the recall as issued.
    co_return RecallIssueResponse{answer.status, answer.body.get<std::string>()};
}

// Builds a display label, for example "Aspirin · B7", or just "Aspirin" when there is no batch
// number. An unsuitable answer or a missing or empty product name gives no label, but exceptions
// thrown by call() still reach the caller.
QCoro::Task<std::optional<std::string>> HumanCloudClient::recallBatchLabel(HumanLoginResponse login,
                                                                           std::string batchId) {
    std::string path = kInventory + ("/recalls/batches" + idSegment(batchId));
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    if (answer.status != 200 || !answer.body.is_object()) co_return std::nullopt;
    const std::optional<std::string> name = textOrNone(answer.body, "product_name");
    if (!name || name->empty()) co_return std::nullopt;
    const std::optional<std::string> batch = textOrNone(answer.body, "batch_number");
    co_return batch ? *name + " · " + *batch : *name;
}

QCoro::Task<std::vector<Json>> HumanCloudClient::suppliers(HumanLoginResponse login) {
    // The search text is fixed as empty and the limit as 200, so callers must do any filtering
    // themselves.
    const HumanAnswer answer = co_await call(login.token(), "GET", kInventory + std::string("/suppliers?q=&limit=200"));
    co_return rows(answer);
}

QCoro::Task<Json> HumanCloudClient::addSupplier(HumanLoginResponse login, std::string requestId, std::string legalName,
                                                std::optional<std::string> phone) {
    // The pharmacy is taken from the login and not from an argument, so a caller cannot name a
    // different one.
    Json body = {{"pharmacy_id", login.user().pharmacyId()}, {"legal_name", legalName}};
    if (phone) body["phone"] = *phone;
    body["request_id"] = requestId;
    const HumanAnswer answer =
        co_await call(login.token(), "POST", kInventory + std::string("/suppliers"), std::move(body));
    co_return row(answer, login);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::supplierReturns(HumanLoginResponse login,
                                                                 std::optional<std::string> branchId) {
    std::string path = kInventory + std::string("/supplier-returns");
    // Without a branch the path carries no query, and the list is not narrowed to one branch.
    if (branchId) {
        requireUuidId(*branchId);
        path += queryString({{"branch_id", *branchId}});
    }
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return rows(answer);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::supplierReturnLots(HumanLoginResponse login, std::string branchId,
                                                                    std::string query,
                                                                    std::optional<std::string> supplierId) {
    std::string path = branchPath(branchId) + "/supplier-return-lots?";
    QueryParts parts;
    // A blank query adds no part. Unlike addTrimmed, this search sets no upper length.
    const std::string_view trimmed = trimWhiteSpace(query);
    if (!trimmed.empty()) parts.emplace_back("q", std::string(trimmed));
    if (supplierId) {
        requireUuidId(*supplierId);
        parts.emplace_back("supplier_id", *supplierId);
    }
    const HumanAnswer answer = co_await call(login.token(), "GET", path + joinedQuery(parts));
    co_return rows(answer);
}

QCoro::Task<Json> HumanCloudClient::returnToSupplier(HumanLoginResponse login, std::string branchId,
                                                     std::string requestId, std::vector<Json> lines,
                                                     std::optional<std::string> notes, std::string supplierId) {
    std::string path = branchPath(branchId) + "/supplier-returns";
    // Notes are always present, as null when absent. The lines go out in the order given, and
    // their content is not examined here.
    Json body = {{"supplier_id", supplierId}, {"notes", textOrNull(notes)}, {"lines", lines}, {"request_id", requestId}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return object(answer);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::storagePlaces(HumanLoginResponse login, std::string branchId) {
    const HumanAnswer answer = co_await call(login.token(), "GET", storagePlacesPath(branchId));
    co_return rows(answer);
}

QCoro::Task<std::vector<Json>> HumanCloudClient::storagePlaceProducts(HumanLoginResponse login, std::string branchId,
                                                                      std::string query,
                                                                      std::optional<std::string> placeId) {
    // The query goes out exactly as typed, even when empty; it is neither trimmed nor bounded as
    // in the lot searches.
    QueryParts parts = {{"q", query}, {"limit", "200"}};
    if (placeId) {
        requireUuidId(*placeId);
        parts.emplace_back("place_id", *placeId);
    }
    std::string path = storagePlacesPath(branchId) + "/products" + queryString(parts);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return rows(answer);
}

// The returned place must name the branch that was asked for; placeOf checks this before the row
// reaches the caller.
QCoro::Task<Json> HumanCloudClient::addStoragePlace(HumanLoginResponse login, std::string branchId,
                                                    std::string requestId, std::string name) {
    std::string path = storagePlacesPath(branchId);
    Json body = {{"name", name}, {"request_id", requestId}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return placeOf(answer, branchId);
}

QCoro::Task<Json> HumanCloudClient::renameStoragePlace(HumanLoginResponse login, std::string branchId,
                                                       std::string placeId, std::string name) {
    std::string path = storagePlacesPath(branchId) + idSegment(placeId);
    // Only the name is sent; unlike the add call, a rename carries no request id.
    Json body = {{"name", name}};
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    co_return placeOf(answer, branchId);
}

QCoro::Task<void> HumanCloudClient::removeStoragePlace(HumanLoginResponse login, std::string branchId,
                                                       std::string placeId) {
    std::string path = storagePlacesPath(branchId) + idSegment(placeId);
    // The answer is not read, so the only sign of failure is an exception from the call.
    co_await call(login.token(), "DELETE", std::move(path));
}

QCoro::Task<void> HumanCloudClient::setProductStoragePlace(HumanLoginResponse login, std::string branchId,
                                                           std::string productId, std::optional<std::string> placeId) {
    std::string path = branchPath(branchId) + "/products" + idSegment(productId) + "/storage-place";
    // An absent place is sent as an explicit null, which takes the product off its place; the key
    // itself is never left out.
    Json body = {{"storage_place_id", textOrNull(placeId)}};
    co_await call(login.token(), "PUT", std::move(path), std::move(body));
}

}  // namespace tovera
