/*
 * Serves the GTIN lookup, product creations and the main display out of maps and one document, in
 * front of the handler the fake cloud already had. A request is first matched to one of the three
 * routes, then its bearer is checked, so foreign routes pass on untouched. Creations are kept by
 * request id with payload and answer, which is what makes a repeat give the same ids. The earlier
 * handler is put back on destruction.
 */
#include "support/fake_product_service.h"

#include <algorithm>

#include "protocol/core/new_id.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr const char* kBranches = "/api/v1/inventory/branches/";
constexpr const char* kDisplay = "/main-display";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isText(const Json& body, const char* key) { return body.contains(key) && body.at(key).is_string(); }

}  // namespace

FakeProductService::FakeProductService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    display(Json::object());
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeProductService::~FakeProductService() { cloud_.handleWith(next_); }

void FakeProductService::display(Json document) {
    // Starts again from the defaults, so members of the document set before do not linger; the
    // given members then override them.
    display_ = Json{{"branch_id", scope_.branchId()}, {"places", Json::array()}, {"products", Json::array()}};
    for (const auto& [key, value] : document.items()) display_[key] = value;
}

std::string FakeProductService::displayPath() const { return kBranches + scope_.branchId() + kDisplay; }

std::optional<FakeAnswer> FakeProductService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const bool lookup = request.method == "GET" && startsWith(path, kLookup);
    const bool creation = request.method == "POST" && path == kCreations;
    const bool display = request.method == "GET" && startsWith(path, kBranches) && endsWith(path, kDisplay);
    // The display of another branch matches here too, so it is answered 403 below instead of
    // reaching the next handler.
    if (!lookup && !creation && !display) return next_ ? next_(request) : std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (lookup) return lookUp(path.substr(std::string(kLookup).size()));
    if (creation) return create(request.body);
    if (path != displayPath()) return FakeAnswer::problem(403, "FOREIGN_BRANCH", "Branch is not the Main's");
    return jsonAnswer(200, display_);
}

FakeAnswer FakeProductService::lookUp(const std::string& code) const {
    if (code.size() != 14 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return FakeAnswer::problem(400, "INVALID_GTIN", "A GTIN has 14 digits");
    }
    const auto known = central_.find(code);
    if (known == central_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No central product has this GTIN");
    return jsonAnswer(200, known->second);
}

FakeAnswer FakeProductService::create(const std::string& body) {
    // Taken before the body is read, so even a malformed creation uses it up. The reset is needed
    // because a moved-from optional still holds a value.
    if (refusal_) {
        FakeAnswer refused = std::move(*refusal_);
        refusal_.reset();
        return refused;
    }
    // With exceptions off, unreadable text parses to a discarded value, which is no object and so
    // ends as 422.
    const Json payload = Json::parse(body, nullptr, false);
    if (!payload.is_object() || !isText(payload, "id") || !isText(payload, "name") || !isText(payload, "category")) {
        return FakeAnswer::problem(422, "VALIDATION_FAILED", "id, name and category are required");
    }
    const std::string id = payload.at("id").get<std::string>();
    const std::string text = WireJson::javascript(payload);
    auto made = made_.find(id);
    if (made != made_.end() && WireJson::javascript(made->second.payload) != text) {
        return FakeAnswer::problem(409, "REQUEST_ID_REUSED", "This request id was used for another product");
    }
    const bool first = made == made_.end();
    if (first) {
        // A missing, null or unknown GTIN still creates the product, with a null central product
        // id.
        const Json gtin = payload.contains("gtin") ? payload.at("gtin") : Json();
        const auto central = gtin.is_string() ? central_.find(gtin.get<std::string>()) : central_.end();
        Json answer{{"id", id},
                    {"pharmacy_product_id", newId()},
                    {"central_product_id", central != central_.end() ? central->second.at("id") : Json()},
                    {"outcome", "CREATED"}};
        // The answer is stored, not worked out again: a GTIN made known later does not change what
        // a repeat gets.
        made = made_.emplace(id, Made{payload, std::move(answer)}).first;
        creations_.emplace(id, payload);
    }
    FakeAnswer answer = jsonAnswer(first ? 201 : 200, made->second.answer);
    // The creation is already stored here, so a retry with the same payload gets 200 and the same
    // ids. Requests refused above leave the flag set.
    if (loseNext_) {
        loseNext_ = false;
        answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    }
    return answer;
}

}  // namespace tovera::test
