/*
 * Plays the customer, supplier and loyalty endpoints over rows held in memory, so a test can seed
 * state, send requests and inspect what was kept. Each request enters through route, which parses
 * the body, checks the caller's section and hands over to the handler for that path. Handlers make
 * their checks before they write, so a refused request leaves the stored rows as they were.
 * Creations remember their request id, and a repeat finds the first row again. Balances and
 * accounts can be joined to another keeper through two optional callbacks, used when a customer is
 * created or changed.
 */
#include "support/fake_human_people.h"

#include <QString>

#include <algorithm>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

namespace {

constexpr char kCustomers[] = "/api/v1/pos/customers";
constexpr char kSuppliers[] = "/api/v1/inventory/suppliers";
constexpr char kReturns[] = "/api/v1/inventory/supplier-returns";
constexpr char kLoyalty[] = "/api/v1/pos/loyalty-settings";
constexpr char kLoyaltyChanges[] = "/api/v1/pos/loyalty-settings/changes";
constexpr char kStamp[] = "2026-03-02T09:00:00Z";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// A missing or null member, such as the default phone, simply does not match. The comparison goes
// through QString so that case is ignored beyond ASCII letters too.
bool holds(const Json& row, const char* key, const std::string& query) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) return false;
    return QString::fromStdString(found->get<std::string>()).contains(QString::fromStdString(query), Qt::CaseInsensitive);
}

// Only the JSON value true counts; a missing key, null or the text "true" gives false.
bool isTrue(const Json& body, const char* key) { return body.contains(key) && body.at(key) == true; }

// The service keeps a discount and a credit limit as money of four places,
// refuses other texts, and reads null as none.
std::optional<FakeAnswer> keepMoney(Json& members) {
    // Rewrites the members in place, and may already have rewritten the discount when the credit
    // limit is refused. Both callers therefore pass a copy and drop it on refusal.
    for (const char* key : {"discount_value", "credit_limit"}) {
        const auto found = members.find(key);
        if (found == members.end() || found->is_null()) continue;
        try {
            // A JSON number is refused as well: throwing here sends it through the same catch as
            // text that Money rejects.
            if (!found->is_string()) throw FormatException("Expected decimal text");
            *found = Money(found->get<std::string>()).toWire();
        } catch (const FormatException&) {
            return FakeAnswer::problem(400, "VALIDATION_FAILED", std::string("Decimal required: ") + key);
        }
    }
    return std::nullopt;
}

}  // namespace

FakeHumanPeople::FakeHumanPeople(std::string pharmacyId, std::function<std::string()> newId)
    : pharmacyId_(std::move(pharmacyId)), newId_(std::move(newId)) {
    // These keys also decide what a PATCH can store, since loyaltyRoute copies only members
    // already present here. A new setting must be added to this list and to the accepted fields
    // there.
    loyalty_ = {{"enabled", true},     {"earn_amount", "20.0000"}, {"point_value", "1.0000"},
                {"min_points", 10},    {"expiry_months", 12},      {"medicines_allowed", false},
                {"row_version", 1},    {"medicines_changed", nullptr}};
}

bool FakeHumanPeople::serves(const std::string& path) {
    // The added slash lets "/customers/7" through but not a longer word that merely starts with
    // "customers". The other paths have no sub-paths and must match exactly.
    return path == kCustomers || path.starts_with(std::string(kCustomers) + "/") || path == kSuppliers ||
           path == kReturns || path == kLoyalty || path == kLoyaltyChanges;
}

std::string FakeHumanPeople::addCustomer(Json members, bool orders) {
    // newId_ is called even when the members bring their own id, so such a customer still uses up
    // one generated identifier.
    Json row = {{"id", newId_()},          {"pharmacy_id", pharmacyId_}, {"name", ""},
                {"phone_normalized", nullptr}, {"id_number", nullptr},   {"status", "ACTIVE"},
                {"discount_kind", nullptr}, {"discount_value", nullptr}, {"discount_active", false},
                {"loyalty_active", true},  {"is_walk_in", false},       {"on_account", false},
                {"credit_limit", nullptr}, {"created_at", kStamp}};
    for (auto& [key, value] : members.items()) row[key] = value;
    // Read after the merge, because createCustomer passes the request's identifier as "id" and
    // that one must be returned and put in withOrders_.
    const std::string id = row.at("id");
    if (orders) withOrders_.insert(id);
    customers_.push_back(std::move(row));
    return id;
}

// The pointer leads into the vector, so it is good only until a customer is added or deleted. Null
// means no such id.
Json* FakeHumanPeople::storedCustomer(const std::string& id) {
    const auto found = std::find_if(customers_.begin(), customers_.end(), [&](const Json& row) { return row.at("id") == id; });
    return found == customers_.end() ? nullptr : &*found;
}

const Json* FakeHumanPeople::customer(const std::string& id) const {
    // The cast only shares the lookup; storedCustomer changes nothing, and the result is const
    // again.
    return const_cast<FakeHumanPeople*>(this)->storedCustomer(id);
}

std::string FakeHumanPeople::addSupplier(std::string legalName, std::optional<std::string> phone,
                                         std::optional<std::string> displayName) {
    const std::string id = newId_();
    // Codes follow the list's size, SUP-1 then SUP-2, and stay distinct because suppliers are not
    // removed. Absent texts are stored as null, not left out.
    suppliers_.push_back({{"id", id},
                          {"pharmacy_id", pharmacyId_},
                          {"display_name", displayName ? Json(*displayName) : Json()},
                          {"legal_name", std::move(legalName)},
                          {"code", "SUP-" + std::to_string(suppliers_.size() + 1)},
                          {"phone", phone ? Json(*phone) : Json()}});
    return id;
}

Json FakeHumanPeople::addAddress(const std::string& customerId, Json members) {
    // Unlike addCustomer, the generated id and the pharmacy replace whatever the members carried.
    members["id"] = newId_();
    members["pharmacy_id"] = pharmacyId_;
    addresses_[customerId].push_back(members);
    return members;
}

std::vector<Json> FakeHumanPeople::addresses(const std::string& customerId) const {
    const auto found = addresses_.find(customerId);
    return found == addresses_.end() ? std::vector<Json>{} : found->second;
}

void FakeHumanPeople::changeLoyaltyElsewhere(const Json& members) {
    for (auto& [key, value] : members.items()) loyalty_[key] = value;
    // Moving from version 1 to 2 makes a PATCH that still expects 1 answer 409, which lets a test
    // stage a conflict.
    loyalty_["row_version"] = loyalty_.at("row_version").get<std::int64_t>() + 1;
}

FakeAnswer FakeHumanPeople::route(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    // With exceptions turned off, malformed text parses to a discarded value that is not an
    // object, so it gets the 400 below, as an array does. An empty body, usual for GET, becomes an
    // empty object.
    const Json body = request.body.empty() ? Json::object() : Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::problem(400, "VALIDATION", "Object required");
    if (path == kLoyalty || path == kLoyaltyChanges) return loyaltyRoute(request, body, caller);
    if (path == kSuppliers || path == kReturns) {
        // The section is checked before the method, so a caller without it gets 403 even for a
        // method the route does not support.
        if (!FakeHumanService::opens(caller, "suppliers")) return FakeAnswer::problem(403, "FORBIDDEN", "Suppliers section required");
        return path == kReturns ? supplierReturns(request) : suppliersRoute(request, body);
    }
    if (!FakeHumanService::opens(caller, "customers")) return FakeAnswer::problem(403, "FORBIDDEN", "Customers section required");
    // sizeof counts the terminating zero, hence the minus one. The rest is empty for the
    // collection itself, or starts with a slash.
    return customersRoute(request, body, caller, path.substr(sizeof kCustomers - 1));
}

FakeAnswer FakeHumanPeople::customersRoute(const RecordedRequest& request, const Json& body, const Account& caller,
                                           const std::string& rest) {
    if (rest.empty() && request.method == "GET") return listCustomers(request);
    if (rest.empty() && request.method == "POST") return createCustomer(body, caller);
    // For "/c1/addresses" the second slash is at 3, so the id is the 2 characters "c1" and the
    // tail is "/addresses". With no second slash the id runs to the end and the tail is empty.
    const std::string id = rest.substr(1, rest.find('/', 1) == std::string::npos ? std::string::npos : rest.find('/', 1) - 1);
    const std::string tail = rest.substr(1 + id.size());
    // Looked up before the method and tail are examined, so an unknown customer answers 404
    // whatever was asked of it.
    Json* row = storedCustomer(id);
    if (row == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such customer");
    if (tail.empty() && request.method == "PATCH") return changeCustomer(*row, body);
    if (tail.empty() && request.method == "DELETE") return deleteCustomer(id);
    if (tail == "/addresses" && request.method == "GET") return jsonAnswer(200, Json(addresses(id)));
    if (tail == "/addresses" && request.method == "POST") {
        if (std::optional<FakeAnswer> unknown =
                unknownField(body, {"pharmacy_id", "recipient_name", "recipient_phone_normalized", "country_code",
                                    "governorate", "region_city", "street", "building_number", "landmark"})) {
            return *unknown;
        }
        if (body.value("pharmacy_id", "") != pharmacyId_) return FakeAnswer::problem(400, "VALIDATION", "Pharmacy required");
        // Only these four must be non-empty strings; the other accepted fields, such as the
        // landmark, are stored as sent.
        for (const char* key : {"governorate", "region_city", "street", "building_number"}) {
            const auto part = body.find(key);
            if (part == body.end() || !part->is_string() || part->get<std::string>().empty()) {
                return FakeAnswer::problem(400, "VALIDATION_FAILED", std::string(key) + " required");
            }
        }
        return jsonAnswer(201, addAddress(id, body));
    }
    if (tail == "/loyalty" && request.method == "GET") {
        // Points set by the test are sent whole. Otherwise the answer is built with a zero
        // balance, taking the active flag from the row and the point value from the current
        // loyalty settings.
        const auto found = points_.find(id);
        if (found != points_.end()) return jsonAnswer(200, found->second);
        return jsonAnswer(200, {{"active", row->at("loyalty_active") != false},
                                {"balance", 0},
                                {"money_value", "0.0000"},
                                {"point_value", loyalty_.at("point_value")},
                                {"last_purchase_on", nullptr},
                                {"expires_on", nullptr},
                                {"entries", Json::array()}});
    }
    return FakeAnswer::problem(405, "METHOD", "Not allowed");
}

FakeAnswer FakeHumanPeople::listCustomers(const RecordedRequest& request) const {
    const std::string query = queryValue(request, "q").value_or("");
    const std::size_t limit = std::stoul(queryValue(request, "limit").value_or("50"));
    const std::size_t offset = std::stoul(queryValue(request, "offset").value_or("0"));
    Json page = Json::array();
    std::size_t matched = 0;
    for (const Json& row : customers_) {
        if (!query.empty() && !holds(row, "name", query) && !holds(row, "phone_normalized", query)) continue;
        // The count rises for each match, including those before the offset or past the limit.
        // With offset 2 and limit 2, five matches give the third and fourth.
        if (matched++ >= offset && page.size() < limit) page.push_back(row);
    }
    return jsonAnswer(200, page);
}

FakeAnswer FakeHumanPeople::createCustomer(const Json& body, const Account& caller) {
    if (body.value("pharmacy_id", "") != pharmacyId_) return FakeAnswer::problem(400, "VALIDATION", "Pharmacy required");
    const std::string requestId = body.value("request_id", "");
    if (requestId.empty()) return FakeAnswer::problem(400, "VALIDATION", "Request id required");
    // The same request again is answered as its creation was, so a repeat after a lost answer settles it.
    if (const auto made = customerRequests_.find(requestId); made != customerRequests_.end()) {
        // A repeat ends here, so the rest of its body is not checked and no second row is made.
        return jsonAnswer(201, *customer(made->second));
    }
    // addCustomer stores every member it is given, so the two that belong to the request are taken
    // out of this copy first.
    Json members = body;
    members.erase("pharmacy_id");
    members.erase("request_id");
    // The created customer takes the request's identifier, as the service gives it.
    members["id"] = requestId;
    // Without the credit section the account fields are dropped and the answer says so.
    const bool ignored = !FakeHumanService::opens(caller, "credit_insurance") &&
                         (members.contains("on_account") || members.contains("credit_limit"));
    // Removed before keepMoney runs, so a malformed credit limit from such a caller is ignored,
    // not refused, and the row takes the defaults of no account and no limit.
    if (ignored) {
        members.erase("on_account");
        members.erase("credit_limit");
    }
    // Refusal comes before the request id is remembered, so the same id can be sent again with a
    // corrected amount.
    if (std::optional<FakeAnswer> refused = keepMoney(members)) return *refused;
    const std::string id = addCustomer(members);
    customerRequests_[requestId] = id;
    // A copy, so that the two account notes added below reach the answer without entering the
    // stored row. keepAccount_ sees it before they are added.
    Json answer = *customer(id);
    if (keepAccount_) keepAccount_(answer);
    if (ignored) {
        answer["accountIgnored"] = true;
        answer["accountNote"] = "Only a user with credit and insurance sets accounts";
    }
    return jsonAnswer(201, answer);
}

FakeAnswer FakeHumanPeople::changeCustomer(Json& row, const Json& body) {
    if (std::optional<FakeAnswer> unknown =
            unknownField(body, {"name", "phone_normalized", "id_number", "status", "discount_kind", "discount_value",
                                "discount_active", "loyalty_active", "on_account", "credit_limit"})) {
        return *unknown;
    }
    // Only an explicit false closes the account; a body that leaves the member out skips the
    // balance question.
    if (body.contains("on_account") && body.at("on_account") == false) {
        const std::string owed = balanceOf(row.at("id").get<std::string>());
        // An empty text means no balance is known and lets the account close. The comparison is
        // textual, so a settled balance has to be written with its four places.
        if (!owed.empty() && owed != "0.0000") {
            return jsonAnswer(409, {{"status", 409},
                                    {"code", "ACCOUNT_HAS_BALANCE"},
                                    {"detail", "The account has a balance"},
                                    {"details", {{"balance", owed}}}});
        }
    }
    if (isTrue(body, "on_account") && row.at("is_walk_in") == true) {
        return FakeAnswer::problem(409, "WALK_IN_NO_ACCOUNT", "The walk-in customer has no account");
    }
    Json kept = body;
    // The last check. The row is a reference to the stored one, so anything that can refuse must
    // stay above the loop that writes into it.
    if (std::optional<FakeAnswer> refused = keepMoney(kept)) return *refused;
    for (auto& [key, value] : kept.items()) row[key] = value;
    // Looks at what was asked, not at what the row holds: switching the discount on for a customer
    // who earns points ends with the discount on and points off. A body naming neither leaves both
    // alone.
    if (isTrue(body, "discount_active")) row["loyalty_active"] = false;
    if (isTrue(body, "loyalty_active")) row["discount_active"] = false;
    // Called last so the keeper receives the row after the exclusion; unset, it is skipped, since
    // calling an empty std::function throws.
    if (keepAccount_) keepAccount_(row);
    return jsonAnswer(200, row);
}

std::string FakeHumanPeople::balanceOf(const std::string& customerId) const {
    // Once a reader is set, balances_ is no longer consulted, even where the reader returns an
    // empty text.
    if (balanceOf_) return balanceOf_(customerId);
    const auto owed = balances_.find(customerId);
    return owed == balances_.end() ? std::string() : owed->second;
}

FakeAnswer FakeHumanPeople::deleteCustomer(const std::string& id) {
    if (withOrders_.count(id) != 0) {
        return FakeAnswer::problem(409, "CUSTOMER_HAS_ORDERS", "A customer with orders cannot be deleted.");
    }
    // Erasing shifts the later rows, so pointers from storedCustomer or customer are stale
    // afterwards. The id is the route's own string, not a part of the row being erased.
    std::erase_if(customers_, [&](const Json& row) { return row.at("id") == id; });
    return FakeAnswer::empty(204);
}

FakeAnswer FakeHumanPeople::suppliersRoute(const RecordedRequest& request, const Json& body) {
    if (request.method == "GET") {
        const std::size_t limit = std::stoul(queryValue(request, "limit").value_or("50"));
        Json list = Json::array();
        for (const Json& row : suppliers_) {
            // Rows come in the order they were added, and those past the limit are passed over.
            if (list.size() < limit) list.push_back(row);
        }
        return jsonAnswer(200, list);
    }
    if (request.method != "POST") return FakeAnswer::problem(405, "METHOD", "Not allowed");
    if (std::optional<FakeAnswer> unknown = unknownField(body, {"pharmacy_id", "legal_name", "phone", "request_id"})) {
        return *unknown;
    }
    if (body.value("pharmacy_id", "") != pharmacyId_) return FakeAnswer::problem(400, "VALIDATION", "Pharmacy required");
    const std::string requestId = body.value("request_id", "");
    const std::string name = body.value("legal_name", "");
    if (requestId.empty() || name.empty()) return FakeAnswer::problem(400, "VALIDATION", "Name and request id required");
    const auto made = supplierRequests_.find(requestId);
    // A known request id reuses its row and addSupplier is not called, so a repeat with another
    // name or phone changes nothing.
    const std::string id = made != supplierRequests_.end()
                               ? made->second
                               : addSupplier(name, body.contains("phone") ? std::optional(body.at("phone").get<std::string>())
                                                                          : std::nullopt);
    supplierRequests_[requestId] = id;
    // The search succeeds because each remembered id came from addSupplier and supplier rows stay
    // in the list.
    const auto row = std::find_if(suppliers_.begin(), suppliers_.end(), [&](const Json& s) { return s.at("id") == id; });
    return jsonAnswer(201, *row);
}

FakeAnswer FakeHumanPeople::supplierReturns(const RecordedRequest& request) const {
    const std::optional<std::string> branch = queryValue(request, "branch_id");
    Json list = Json::array();
    for (const Json& row : returns_) {
        // Without a branch in the query all returns are listed. A row lacking "branch_id" counts
        // as an empty text and is left out when a branch is named.
        if (!branch || row.value("branch_id", "") == *branch) list.push_back(row);
    }
    return jsonAnswer(200, list);
}

FakeAnswer FakeHumanPeople::loyaltyRoute(const RecordedRequest& request, const Json& body, const Account& caller) {
    if (!FakeHumanService::opens(caller, "configuration")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Configuration section required");
    }
    if (request.path() == kLoyaltyChanges) return jsonAnswer(200, Json(loyaltyChanges_));
    if (request.method == "GET") return jsonAnswer(200, loyalty_);
    if (request.method != "PATCH") return FakeAnswer::problem(405, "METHOD", "Not allowed");
    if (std::optional<FakeAnswer> unknown =
            unknownField(body, {"expected_row_version", "request_id", "enabled", "earn_amount", "point_value",
                                "min_points", "expiry_months", "medicines_allowed", "accept_medicines_warning"})) {
        return *unknown;
    }
    // With version 3 stored, a PATCH expecting 2 is refused and changes nothing. A body without a
    // request id gets the same answer.
    if (!body.contains("request_id") || body.at("expected_row_version") != loyalty_.at("row_version")) {
        return FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "The settings changed meanwhile");
    }
    // Naming the switch is enough to require the owner, even if its value would stay the same.
    // Likewise, sending true needs the accepted warning even when the switch is already on.
    if (body.contains("medicines_allowed")) {
        if (!caller.owner) return FakeAnswer::problem(403, "OWNER_ONLY", "Only the owner changes this");
        if (isTrue(body, "medicines_allowed") && !isTrue(body, "accept_medicines_warning")) {
            return FakeAnswer::problem(400, "MEDICINES_WARNING_REQUIRED", "Accept the warning first");
        }
        // Only a real change enters the history, newest first. This must run before the copying
        // loop below, which would overwrite the old value recorded here.
        if (body.at("medicines_allowed") != loyalty_.at("medicines_allowed")) {
            loyaltyChanges_.insert(loyaltyChanges_.begin(), Json{{"field", "MEDICINES_ALLOWED"},
                                                                 {"old_value", loyalty_.at("medicines_allowed") == true ? "true" : "false"},
                                                                 {"new_value", body.at("medicines_allowed") == true ? "true" : "false"},
                                                                 {"user_name", caller.displayName},
                                                                 {"changed_at", kStamp}});
            loyalty_["medicines_changed"] = {{"on", body.at("medicines_allowed")}, {"by_name", caller.displayName}, {"at", kStamp}};
        }
    }
    for (auto& [key, value] : body.items()) {
        // Drops members that are not settings, such as the request id and the accepted warning,
        // and leaves the version to the step below.
        if (loyalty_.contains(key) && key != "row_version") loyalty_[key] = value;
    }
    // Each accepted PATCH moves the version by one and counts as a save, even if no value differs,
    // so the client must take the new version from the answer before saving again.
    loyalty_["row_version"] = loyalty_.at("row_version").get<std::int64_t>() + 1;
    ++loyaltySaves_;
    return jsonAnswer(200, loyalty_);
}

}  // namespace tovera::test
