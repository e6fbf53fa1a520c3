#include "support/fake_setup_catalogue.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

#include "protocol/core/wire_json.h"
#include "support/fake_human_service.h"
#include "support/scripted_calls.h"
#include "support/wall_clock_text.h"

namespace tovera::test {

namespace {

constexpr const char* kCatalog = "/api/v1/catalog";
// When the seeded products and batches were made.
constexpr const char* kCreatedAt = "2026-12-20T09:30:00Z";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string queryOf(const RecordedRequest& request, const char* name) {
    const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
    return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).toStdString();
}

int numberOf(const RecordedRequest& request, const char* name, int otherwise) {
    const std::string text = queryOf(request, name);
    return text.empty() ? otherwise : std::stoi(text);
}

bool mentions(const Json& object, const std::string& query, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found != object.end() && found->is_string() && lower(found->get<std::string>()).find(lower(query)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

FakeAnswer listOf(const std::vector<Json>& objects, std::size_t offset = 0, std::size_t limit = 1000) {
    Json list = Json::array();
    for (std::size_t at = offset; at < objects.size() && list.size() < limit; ++at) list.push_back(objects[at]);
    return FakeAnswer::json(200, WireJson::javascript(list));
}

FakeAnswer objectAnswer(int status, const Json& object) { return FakeAnswer::json(status, WireJson::javascript(object)); }

std::string trimmedText(const Json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return {};
    std::string text = found->get<std::string>();
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

Json textOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

}  // namespace

FakeSetupCatalogue::FakeSetupCatalogue(FakeCloud& cloud, FakeHumanService& human)
    : cloud_(cloud), human_(human), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeSetupCatalogue::~FakeSetupCatalogue() { cloud_.handleWith(next_); }

std::string FakeSetupCatalogue::newId() {
    char id[40];
    std::snprintf(id, sizeof id, "c%07d-0000-4000-8000-%012d", nextId_, nextId_);
    ++nextId_;
    return id;
}

std::string FakeSetupCatalogue::localProductsPath() const {
    return std::string(kCatalog) + "/pharmacies/" + human_.pharmacyId() + "/local-products";
}

std::string FakeSetupCatalogue::addLocalProduct(std::string name, std::optional<std::string> code, std::string status,
                                                std::optional<std::string> nameAr) {
    Json product{{"id", newId()}, {"pharmacy_id", human_.pharmacyId()}, {"catalog_scope", "PHARMACY"},
                 {"product_id", nullptr}, {"local_name", std::move(name)}, {"local_name_ar", textOrNull(nameAr.value_or(""))},
                 {"local_category", "MEDICINE"}, {"local_code", textOrNull(code.value_or(""))},
                 {"local_description", nullptr}, {"local_has_batch_numbers", true}, {"local_has_expiry", true},
                 {"status", std::move(status)}, {"created_at", kCreatedAt}};
    products_.push_back(product);
    return product.at("id").get<std::string>();
}

std::string FakeSetupCatalogue::addCentralProduct(std::string name, std::optional<std::string> gtin) {
    const std::string id = newId();
    central_.push_back({{"id", id}, {"canonical_name", name}, {"status", "ACTIVE"}, {"gtin", textOrNull(gtin.value_or(""))}});
    rows_.push_back({{"id", newId()}, {"product_id", id}, {"canonical_name", std::move(name)}, {"local_name", nullptr},
                     {"local_name_ar", nullptr}, {"status", "ACTIVE"}});
    return id;
}

std::string FakeSetupCatalogue::addBatch(const std::string& productId, std::string number, std::string status) {
    const bool local = std::any_of(products_.begin(), products_.end(), [&](const Json& p) { return p.at("id") == productId; });
    Json batch{{"id", newId()}, {"batch_number", std::move(number)}, {"status", std::move(status)}, {"created_at", kCreatedAt}};
    if (local) {
        batch["product_id"] = nullptr;
        batch["pharmacy_product_id"] = productId;
        batch["local_pharmacy_id"] = human_.pharmacyId();
        batch["catalog_scope"] = "PHARMACY";
    } else {
        batch["product_id"] = productId;
        batch["catalog_scope"] = "CENTRAL";
    }
    batches_[lower(productId)].push_back(batch);
    return batch.at("id").get<std::string>();
}

std::vector<Json> FakeSetupCatalogue::packagingOf(const std::string& productId) const {
    const auto found = packaging_.find(productId);
    return found == packaging_.end() ? std::vector<Json>{} : found->second;
}

const Json* FakeSetupCatalogue::rowOf(const std::string& productId) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Json& row) { return row.at("product_id") == productId; });
    return found == rows_.end() ? nullptr : &*found;
}

Json* FakeSetupCatalogue::localProduct(const std::string& id) {
    const auto found = std::find_if(products_.begin(), products_.end(), [&](const Json& p) { return lower(p.at("id").get<std::string>()) == lower(id); });
    return found == products_.end() ? nullptr : &*found;
}

const Json* FakeSetupCatalogue::batch(const std::string& id) const {
    for (const auto& [product, list] : batches_) {
        for (const Json& batch : list) {
            if (lower(batch.at("id").get<std::string>()) == lower(id)) return &batch;
        }
    }
    return nullptr;
}

void FakeSetupCatalogue::addCatalogueBatch(const Json& batch, std::string productName) {
    batches_[lower(batch.at("product_id").get<std::string>())].push_back(batch);
    batchProducts_[lower(batch.at("id").get<std::string>())] = std::move(productName);
}

std::optional<FakeAnswer> FakeSetupCatalogue::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const bool catalogue = path.starts_with(std::string(kCatalog) + "/pharmacies/") ||
                           path.starts_with(std::string(kCatalog) + "/products") ||
                           path.starts_with(std::string(kCatalog) + "/lookup/gtin/");
    const bool ours = (catalogue && !recallsOnly_) || path.starts_with(recallsPath());
    if (!ours) return next_ ? next_(request) : std::nullopt;
    const FakeHumanService::Account* caller = bearerUser(human_, request);
    if (caller == nullptr) return FakeAnswer::problem(401, "UNAUTHORIZED", "Sign in again");
    // The pharmacy's own products are the setup section's, the recalls the
    // recall section's; the central catalogue reads are open to every account.
    if (path.starts_with(recallsPath()) && !FakeHumanService::opens(*caller, "recall")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Recall section required");
    }
    const std::string pharmacy = std::string(kCatalog) + "/pharmacies/" + human_.pharmacyId();
    const bool own = path.starts_with(pharmacy + "/products") || path.starts_with(pharmacy + "/local-products");
    if (own && !FakeHumanService::opens(*caller, "setup")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Setup section required");
    }
    if (const auto refusal = refusals_.find(path); refusal != refusals_.end()) {
        FakeAnswer answer = refusal->second;
        refusals_.erase(refusal);
        return answer;
    }
    FakeAnswer answer = route(request, caller->id);
    if (lost_.erase(path) != 0) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    return answer;
}

FakeAnswer FakeSetupCatalogue::route(const RecordedRequest& request, const std::string& userId) {
    const std::string path = request.path();
    const std::string pharmacy = std::string(kCatalog) + "/pharmacies/" + human_.pharmacyId();
    if (path == recallsPath() && request.method == "POST") return issueRecall(request, userId);
    if (path.starts_with(recallsPath() + "/batches/")) {
        const std::string batchId = path.substr(recallsPath().size() + 9);
        const Json* found = batch(batchId);
        if (found == nullptr) return FakeAnswer::problem(404, "BATCH_NOT_FOUND", "No such batch");
        const auto product = batchProducts_.find(lower(batchId));
        return objectAnswer(200, {{"product_name", product == batchProducts_.end() ? "Batch product" : product->second},
                                  {"batch_number", found->at("batch_number")}});
    }
    if (path.starts_with(std::string(kCatalog) + "/lookup/gtin/")) {
        const std::string code = path.substr(std::string(kCatalog).size() + 13);
        for (const Json& product : central_) {
            if (product.at("gtin") == code) return objectAnswer(200, product);
        }
        return FakeAnswer::problem(404, "PRODUCT_NOT_FOUND", "No product has this code");
    }
    if (path == std::string(kCatalog) + "/products") {
        const std::string query = queryOf(request, "q");
        std::vector<Json> found;
        for (const Json& product : central_) {
            if (mentions(product, query, {"canonical_name"})) found.push_back(product);
        }
        return listOf(found, numberOf(request, "offset", 0), numberOf(request, "limit", 50));
    }
    if (path.starts_with(std::string(kCatalog) + "/products/") && path.ends_with("/batches")) {
        const std::string id = path.substr(std::string(kCatalog).size() + 10, 36);
        return listOf(batches_[lower(id)]);
    }
    if (path.starts_with(pharmacy + "/local-products")) return localProductRoute(request, path.substr(pharmacy.size() + 15));
    if (path.starts_with(pharmacy + "/products")) return rowRoute(request, path.substr(pharmacy.size() + 9));
    return FakeAnswer::problem(404, "ROUTE_NOT_FOUND", "No such route");
}

FakeAnswer FakeSetupCatalogue::localProductRoute(const RecordedRequest& request, const std::string& rest) {
    if (rest.empty()) {
        if (request.method == "POST") return createProduct(Json::parse(request.body, nullptr, false));
        const std::string query = queryOf(request, "q");
        std::vector<Json> found;
        for (const Json& product : products_) {
            if (mentions(product, query, {"local_name", "local_name_ar", "local_code"})) found.push_back(product);
        }
        return listOf(found, 0, numberOf(request, "limit", 100));
    }
    const std::string id = rest.substr(1, 36);
    Json* product = localProduct(id);
    if (product == nullptr) return FakeAnswer::problem(404, "PRODUCT_NOT_FOUND", "No such product");
    const std::string tail = rest.substr(std::min(rest.size(), std::size_t{37}));
    if (tail.empty() && request.method == "GET") return objectAnswer(200, *product);
    if (tail.empty() && request.method == "PATCH") {
        const Json body = Json::parse(request.body, nullptr, false);
        (*product)["local_description"] = body.value("local_description", Json(nullptr));
        return objectAnswer(200, *product);
    }
    if (tail == "/packaging-units" && request.method == "GET") return listOf(packagingOf(product->at("id").get<std::string>()));
    if (tail == "/packaging-units" && request.method == "POST") {
        return createUnit(product->at("id").get<std::string>(), Json::parse(request.body, nullptr, false));
    }
    if (tail == "/batches") return listOf(batches_[lower(id)]);
    return FakeAnswer::problem(404, "ROUTE_NOT_FOUND", "No such route");
}

FakeAnswer FakeSetupCatalogue::createProduct(const Json& body) {
    const std::string name = trimmedText(body, "local_name");
    if (!body.is_object() || name.empty() || !body.contains("local_category")) {
        return FakeAnswer::problem(400, "INVALID_INPUT", "A name and a category are required");
    }
    Json product{{"id", newId()}, {"pharmacy_id", human_.pharmacyId()}, {"catalog_scope", "PHARMACY"},
                 {"product_id", nullptr}, {"local_name", name}, {"local_name_ar", textOrNull(trimmedText(body, "local_name_ar"))},
                 {"local_category", body.at("local_category")}, {"local_code", textOrNull(trimmedText(body, "local_code"))},
                 {"local_description", textOrNull(trimmedText(body, "local_description"))},
                 {"local_has_batch_numbers", body.value("local_has_batch_numbers", true)},
                 {"local_has_expiry", body.value("local_has_expiry", true)}, {"status", "ACTIVE"}, {"created_at", wallClockText()}};
    products_.push_back(product);
    return objectAnswer(201, product);
}

FakeAnswer FakeSetupCatalogue::createUnit(const std::string& productId, const Json& body) {
    if (!body.is_object() || !body.contains("unit_code") || !body.contains("base_unit_factor")) {
        return FakeAnswer::problem(400, "INVALID_INPUT", "A unit code and a factor are required");
    }
    std::vector<Json>& units = packaging_[productId];
    if (std::any_of(units.begin(), units.end(), [&](const Json& unit) { return unit.at("unit_code") == body.at("unit_code"); })) {
        return FakeAnswer::problem(409, "UNIT_CODE_TAKEN", "The product has this unit code");
    }
    Json unit{{"id", newId()}, {"product_id", nullptr}, {"pharmacy_product_id", productId},
              {"local_pharmacy_id", human_.pharmacyId()}, {"catalog_scope", "PHARMACY"},
              {"unit_code", body.at("unit_code")}, {"display_name", body.value("display_name", "")},
              {"base_unit_factor", body.at("base_unit_factor")}, {"is_base_unit", body.value("is_base_unit", false)},
              {"is_sellable", body.value("is_sellable", true)}, {"created_at", wallClockText()}};
    units.push_back(unit);
    return objectAnswer(201, unit);
}

FakeAnswer FakeSetupCatalogue::rowRoute(const RecordedRequest& request, const std::string& rest) {
    if (rest.empty()) {
        ++rowListReads_;
        // The whole list, as the service gives it: the client reads it once, unpaged.
        return listOf(rows_, 0, rows_.size());
    }
    if (rest == "/search") {
        if (!rowSearch_) return FakeAnswer::json(404, "{}");
        const std::string query = queryOf(request, "q");
        std::vector<Json> found;
        for (const Json& row : rows_) {
            if (mentions(row, query, {"canonical_name", "local_name", "local_name_ar"})) found.push_back(row);
        }
        return listOf(found, numberOf(request, "offset", 0), numberOf(request, "limit", 100));
    }
    if (!rest.ends_with("/names") || request.method != "PATCH") return FakeAnswer::problem(404, "ROUTE_NOT_FOUND", "No such route");
    const std::string id = rest.substr(1, rest.size() - 7);
    const Json body = Json::parse(request.body, nullptr, false);
    const Json name = body.value("local_name", Json(nullptr));
    const Json nameAr = body.value("local_name_ar", Json(nullptr));
    for (Json& row : rows_) {
        if (lower(row.at("id").get<std::string>()) != lower(id)) continue;
        row["local_name"] = name;
        row["local_name_ar"] = nameAr;
        return objectAnswer(200, row);
    }
    Json* product = localProduct(id);
    if (product == nullptr) return FakeAnswer::problem(404, "PRODUCT_NOT_FOUND", "No such product");
    if (name.is_null()) return FakeAnswer::problem(400, "INVALID_INPUT", "A pharmacy-only product keeps an English name");
    (*product)["local_name"] = name;
    (*product)["local_name_ar"] = nameAr;
    return objectAnswer(200, *product);
}

FakeAnswer FakeSetupCatalogue::issueRecall(const RecordedRequest& request, const std::string& userId) {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("request_id") || !body.contains("manufacturing_batch_id")) {
        return FakeAnswer::problem(400, "INVALID_INPUT", "A recall needs its request and batch");
    }
    const std::string requestId = lower(body.at("request_id").get<std::string>());
    if (const auto seen = recallBodies_.find(requestId); seen != recallBodies_.end()) {
        if (seen->second != request.body) return FakeAnswer::problem(409, "REQUEST_ID_REUSED", "Another recall holds this request");
        for (const Json& recall : recalls_) {
            if (recall.at("request_id") == requestId) return objectAnswer(201, recall.at("root"));
        }
    }
    if (batch(body.at("manufacturing_batch_id").get<std::string>()) == nullptr) {
        return FakeAnswer::problem(404, "BATCH_NOT_FOUND", "No such batch");
    }
    const std::string issuedAt = wallClockText();
    const Json root{{"id", newId()}, {"pharmacy_id", body.at("pharmacy_id")},
                    {"manufacturing_batch_id", body.at("manufacturing_batch_id")}, {"issued_by_user_id", userId},
                    {"reason", body.at("reason")}, {"source_reference", body.value("source_reference", Json(nullptr))},
                    {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"}, {"effective_at", issuedAt},
                    {"created_at", issuedAt}, {"updated_at", issuedAt}};
    recallBodies_[requestId] = request.body;
    recalls_.push_back({{"request_id", requestId}, {"root", root}});
    if (followRecalls_) followRecalls_(root);
    return objectAnswer(201, root);
}

}  // namespace tovera::test
