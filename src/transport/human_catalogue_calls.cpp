// The user-account client's catalogue and medical-knowledge calls.
#include <set>

#include "protocol/catalogue/packaging_match.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using namespace human_answer;

constexpr char kCatalog[] = "/api/v1/catalog";
// The text limits here are compared with utf16Length(), so they count UTF-16 code units: an
// accented Latin letter such as U+00E9 counts as 1, a character above U+FFFF as 2.
constexpr std::size_t kCatalogueQueryUnits = 256;
constexpr std::size_t kSearchUnits = 200;
constexpr std::int64_t kMostCatalogueOffset = 1'000'000;
// Also measured with utf16Length(), in productByCode(). It lies below kSearchUnits, so a code that
// passes this limit cannot fail the length check of the local search that follows.
constexpr std::size_t kMostCodeBytes = 64;
constexpr std::size_t kFewestChecked = 2;
constexpr std::size_t kMostChecked = 50;

std::string pharmacyCatalogPath(const HumanLoginResponse& login, const char* rest) {
    // The brackets matter: they make the right side a std::string before kCatalog is added, since
    // two character arrays cannot be joined with +.
    return kCatalog + ("/pharmacies/" + encodePathComponent(login.user().pharmacyId())) + rest;
}

// Without an id this is the path of the whole collection, to which the searches add their query;
// with one it is the path of a single product, and idSegment() checks the id.
std::string localProductsPath(const HumanLoginResponse& login, const std::optional<std::string>& id = {}) {
    return pharmacyCatalogPath(login, "/local-products") + (id ? idSegment(*id) : "");
}

// Maps a scope to the place its products live: "CENTRAL" gives /api/v1/catalog/products/<id>,
// "PHARMACY" the signed-in pharmacy's local products. Callers build the path before they call the
// server, so a bad id or scope throws without a request being sent.
std::string catalogueItemPath(const HumanLoginResponse& login, const std::string& scope, const std::string& id) {
    requireUuidId(id);
    if (scope == "CENTRAL") return kCatalog + ("/products" + idSegment(id));
    if (scope == "PHARMACY") return localProductsPath(login, id);
    throw FormatException("Known catalogue scope required");
}

void requireBounded(const std::string& text, std::size_t units, const char* message) {
    if (utf16Length(text) > units) throw FormatException(message);
}

// The strict list reader: status exactly 200 and nothing but objects. productList() is the lenient
// counterpart.
std::vector<Json> directObjects(const HumanAnswer& answer, const char* message) {
    requireDirect(answer, 200, message);
    return objectsOf(answer.body, message);
}

// Only the outer array is required here. Elements that are not objects are left out without an
// error, so the result can be shorter than the answer, and the exact status is not checked.
std::vector<Json> productList(const HumanAnswer& answer) {
    if (!answer.body.is_array()) throw FormatException("Product list required");
    std::vector<Json> rows;
    for (const Json& element : answer.body) {
        if (element.is_object()) rows.push_back(element);
    }
    return rows;
}

// Blank text becomes JSON null and not an empty string: "  " gives null, " Syrup " gives "Syrup".
Json trimmedOrNull(const std::string& text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    return trimmed.empty() ? Json() : Json(std::string(trimmed));
}

// Compares the members by their WireJson::javascript() form, so equality means that both would be
// written the same way.
bool sameMember(const Json& left, const Json& right, std::string_view key) {
    return WireJson::javascript(memberOrNull(left, key)) == WireJson::javascript(memberOrNull(right, key));
}

// Confirms that the created row is the one asked for. Name, category, status and stock settings
// must match in every case, and a new product must be ACTIVE. Code and description are compared
// only when the request gave them, so a value the server fills in for an omitted one is accepted.
// Texts are compared with the request's trimmed form, so the server may not keep outer spaces.
void requireCreatedAsAsked(const Json& answer, const Json& asked, const LocalProduct& product) {
    const auto trimmedOf = [&](std::string_view key) { return std::string(trimWhiteSpace(stringField(asked, key))); };
    const bool same = memberIs(answer, "local_name", trimmedOf("local_name")) &&
                      sameMember(answer, asked, "local_category") && memberIs(answer, "status", "ACTIVE") &&
                      sameStockSettings(answer, asked) &&
                      (isAbsentOrNull(asked, "local_code") || memberIs(answer, "local_code", trimmedOf("local_code"))) &&
                      (isAbsentOrNull(asked, "local_description") ||
                       product.description() == trimmedOf("local_description"));
    if (!same) throw FormatException("Local product result differs from original request");
}

// A 404 that names the resource, not a missing route.
bool unknownResource(const ProblemDetails& problem) { return problem.status() == 404 && !problem.routeMissing(); }

}  // namespace

// Searches the central catalogue, 50 rows at most per call; the caller moves through the results
// with offset. The arguments are taken by value because login is read again after the wait, when a
// reference to a caller's temporary could already be dangling.
QCoro::Task<std::vector<TransferCatalogProduct>> HumanCloudClient::searchTransferProducts(HumanLoginResponse login,
                                                                                          std::string query,
                                                                                          std::int64_t offset) {
    // Both ends of the range are allowed: offsets 0 and 1,000,000 pass, -1 and 1,000,001 throw
    // before a request is made.
    if (offset < 0 || offset > kMostCatalogueOffset || utf16Length(query) > kCatalogueQueryUnits) {
        throw FormatException("Bounded catalogue query required");
    }
    std::string path = kCatalog + ("/products" + queryString({{"q", query}, {"limit", "50"},
                                                              {"offset", std::to_string(offset)}}));
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return recordsOf<TransferCatalogProduct>(directObjects(answer, "Direct central product array required"),
                                                "CENTRAL", login.user().pharmacyId());
}

// The pharmacy's own counterpart of searchTransferProducts(). It takes no offset, so a caller sees
// only the first 50 matches and must narrow the query to reach others. Rows are decoded under the
// "PHARMACY" scope.
QCoro::Task<std::vector<TransferCatalogProduct>> HumanCloudClient::searchLocalProducts(HumanLoginResponse login,
                                                                                       std::string query) {
    requireBounded(query, kSearchUnits, "Bounded medicine search required");
    std::string path = localProductsPath(login) + queryString({{"q", query}, {"limit", "50"}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return recordsOf<TransferCatalogProduct>(directObjects(answer, "Direct pharmacy product array required"),
                                                "PHARMACY", login.user().pharmacyId());
}

// Finds the one product a typed or scanned code stands for. A code of 8 to 14 digits is tried in
// the central catalogue first; if that finds nothing, or the code has another form, the pharmacy's
// local codes are searched. So "12345678" asks centrally first, while "1234567" and "ABC-1" go
// straight to the local search.
QCoro::Task<std::optional<TransferCatalogProduct>> HumanCloudClient::productByCode(HumanLoginResponse login,
                                                                                   std::string code) {
    const std::string trimmed(trimWhiteSpace(code));
    // An empty or overlong code is answered with no product and not with an error, and costs no
    // request.
    if (trimmed.empty() || utf16Length(trimmed) > kMostCodeBytes) co_return std::nullopt;
    if (trimmed.size() >= 8 && trimmed.size() <= 14 && isAsciiDigits(trimmed)) {
        std::optional<HumanAnswer> found;
        try {
            found = co_await call(login.token(), "GET", kCatalog + ("/lookup/gtin/" + encodePathComponent(trimmed)));
        } catch (const ProblemFailure& failure) {
            // A 404 only means that the central catalogue lacks this code, so the local search
            // still gets its turn. Every other problem is passed on, since treating it as "not
            // found" could lead to a wrong local match.
            if (failure.problem().status() != 404) throw;
        }
        if (found && found->body.is_object()) {
            co_return TransferCatalogProduct(found->body, "CENTRAL", login.user().pharmacyId());
        }
    }
    std::vector<TransferCatalogProduct> matches;
    for (TransferCatalogProduct& product : co_await searchLocalProducts(login, trimmed)) {
        // The search may return rows that matched on something other than the code, so each row's
        // own code is compared again. Outer spaces are ignored, letter case is not.
        const std::optional<std::string> localCode = textOrNone(product.toJson(), "local_code");
        if (localCode && trimWhiteSpace(*localCode) == trimmed) matches.push_back(std::move(product));
    }
    // Two local products can share a code. Picking one would be a guess, so anything but a single
    // match gives none.
    if (matches.size() != 1) co_return std::nullopt;
    co_return std::move(matches.front());
}

// Loads one product in the given scope; the row is decoded under that same scope, and the
// signed-in pharmacy is passed along for both scopes.
QCoro::Task<TransferCatalogProduct> HumanCloudClient::transferProduct(HumanLoginResponse login, std::string scope,
                                                                      std::string productId) {
    std::string path = catalogueItemPath(login, scope, productId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    TransferCatalogProduct product(directObject(answer, 200, "Direct product row required"), scope,
                                   login.user().pharmacyId());
    // A well-formed row for another product is refused, so the caller never works with a product
    // it did not ask for.
    if (!sameIdText(product.id(), productId)) throw FormatException("Original product identity differs");
    co_return product;
}

QCoro::Task<std::vector<TransferCatalogUnit>> HumanCloudClient::transferPackaging(HumanLoginResponse login,
                                                                                  std::string scope,
                                                                                  std::string productId) {
    std::string path = catalogueItemPath(login, scope, productId) + "/packaging-units";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    // The units are decoded in the context of scope, pharmacy and product. The product id is
    // lower-cased for this, while the path carries it as the caller gave it.
    co_return recordsOf<TransferCatalogUnit>(directObjects(answer, "Direct packaging array required"), scope,
                                             login.user().pharmacyId(), lowerAscii(productId));
}

// Follows the same steps as transferPackaging(), with the product's batches as rows; one element
// that is not an object fails the whole call.
QCoro::Task<std::vector<TransferCatalogBatch>> HumanCloudClient::transferBatches(HumanLoginResponse login,
                                                                                 std::string scope,
                                                                                 std::string productId) {
    std::string path = catalogueItemPath(login, scope, productId) + "/batches";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return recordsOf<TransferCatalogBatch>(directObjects(answer, "Direct batch array required"), scope,
                                              login.user().pharmacyId(), lowerAscii(productId));
}

// Builds a map from each row's "product_id" to that row's own "id". The two are different
// identifiers, and the pharmacy product paths take one of them, so they must not be swapped.
QCoro::Task<std::map<std::string, std::string>> HumanCloudClient::pharmacyProductIds(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", pharmacyCatalogPath(login, "/products"));
    std::map<std::string, std::string> ids;
    for (const Json& row : productList(answer)) {
        const std::optional<std::string> productId = textOrNone(row, "product_id");
        const std::optional<std::string> id = textOrNone(row, "id");
        // Rows lacking either member are skipped. If a product_id occurs twice, the later row
        // overwrites the earlier one.
        if (productId && id) ids[*productId] = *id;
    }
    co_return ids;
}

// Reads the same address as pharmacyProductIds() but returns the rows undecoded, so callers must
// check the members they use.
QCoro::Task<std::vector<Json>> HumanCloudClient::pharmacyProductRows(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", pharmacyCatalogPath(login, "/products"));
    co_return productList(answer);
}

// Pages through the pharmacy's products 100 rows at a time. Only a negative offset is refused
// here; kMostCatalogueOffset does not apply.
QCoro::Task<std::vector<Json>> HumanCloudClient::searchPharmacyProductRows(HumanLoginResponse login,
                                                                           std::string query, std::int64_t offset) {
    if (offset < 0 || utf16Length(query) > kSearchUnits) throw FormatException("Bounded product search required");
    std::string path = pharmacyCatalogPath(login, "/products/search") +
                       queryString({{"q", query}, {"limit", "100"}, {"offset", std::to_string(offset)}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return productList(answer);
}

// Saves both names in one step. Each is always part of the body, and a blank one is sent as null,
// so a caller that changes one name must pass the current text of the other as well.
QCoro::Task<Json> HumanCloudClient::updateProductNames(HumanLoginResponse login, std::string productId,
                                                       std::string localName, std::string localNameAr) {
    std::string path = pharmacyCatalogPath(login, "/products") + idSegment(productId) + "/names";
    Json body = {{"local_name", trimmedOrNull(localName)}, {"local_name_ar", trimmedOrNull(localNameAr)}};
    // The body is moved into the call, so a copy is kept to compare the saved row with.
    const Json sent = body;
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    const Json& saved = directObject(answer, 200, "Expected the product with its names");
    const std::optional<std::string> id = textOrNone(saved, "id");
    // The answer must name the same product and hold both names as sent, trimmed or null. A
    // difference throws although the server has already answered with success, so the caller
    // should read the row again before it assumes either state.
    if (!id || lowerAscii(*id) != lowerAscii(productId) || !sameMember(saved, sent, "local_name") ||
        !sameMember(saved, sent, "local_name_ar")) {
        throw FormatException("Saved names differ");
    }
    co_return saved;
}

// Lists up to 100 of the pharmacy's own products as LocalProduct records. searchLocalProducts()
// uses the same address, but asks for 50 and decodes the rows as transfer products.
QCoro::Task<std::vector<LocalProduct>> HumanCloudClient::localProducts(HumanLoginResponse login, std::string query) {
    requireBounded(query, kSearchUnits, "Bounded product search required");
    std::string path = localProductsPath(login) + queryString({{"q", query}, {"limit", "100"}});
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return recordsOf<LocalProduct>(directObjects(answer, "Direct pharmacy product array required"),
                                      login.user().pharmacyId());
}

QCoro::Task<LocalProduct> HumanCloudClient::localProduct(HumanLoginResponse login, std::string localProductId) {
    std::string path = localProductsPath(login, localProductId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    LocalProduct product(directObject(answer, 200, "Expected direct local product"), login.user().pharmacyId());
    // The two ids are compared as they stand, without folding case here.
    if (product.id() != localProductId) throw FormatException("Local product identity differs");
    co_return product;
}

// Sends the request's rawJson() form, then checks the answer against its toJson() form. Only
// status 201 counts as created; another 2xx status throws.
QCoro::Task<LocalProduct> HumanCloudClient::createLocalProduct(HumanLoginResponse login, LocalProductRequest request) {
    // The parameter hides the member function of the same name, so this-> is needed to reach it.
    const HumanAnswer answer =
        co_await this->request(localProductsPath(login), "POST", login.token(), request.rawJson());
    const Json& created = directObject(answer, 201, "Expected direct created local product");
    LocalProduct product(created, login.user().pharmacyId());
    requireCreatedAsAsked(created, request.toJson(), product);
    co_return product;
}

// Changes the description alone. Blank text is sent as null, so " " asks the server to clear it.
QCoro::Task<LocalProduct> HumanCloudClient::updateLocalProductDescription(HumanLoginResponse login,
                                                                          std::string localProductId,
                                                                          std::string description) {
    std::string path = localProductsPath(login, localProductId);
    const Json sent = trimmedOrNull(description);
    Json body = {{"local_description", sent}};
    const HumanAnswer answer = co_await call(login.token(), "PATCH", std::move(path), std::move(body));
    LocalProduct product(directObject(answer, 200, "Expected direct updated local product"),
                         login.user().pharmacyId());
    // A null that was sent is expected back as no description, and a text as its trimmed form.
    // This turns the JSON value into the optional that product.description() can be compared with.
    const std::optional<std::string> expected =
        sent.is_string() ? std::optional<std::string>(sent.get<std::string>()) : std::nullopt;
    if (product.id() != localProductId || product.description() != expected) {
        throw FormatException("Updated local product differs");
    }
    co_return product;
}

// Reads the rows itself and not through directObjects(), because it decodes each one and checks it
// against those before it in a single pass.
QCoro::Task<std::vector<LocalPackaging>> HumanCloudClient::localPackaging(HumanLoginResponse login,
                                                                          std::string localProductId) {
    std::string path = localProductsPath(login, localProductId) + "/packaging-units";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    requireDirect(answer, 200, "Direct packaging array required");
    if (!answer.body.is_array()) throw FormatException("Direct packaging array required");
    std::vector<LocalPackaging> units;
    std::set<std::string> seen;
    for (const Json& unit : answer.body) {
        if (!unit.is_object()) throw FormatException("Packaging row required");
        units.emplace_back(unit, login.user().pharmacyId(), localProductId);
        // Ids are lower-cased first, so two that differ only in case count as the same unit. A
        // duplicate rejects the whole list, since a later lookup by id would be ambiguous.
        if (!seen.insert(lowerAscii(units.back().id())).second) throw FormatException("Duplicate packaging identity");
    }
    co_return units;
}

// Creates one packaging unit for a local product, with the same pattern as createLocalProduct():
// rawJson() goes out, 201 is required, and answersPackaging() compares the returned unit with
// toJson().
QCoro::Task<LocalPackaging> HumanCloudClient::createLocalPackaging(HumanLoginResponse login, std::string localProductId,
                                                                   LocalPackagingRequest request) {
    std::string path = localProductsPath(login, localProductId) + "/packaging-units";
    const HumanAnswer answer = co_await this->request(std::move(path), "POST", login.token(), request.rawJson());
    LocalPackaging unit(directObject(answer, 201, "Direct201 local packaging required"), login.user().pharmacyId(),
                        localProductId);
    if (!answersPackaging(unit.toJson(), request.toJson())) {
        throw FormatException("Packaging result differs from original request");
    }
    co_return unit;
}

QCoro::Task<PharmacyMedicalFeatures> HumanCloudClient::medicalFeatures(HumanLoginResponse login) {
    const HumanAnswer answer = co_await call(login.token(), "GET", pharmacyCatalogPath(login, "/medical-features"));
    // Accepts any 2xx status as long as the body is an object, unlike the calls that insist on
    // exactly 200.
    co_return PharmacyMedicalFeatures::fromJson(objectOr(answer, "Expected the pharmacy switches"));
}

// Changes only the switches that are given; an empty optional keeps its member out of the body.
// With alternatives true and warnings empty, the body is {"alternativesEnabled":true}. The answer
// is decoded like that of medicalFeatures().
QCoro::Task<PharmacyMedicalFeatures> HumanCloudClient::setMedicalFeatures(HumanLoginResponse login,
                                                                          std::optional<bool> alternatives,
                                                                          std::optional<bool> warnings) {
    // A change that names no switch would send an empty object, so it is refused before the call.
    if (!alternatives && !warnings) throw ArgumentError("Name a switch to change");
    Json body = Json::object();
    if (alternatives) body["alternativesEnabled"] = *alternatives;
    if (warnings) body["warningsEnabled"] = *warnings;
    const HumanAnswer answer =
        co_await call(login.token(), "PATCH", pharmacyCatalogPath(login, "/medical-features"), std::move(body));
    co_return PharmacyMedicalFeatures::fromJson(objectOr(answer, "Expected the pharmacy switches"));
}

// Loads the medical details of a central product. The caller supplies englishName, which is passed
// to the decoder next to the body.
QCoro::Task<ProductMedical> HumanCloudClient::productMedical(HumanLoginResponse login, std::string productId,
                                                             std::string englishName) {
    std::string path = kCatalog + ("/products" + idSegment(productId)) + "/medical";
    HumanAnswer answer;
    try {
        answer = co_await call(login.token(), "GET", std::move(path));
    } catch (const ProblemFailure& failure) {
        // Only a 404 about the product itself becomes UnknownMedicalProduct. A 404 for a missing
        // route stays a ProblemFailure, so a server without this call is not mistaken for one that
        // does not know the product.
        if (unknownResource(failure.problem())) throw UnknownMedicalProduct();
        throw;
    }
    requireDirect(answer, 200, "Expected product medical details");
    ProductMedical card = ProductMedical::fromServer(answer.body, englishName);
    if (!sameIdText(card.productId(), productId)) throw FormatException("Product medical details differ");
    co_return card;
}

// Checks a set of products against each other for one branch. The ids are checked and lower-cased
// first, and that same list is both sent and used to read the answer.
QCoro::Task<InteractionCheckAnswer> HumanCloudClient::interactionCheck(HumanLoginResponse login, std::string branchId,
                                                                       std::vector<std::string> productIds) {
    std::string path = kCatalog + ("/branches" + lowerIdSegment(branchId)) + "/interaction-check";
    std::vector<std::string> lowered;
    for (const std::string& id : productIds) {
        requireUuidId(id);
        lowered.push_back(lowerAscii(id));
    }
    // The set is built from the lower-cased ids, so one product given in upper and in lower case
    // counts as a repeat.
    const std::set<std::string> distinct(lowered.begin(), lowered.end());
    // 2 and 50 products pass, 1 and 51 throw. Three ids of which two are equal leave 2 in the set
    // against 3 in the list, and throw as well.
    if (lowered.size() < kFewestChecked || lowered.size() > kMostChecked || distinct.size() != lowered.size()) {
        throw ArgumentError("Send 2 to 50 different products");
    }
    Json body = {{"productIds", lowered}};
    HumanAnswer answer;
    try {
        answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    } catch (const ProblemFailure& failure) {
        // Both status and code must match before the problem is read as a switched-off feature; a
        // 403 for another reason reaches the caller unchanged.
        if (failure.problem().status() == 403 && failure.problem().code() == "WARNINGS_OFF") {
            throw InteractionWarningsOff();
        }
        throw;
    }
    requireDirect(answer, 200, "Expected the interaction check");
    co_return InteractionCheckAnswer::fromServer(answer.body, lowered);
}

// Asks for the alternatives to one product in a branch. Two refusals get exception types of their
// own, the switched-off feature and the unknown product; every other problem is passed on as it
// came.
QCoro::Task<AlternativesAnswer> HumanCloudClient::alternatives(HumanLoginResponse login, std::string branchId,
                                                               std::string productId) {
    std::string path = kCatalog + ("/branches" + lowerIdSegment(branchId)) + "/alternatives";
    requireUuidId(productId);
    // The lower-case form goes into the query and is compared with the answer below, so the check
    // does not depend on how the caller wrote the id.
    const std::string product = lowerAscii(productId);
    path += queryString({{"productId", product}});
    HumanAnswer answer;
    try {
        answer = co_await call(login.token(), "GET", std::move(path));
    } catch (const ProblemFailure& failure) {
        if (failure.problem().status() == 403 && failure.problem().code() == "ALTERNATIVES_OFF") {
            throw AlternativesOff();
        }
        // Tested after the 403 case; as in productMedical(), a missing route is not taken for an
        // unknown product.
        if (unknownResource(failure.problem())) throw UnknownAlternativesProduct();
        throw;
    }
    requireDirect(answer, 200, "Expected alternatives");
    AlternativesAnswer alternatives = AlternativesAnswer::fromJson(answer.body);
    // Guards against showing one product's alternatives under another: the answer repeats the
    // product asked about, and it must be this one.
    if (lowerAscii(alternatives.asked().productId()) != product) {
        throw FormatException("Alternatives for another product");
    }
    // This reason has no meaning in an answer that comes straight from the server, so it is
    // treated as a malformed answer and not handed to the caller.
    if (alternatives.reason() == "NOT_DOWNLOADED") throw FormatException("The server never waits for a download");
    co_return alternatives;
}

}  // namespace tovera
