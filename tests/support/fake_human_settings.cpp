// The medical switches and the delivery fees of the fake user-account service.
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_service.h"

namespace tovera::test {

namespace {

// The path has no closing slash, but sizeof counts the terminating NUL, so substr(sizeof
// kDeliveryFees) skips 25 characters plus the slash after them and leaves just the fee id.
constexpr char kDeliveryFees[] = "/api/v1/pos/delivery-fees";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

bool isText(const Json& body, const char* key) { return body.contains(key) && body.at(key).is_string(); }

// Whether the bounds are both null or both decimal texts with From below To.
bool validRange(const Json& from, const Json& to) {
    if (from.is_null() && to.is_null()) return true;
    return from.is_string() && to.is_string() && compareDecimals(from.get<std::string>(), to.get<std::string>()) < 0;
}

// Ranges may touch: 0 to 3 and 3 to 5 do not overlap, because 3 is not below 3, while 0 to 3 and 2
// to 5 do, as 0 is below 5 and 2 below 3. A fee without a range overlaps nothing; testing from_km
// alone relies on both bounds being null together, as validRange demands of requests.
bool overlaps(const Json& fee, const Json& other) {
    if (fee.at("from_km").is_null() || other.at("from_km").is_null()) return false;
    const auto bound = [](const Json& f, const char* key) { return f.at(key).get<std::string>(); };
    return compareDecimals(bound(fee, "from_km"), bound(other, "to_km")) < 0 &&
           compareDecimals(bound(other, "from_km"), bound(fee, "to_km")) < 0;
}

}  // namespace

// Two words under the fees path are no fee ids and stay unclaimed, as do deeper paths;
// settingsRoute then answers nullopt.
bool FakeHumanService::servesSettings(const std::string& path) const {
    if (path == medicalFeaturesPath() || path == kDeliveryFees) return true;
    if (!path.starts_with(std::string(kDeliveryFees) + "/")) return false;
    const std::string rest = path.substr(sizeof kDeliveryFees);
    return rest != "active" && rest != "refund-on-returns" && rest.find('/') == std::string::npos;
}

std::string FakeHumanService::medicalFeaturesPath() const {
    return std::string("/api/v1/catalog/pharmacies/") + pharmacyId_ + "/medical-features";
}

void FakeHumanService::setMedicalFeature(const std::string& feature, bool enabled, bool lockedByAdmin) {
    medicalFeatures_[feature] = {{"enabled", enabled}, {"lockedByAdmin", lockedByAdmin}};
}

// Stores the fee as given, without the range and overlap checks of addFee, so a test can set up an
// inactive fee directly. An absent bound is stored as null.
std::string FakeHumanService::addDeliveryFee(std::string name, std::string price, std::optional<std::string> fromKm,
                                             std::optional<std::string> toKm, std::string status) {
    std::string id = newId();
    deliveryFees_.push_back({{"id", id},
                             {"name", std::move(name)},
                             {"price", std::move(price)},
                             {"from_km", fromKm ? Json(*fromKm) : Json()},
                             {"to_km", toKm ? Json(*toKm) : Json()},
                             {"status", std::move(status)},
                             {"row_version", 1}});
    return id;
}

// The pointer leads into deliveryFees_, so changeFee can write the stored fee through it.
Json* FakeHumanService::storedFee(const std::string& id) {
    for (Json& fee : deliveryFees_) {
        if (fee.at("id") == id) return &fee;
    }
    return nullptr;
}

const Json* FakeHumanService::feeAt(const std::string& id) const {
    return const_cast<FakeHumanService*>(this)->storedFee(id);
}

// Expects the fee as it would be after the request, before it is stored. Just ACTIVE fees can
// collide, and the fee's own row is skipped by id, since a changed fee would otherwise collide
// with its former range.
std::optional<FakeAnswer> FakeHumanService::feeOverlap(const Json& fee) const {
    if (fee.at("status") != "ACTIVE") return std::nullopt;
    for (const Json& other : deliveryFees_) {
        if (other.at("id") == fee.at("id") || other.at("status") != "ACTIVE" || !overlaps(fee, other)) continue;
        return FakeAnswer::problem(409, "DELIVERY_FEE_OVERLAP",
                                   "This radius overlaps " + other.at("name").get<std::string>());
    }
    return std::nullopt;
}

std::optional<FakeAnswer> FakeHumanService::settingsRoute(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    if (!servesSettings(path)) return std::nullopt;
    if (!opens(caller, "configuration")) return FakeAnswer::problem(403, "FORBIDDEN", "Configuration section required");
    // A body that does not parse gives a discarded value instead of an exception; that is no
    // object, so it ends in the 400 below. This comes before the method is looked at, so a DELETE
    // without a body gets 400, not 405.
    const Json body = request.method == "GET" ? Json::object() : Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::problem(400, "VALIDATION", "Object required");
    if (path == medicalFeaturesPath()) return medicalFeaturesRoute(request.method, body);
    if (path == kDeliveryFees && request.method == "GET") return jsonAnswer(200, Json(deliveryFees_));
    if (path == kDeliveryFees && request.method == "POST") return addFee(body);
    Json* fee = storedFee(path.substr(sizeof kDeliveryFees));
    if (fee == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such delivery fee");
    if (request.method == "PATCH") return changeFee(*fee, body);
    return FakeAnswer::problem(405, "METHOD", "Not allowed");
}

FakeAnswer FakeHumanService::medicalFeaturesRoute(const std::string& method, const Json& body) {
    // Both switches start enabled and unlocked; try_emplace leaves alone what setMedicalFeature
    // has stored before.
    for (const char* feature : {"alternatives", "warnings"}) {
        medicalFeatures_.try_emplace(feature, Json{{"enabled", true}, {"lockedByAdmin", false}});
    }
    if (method == "PATCH") {
        const std::map<std::string, std::string> keys = {{"alternativesEnabled", "alternatives"},
                                                         {"warningsEnabled", "warnings"}};
        if (body.empty()) return FakeAnswer::problem(400, "VALIDATION", "Name a switch");
        // This pass checks and the next one writes, so a PATCH with one good and one locked switch
        // changes neither. A locked switch refuses even the value it already has.
        for (const auto& [key, value] : body.items()) {
            const auto feature = keys.find(key);
            if (feature == keys.end() || !value.is_boolean()) return FakeAnswer::problem(400, "VALIDATION", "Bad switch");
            if (medicalFeatures_.at(feature->second).at("lockedByAdmin") == true) {
                return FakeAnswer::problem(409, "FEATURE_LOCKED_BY_ADMIN", "Locked for this pharmacy by the operator");
            }
        }
        for (const auto& [key, value] : body.items()) medicalFeatures_.at(keys.at(key))["enabled"] = value;
        ++medicalFeatureChanges_;
    } else if (method != "GET") {
        return FakeAnswer::problem(405, "METHOD", "Not allowed");
    }
    return jsonAnswer(200, {{"alternatives", medicalFeatures_.at("alternatives")},
                            {"warnings", medicalFeatures_.at("warnings")}});
}

FakeAnswer FakeHumanService::addFee(const Json& body) {
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"request_id", "name", "price", "from_km", "to_km"})) {
        return *unknown;
    }
    // The contains tests must come before at(), which throws for a missing key. A fee without a
    // range still has to name both bounds, as null.
    if (!isText(body, "request_id") || !isText(body, "name") || !isText(body, "price") || !body.contains("from_km") ||
        !body.contains("to_km") || !validRange(body.at("from_km"), body.at("to_km")) ||
        body.at("name").get<std::string>().empty()) {
        return FakeAnswer::problem(400, "VALIDATION", "Bad delivery fee");
    }
    const std::string requestId = body.at("request_id").get<std::string>();
    // Looked up before the overlap check, because a repeated request would otherwise collide with
    // the fee it made itself. The repeat gets 200 instead of 201, and the fee as it stands now,
    // later changes included.
    if (const auto seen = feeRequests_.find(requestId); seen != feeRequests_.end()) {
        // The same request again answers the fee it made; another under its id is refused.
        if (seen->second.first != body) return FakeAnswer::problem(409, "REQUEST_ID_CONFLICT", "Request id reused");
        return jsonAnswer(200, *storedFee(seen->second.second));
    }
    Json fee = {{"id", newId()},          {"name", body.at("name")},    {"price", body.at("price")},
                {"from_km", body.at("from_km")}, {"to_km", body.at("to_km")}, {"status", "ACTIVE"},
                {"row_version", 1}};
    if (std::optional<FakeAnswer> refused = feeOverlap(fee)) return *refused;
    feeRequests_.emplace(requestId, std::pair{body, fee.at("id").get<std::string>()});
    deliveryFees_.push_back(fee);
    return jsonAnswer(201, fee);
}

FakeAnswer FakeHumanService::changeFee(Json& fee, const Json& body) {
    if (std::optional<FakeAnswer> unknown =
            unknownField(body, {"name", "price", "status", "from_km", "to_km", "expected_row_version"})) {
        return *unknown;
    }
    // A missing version reads as null and never matches, so the client has to name the version it
    // saw.
    if (body.value("expected_row_version", Json()) != fee.at("row_version")) {
        return FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "Changed first");
    }
    // Edits go into a copy, so a refusal further down leaves the stored fee as it was.
    Json changed = fee;
    for (const char* key : {"name", "price", "status"}) {
        if (!body.contains(key)) continue;
        if (!body.at(key).is_string()) return FakeAnswer::problem(400, "VALIDATION", "Bad delivery fee");
        changed[key] = body.at(key);
    }
    if (body.contains("from_km") != body.contains("to_km")) return FakeAnswer::problem(400, "VALIDATION", "Both bounds");
    if (body.contains("from_km")) {
        if (!validRange(body.at("from_km"), body.at("to_km"))) return FakeAnswer::problem(400, "VALIDATION", "Bad range");
        changed["from_km"] = body.at("from_km");
        changed["to_km"] = body.at("to_km");
    }
    // Tests the merged copy, so a fee set back to ACTIVE is checked with its stored range even if
    // the request names no bounds.
    if (std::optional<FakeAnswer> refused = feeOverlap(changed)) return *refused;
    // The assignment below saves the change, as fee refers to the stored row. Version 1 becomes 2,
    // and a second request that still expects 1 is refused with 409.
    changed["row_version"] = fee.at("row_version").get<std::int64_t>() + 1;
    fee = changed;
    return jsonAnswer(200, fee);
}

}  // namespace tovera::test
