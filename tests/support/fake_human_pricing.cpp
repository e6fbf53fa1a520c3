/*
 * Answers the lot-price, lot-discount and payment-method routes from data held in memory. A
 * request is matched by serves, then route tests the caller's section and hands it to the lot or
 * the method handlers. Lots live in lots_ with their order in lotOrder_, and methods and banks in
 * lists of their own. Lot changes and method additions share requests_, which keeps the answers of
 * completed requests so that a repeat is not carried out twice. The methods ending in Elsewhere
 * change the same data without a request, which makes a client's expected value or version stale.
 */
#include "support/fake_human_pricing.h"

#include <algorithm>
#include <cstdio>

#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/payment_method_rules.h"
#include "support/wall_clock_text.h"

namespace tovera::test {

namespace {

constexpr char kBranches[] = "/api/v1/inventory/branches/";
constexpr char kLotPrices[] = "/api/v1/inventory/lot-prices/";
constexpr char kLotDiscounts[] = "/api/v1/inventory/lot-discounts/";
constexpr char kMethods[] = "/api/v1/pos/payment-methods";
// This path also begins with kMethods and a slash, so methodRoute has to test it before it takes
// the remainder of a path for a method's identifier.
constexpr char kBanks[] = "/api/v1/pos/payment-methods/bank-accounts";

FakeAnswer jsonReply(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// Malformed JSON and valid JSON that is not an object both give none, so callers have a single
// case to refuse.
std::optional<Json> bodyOf(const RecordedRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) return body;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Json orNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string lower(std::string text) { return lowerAscii(text); }

// The search ignores ASCII case. A null value, such as a lot without a batch number, matches
// nothing, while an empty needle matches any text.
bool contains(const Json& value, const std::string& needle) {
    return value.is_string() && lower(value.get<std::string>()).find(lower(needle)) != std::string::npos;
}

// Null equals null; decimals compare by value, so 10 equals 10.00.
bool sameDecimal(const Json& held, const Json& expected) {
    if (held.is_null() || expected.is_null()) return held.is_null() && expected.is_null();
    // Both sides must be decimal text; a JSON number never matches, even when its value is the
    // same.
    return held.is_string() && expected.is_string() &&
           compareDecimals(held.get<std::string>(), expected.get<std::string>()) == 0;
}

std::string idOf(const char* head, int number) {
    char id[40];
    // The number is padded to twelve digits: "c0000000" and 7 give
    // "c0000000-0000-4000-8000-000000000007". That is 36 characters and the closing zero, which
    // fits the buffer.
    std::snprintf(id, sizeof id, "%s-0000-4000-8000-%012d", head, number);
    return id;
}

}  // namespace

// The slash added to kMethods keeps out longer names that merely begin the same way. Ask this
// before route, which relies on the branch paths having been narrowed down here.
bool FakeHumanPricing::serves(const std::string& path) {
    const bool branchLots = path.starts_with(kBranches) &&
                            (path.ends_with("/lot-prices") || path.ends_with("/lot-discounts"));
    return branchLots || path.starts_with(kLotPrices) || path.starts_with(kLotDiscounts) || path == kMethods ||
           path.starts_with(std::string(kMethods) + "/");
}

FakeAnswer FakeHumanPricing::route(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    if (path.starts_with(kBranches)) {
        // Any branch path without this ending is treated as the price list, which holds because
        // serves lets only the two endings through.
        const bool discounts = path.ends_with("/lot-discounts");
        const std::string section = discounts ? "lot_discounts" : "change_lot_prices";
        const std::string rest = path.substr(std::string(kBranches).size());
        const std::string branchId = rest.substr(0, rest.find('/'));
        // Each list needs its own section, so a caller who may only set discounts cannot read the
        // price list. The branch is taken from the path and tested as well.
        if (!FakeHumanService::opens(caller, section) || !accounts_.worksIn(caller, branchId)) {
            return FakeAnswer::problem(403, "FORBIDDEN", "Not this branch's lots");
        }
        if (request.method != "GET") return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Lots are read here");
        return lotList(request, caller, branchId, discounts);
    }
    // Prices change by POST and discounts by PUT; another method on these paths falls through to
    // the 404 at the end. The path names only the lot, so the branch test is left to changeLot.
    if (path.starts_with(kLotPrices) && request.method == "POST") {
        if (!FakeHumanService::opens(caller, "change_lot_prices")) return FakeAnswer::problem(403, "FORBIDDEN", "No section");
        return changeLot(request, caller, path.substr(std::string(kLotPrices).size()), true);
    }
    if (path.starts_with(kLotDiscounts) && request.method == "PUT") {
        if (!FakeHumanService::opens(caller, "lot_discounts")) return FakeAnswer::problem(403, "FORBIDDEN", "No section");
        return changeLot(request, caller, path.substr(std::string(kLotDiscounts).size()), false);
    }
    if (path == kMethods || path.starts_with(std::string(kMethods) + "/")) {
        if (!FakeHumanService::opens(caller, "payment_methods")) return FakeAnswer::problem(403, "FORBIDDEN", "No section");
        return methodRoute(request);
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "No such pricing route");
}

std::string FakeHumanPricing::addLot(Lot lot) {
    // The counter rises even when the lot brings its own identifier, and addMethod shares it. A
    // first lot takes number 1 and a method added next takes 2.
    const std::string counted = idOf("c0000000", ++added_);
    // An identifier given by the test must be new, because lotOrder_ gets an entry for each call.
    const std::string id = lot.stockId.value_or(counted);
    Json row{{"branch_batch_stock_id", id},
             {"product_name", lot.productName},
             {"batch_number", orNull(lot.batch)},
             {"expiry_date", orNull(lot.expiry)},
             {"available_base_quantity", lot.available},
             {"box_selling_price", orNull(lot.price)},
             {"percent", orNull(lot.percent)},
             {"history", Json::array()},
             {"discount_history", Json::array()}};
    if (lot.baseUnit) row["base_unit_name"] = *lot.baseUnit;
    lots_[id] = {std::move(row), std::move(lot.codes)};
    // The branch is kept in the row for the filters and access tests; lotList removes it before a
    // lot is shown.
    lots_[id].row["branch_id"] = lot.branchId;
    lotOrder_.push_back(id);
    return id;
}

// Value, history and counter change together here, for requests and for changes made elsewhere
// alike, so the history always ends at the value held.
void FakeHumanPricing::record(Json& row, const char* kind, const Json& before, const Json& after,
                              const std::string& user, const Json& reason) {
    const bool price = std::string(kind) == "price";
    // The entry copies before ahead of the assignment further down. The Elsewhere methods pass a
    // reference into this very row, so building the entry later would record the new value as the
    // old one.
    Json entry{{price ? "old_price" : "old_percent", before},
               {price ? "new_price" : "new_percent", after},
               {"user_name", user},
               {"changed_at", wallClockText()}};
    if (price) entry["reason"] = reason;
    Json& history = row[price ? "history" : "discount_history"];
    // Newest first: each entry goes in at the front.
    history.insert(history.begin(), entry);
    row[price ? "box_selling_price" : "percent"] = after;
    ++(price ? priceChanges_ : discountChanges_);
}

// Takes no expected price and does not call followPrices_. A client that still expects the old
// price then gets PRICE_CHANGED. The lot must exist, as at() throws otherwise.
void FakeHumanPricing::changePriceElsewhere(const std::string& stockId, std::optional<std::string> price) {
    Json& row = lots_.at(stockId).row;
    record(row, "price", row["box_selling_price"], orNull(price), "Another user", nullptr);
}

void FakeHumanPricing::changePercentElsewhere(const std::string& stockId, std::optional<std::string> percent) {
    Json& row = lots_.at(stockId).row;
    record(row, "percent", row["percent"], orNull(percent), "Another user", nullptr);
}

// All filters given must hold at once, and lots come out in the order they were added. The stock
// and discounted filters count only for the discount list.
FakeAnswer FakeHumanPricing::lotList(const RecordedRequest& request, const Account&, const std::string& branchId,
                                     bool discounts) const {
    const std::optional<std::string> query = queryValue(request, "q");
    const std::optional<std::string> code = queryValue(request, "code");
    const std::optional<std::string> batch = queryValue(request, "batch");
    const std::optional<std::string> stock = discounts ? queryValue(request, "stock") : std::nullopt;
    // A missing parameter is an empty optional, which does not equal "1", so it leaves the filter
    // off.
    const bool discountedOnly = discounts && queryValue(request, "discounted") == "1";
    Json items = Json::array();
    for (const std::string& id : lotOrder_) {
        const Held& held = lots_.at(id);
        const Json& row = held.row;
        if (lowerAscii(row.at("branch_id").get<std::string>()) != lowerAscii(branchId)) continue;
        // The free text may sit in the product name or in the batch number, whereas the code and
        // batch filters need an exact match.
        if (query && !contains(row.at("product_name"), *query) && !contains(row.at("batch_number"), *query)) continue;
        if (code && std::find(held.codes.begin(), held.codes.end(), *code) == held.codes.end()) continue;
        if (batch && row.at("batch_number") != *batch) continue;
        if (stock && lowerAscii(id) != lowerAscii(*stock)) continue;
        if (discountedOnly && row.at("percent").is_null()) continue;
        // Works on a copy, since the members removed below are still needed in the stored row.
        Json shown = row;
        shown.erase("branch_id");
        // Each list carries the history of its own value.
        if (discounts) shown["history"] = row.at("discount_history");
        // Removed from both lists. On the discount list its content has already been put under
        // history, so the reader finds the history under one name.
        shown.erase("discount_history");
        items.push_back(std::move(shown));
    }
    return jsonReply(200, {{"items", items}});
}

// One path for both kinds of change; price selects the member names, the error codes and the
// callback. The body is tested first, then a repeat, the lot, the branch and the expected value,
// and only then is anything stored.
FakeAnswer FakeHumanPricing::changeLot(const RecordedRequest& request, const Account& caller,
                                       const std::string& stockId, bool price) {
    // The lot's member, which the body names the same, and the key of the value it replaces.
    const char* member = price ? "box_selling_price" : "percent";
    const char* expected = price ? "expected_price" : "expected_percent";
    const std::optional<Json> body = bodyOf(request);
    if (!body) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Object body required");
    std::optional<FakeAnswer> unknown = price ? unknownField(*body, {"request_id", member, expected, "reason"})
                                              : unknownField(*body, {"request_id", member, expected});
    if (unknown) return *unknown;
    const auto requestId = body->find("request_id");
    const auto value = body->find(member);
    // The expected member must be present, though it may be null for a lot that has no value yet.
    // A null percent removes the discount, while a price must be text.
    if (requestId == body->end() || !requestId->is_string() || value == body->end() ||
        !(value->is_string() || (!price && value->is_null())) || !body->contains(expected)) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", std::string("request_id, ") + member + " and " + expected);
    }
    // Must come before the expected value is compared: after a successful change the lot holds the
    // new value, and an honest repeat would be refused as changed meanwhile.
    if (std::optional<FakeAnswer> again = requests_.repeated(*requestId, *body)) return *again;
    const auto found = lots_.find(stockId);
    if (found == lots_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such lot");
    Json& row = found->second.row;
    if (!accounts_.worksIn(caller, row.at("branch_id").get<std::string>())) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Not this branch's lot");
    }
    // With "10.00" held, an expected "10" passes and "10.50" is refused.
    if (!sameDecimal(row.at(member), body->at(expected))) {
        return FakeAnswer::problem(409, price ? "PRICE_CHANGED" : "DISCOUNT_CHANGED", "Changed meanwhile");
    }
    const auto reason = body->find("reason");
    // A copy, not a reference, because record overwrites the member and followPrices_ still needs
    // the old value.
    const Json before = row.at(member);
    record(row, price ? "price" : "percent", before, *value, caller.displayName,
           reason == body->end() ? Json(nullptr) : *reason);
    // The callbacks are optional and run once the row holds the new value. Only the one for prices
    // is also told the old value.
    if (price && followPrices_) followPrices_(stockId, before, *value);
    if (!price && followDiscounts_) followDiscounts_(stockId, *value);
    FakeAnswer answer = jsonReply(200, {{"branch_batch_stock_id", stockId}, {member, *value}});
    // Only a completed change is remembered, so a refused request can be corrected and sent again
    // under the same identifier.
    requests_.remember(*requestId, *body, answer);
    return answer;
}

std::string FakeHumanPricing::addMethod(Json members) {
    methods_.push_back(paymentMethodRow(idOf("e0000000", ++added_), members));
    return methods_.back().at("id").get<std::string>();
}

void FakeHumanPricing::addBank(std::string id, std::string name) {
    banks_.push_back({{"id", std::move(id)}, {"name", std::move(name)}});
}

// Gives null for an unknown identifier. The pointer leads into methods_, so it holds only until a
// method is added or removed.
const Json* FakeHumanPricing::method(const std::string& id) const {
    const auto found = std::find_if(methods_.begin(), methods_.end(), [&id](const Json& m) { return m.at("id") == id; });
    return found == methods_.end() ? nullptr : &*found;
}

// Reuses the const search. Casting const away is allowed because this method is not const itself,
// so the list it reaches is open to change.
Json* FakeHumanPricing::storedMethod(const std::string& id) { return const_cast<Json*>(method(id)); }

// The identifier must name a stored method, as the pointer is used untested. The members are
// written without the rules of changeMethod, and methodChanges_ does not count them. The raised
// version makes a client's older expected_row_version fail.
void FakeHumanPricing::changeMethodElsewhere(const std::string& id, Json members) {
    Json& method = *storedMethod(id);
    for (const auto& [key, value] : members.items()) method[key] = value;
    method["row_version"] = method.at("row_version").get<std::int64_t>() + 1;
}

FakeAnswer FakeHumanPricing::methodRoute(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path == kBanks && request.method == "GET") return jsonReply(200, {{"items", banks_}});
    if (path == kMethods && request.method == "GET") return jsonReply(200, {{"items", methods_}});
    if (path == kMethods && request.method == "POST") {
        const std::optional<Json> body = bodyOf(request);
        if (!body) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Object body required");
        return addMethodFrom(*body);
    }
    const std::string id = path.substr(std::string(kMethods).size() + 1);
    if (request.method == "PATCH") return changeMethod(request, id);
    if (request.method == "DELETE") return removeMethod(id);
    return FakeAnswer::problem(404, "NOT_FOUND", "No such payment-method route");
}

FakeAnswer FakeHumanPricing::addMethodFrom(const Json& body) {
    // Comes first because the lines below read request_id, name and kind with at(), which throws
    // when a member is missing.
    if (std::optional<FakeAnswer> refused = paymentAdditionRefusal(body)) return *refused;
    const std::string requestId = body.at("request_id");
    // Has to precede the name test, or a repeated addition would find the name taken by the method
    // it created itself.
    if (std::optional<FakeAnswer> again = requests_.repeated(requestId, body)) return *again;
    if (paymentNameTaken(methods_, body.at("name").get<std::string>(), {})) return FakeAnswer::problem(422, "NAME_TAKEN", "Name taken");
    Json method{{"name", body.at("name")}, {"kind", body.at("kind")}};
    // The arrival is worked out on a local object, so a refusal here leaves the list as it was.
    if (std::optional<FakeAnswer> refused = putPaymentArrival(method, body, banks_)) return *refused;
    const std::string id = addMethod(method);
    ++methodChanges_;
    // Reads the row back from the list so that the answer holds its identifier and whatever else
    // addMethod filled in. The local variable hides the member function, hence this.
    FakeAnswer answer = jsonReply(201, *this->method(id));
    requests_.remember(requestId, body, answer);
    return answer;
}

FakeAnswer FakeHumanPricing::changeMethod(const RecordedRequest& request, const std::string& id) {
    const std::optional<Json> body = bodyOf(request);
    if (!body) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Object body required");
    if (std::optional<FakeAnswer> unknown = unknownField(
            *body, {"name", "kind", "arrives_in", "arrives_in_money_account_id", "status", "expected_row_version"})) {
        return *unknown;
    }
    Json* stored = storedMethod(id);
    if (stored == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such payment method");
    const auto version = body->find("expected_row_version");
    if (version == body->end() || !version->is_number_integer()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "expected_row_version required");
    }
    // Both sides are JSON numbers here, unlike the decimal text compared for lots.
    if (*version != stored->at("row_version")) return FakeAnswer::problem(409, "ROW_VERSION_MISMATCH", "Changed meanwhile");
    // A method with a system_key is built in; its name, kind and arrives_in are fixed, and sending
    // one of them is refused even if the value is the same.
    const bool builtIn = !stored->at("system_key").is_null();
    if (builtIn && (body->contains("name") || body->contains("kind") || body->contains("arrives_in"))) {
        return FakeAnswer::problem(422, "BUILT_IN_METHOD", "Built-in methods are only stopped or resumed");
    }
    // All edits go to a copy that replaces the stored row at the very end. A refusal at any step
    // in between, say a good name followed by an unknown status, therefore changes nothing.
    Json changed = *stored;
    if (const auto name = body->find("name"); name != body->end()) {
        if (!name->is_string()) return FakeAnswer::problem(400, "VALIDATION_FAILED", "name is text");
        if (paymentNameTaken(methods_, *name, id)) return FakeAnswer::problem(422, "NAME_TAKEN", "Name taken");
        changed["name"] = *name;
    }
    if (const auto kind = body->find("kind"); kind != body->end()) {
        if (!knownPaymentKind(*kind)) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Unknown kind");
        changed["kind"] = *kind;
    }
    if (const auto status = body->find("status"); status != body->end()) {
        if (*status != "ACTIVE" && *status != "STOPPED") return FakeAnswer::problem(400, "VALIDATION_FAILED", "Unknown status");
        changed["status"] = *status;
    }
    // Follows the steps above so that the copy already carries the new kind when it is passed on.
    if (std::optional<FakeAnswer> refused = putPaymentArrival(changed, *body, banks_)) return *refused;
    // Any accepted request raises the version by one, even one that sends nothing but
    // expected_row_version.
    changed["row_version"] = stored->at("row_version").get<std::int64_t>() + 1;
    *stored = changed;
    ++methodChanges_;
    return jsonReply(200, changed);
}

FakeAnswer FakeHumanPricing::removeMethod(const std::string& id) {
    // The lookup result is passed on as it is, null included, so the refusal covers an unknown
    // identifier as well as a method that may not go.
    if (std::optional<FakeAnswer> refused = paymentRemovalRefusal(method(id))) return *refused;
    methods_.erase(std::remove_if(methods_.begin(), methods_.end(), [&id](const Json& m) { return m.at("id") == id; }),
                   methods_.end());
    ++methodChanges_;
    return FakeAnswer::empty(204);
}

}  // namespace tovera::test
