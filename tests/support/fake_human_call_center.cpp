/*
 * Serves the call-centre, active delivery-fee and branch interaction and alternatives routes for
 * tests, out of state held in memory. serves() tells which paths belong here, and route() checks
 * the account and its branch before handing the request to the method that answers it. Nothing
 * runs in the background: a stock view or an order keeps the instant it was asked for, and each
 * read compares that with the clock to find its present state. Stock rows set up by a test feed
 * the stock views and decide which order lines are accepted. The product and rule lists that
 * knowMedicine() builds are what interactionCheck() later runs its check on.
 */
#include "support/fake_human_call_center.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"

#include <algorithm>

#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "protocol/medical/medical_knowledge.h"
#include "support/fake_human_people.h"

namespace tovera::test {

namespace {

constexpr char kCallCenter[] = "/api/v1/pos/call-center";
constexpr char kCatalogBranches[] = "/api/v1/catalog/branches/";
constexpr char kActiveFees[] = "/api/v1/pos/delivery-fees/active";

FakeAnswer jsonAnswer(const Json& body) { return FakeAnswer::json(200, WireJson::javascript(body)); }

// The path's segments after `prefix`.
std::vector<std::string> segments(const std::string& path, const std::string& prefix) {
    // The path must begin with the prefix, which is not checked here. The prefix may end with or
    // without a slash, since one leading slash is skipped before each segment:
    // "/api/v1/pos/call-center/branches/b1/status" after kCallCenter gives "branches", "b1",
    // "status". A trailing slash adds an empty last segment, so such a path has one part more and
    // misses the size checks in route().
    std::vector<std::string> parts;
    std::size_t from = prefix.size();
    while (from < path.size()) {
        if (path[from] == '/') ++from;
        const std::size_t to = path.find('/', from);
        parts.push_back(path.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) break;
        from = to;
    }
    return parts;
}

}  // namespace

// The intent must hold request_id and order_id as strings, and a customer_id; a missing one
// throws. A state other than PENDING gets a result, and one that is neither PENDING nor REJECTED
// also gets the completed order, so a misspelt state reads as an approval. The order's totals are
// fixed at 25.0000 whatever lines the intent has; view() puts the header given to decide() in its
// place.
Json callCenterViewOf(const std::string& branchId, const Json& intent, const std::string& state) {
    const std::string requestId = intent.at("request_id").get<std::string>();
    const std::string orderId = intent.at("order_id").get<std::string>();
    Json view = {{"id", requestId},
                 {"branch_id", branchId},
                 {"main_terminal_id", FakeHumanCallCenter::kMain},
                 {"order_id", orderId},
                 {"customer_id", intent.at("customer_id")},
                 {"request_hash", WireJson::canonicalHash(intent)},
                 {"state", state},
                 {"request", intent},
                 {"result", nullptr},
                 {"order", nullptr}};
    if (state != "PENDING") {
        view["result"] = {{"request_id", requestId},
                          {"order_id", orderId},
                          {"state", state},
                          {"bundle_id", "b0000000-0000-4000-8000-0000000000c1"}};
        if (state == "REJECTED") {
            view["result"]["code"] = "INSUFFICIENT_STOCK";
            view["result"]["commit_state"] = "BEFORE_COMMIT";
        } else {
            view["order"] = {{"id", orderId},         {"status", "COMPLETED"},   {"business_date", "2025-03-05"},
                             {"subtotal", "25.0000"}, {"discount_total", "0"}, {"tax_total", "0"},
                             {"grand_total", "25.0000"}};
        }
    }
    return view;
}

// Looks at the path alone, so a request with a wrong method still lands in route(). Under the
// catalogue prefix just the two endings named here are taken, and route() relies on that to tell
// them apart.
bool FakeHumanCallCenter::serves(const std::string& path) {
    return path.starts_with(kCallCenter) || path == kActiveFees ||
           (path.starts_with(kCatalogBranches) && (path.ends_with("/interaction-check") || path.ends_with("/alternatives")));
}

// A stock id the branch does not have changes nothing. Completed stock views read these rows
// afresh, so the new price also shows in a view that was asked for earlier.
void FakeHumanCallCenter::setStockPrice(const std::string& branchId, const std::string& stockId,
                                        const std::string& boxPrice) {
    for (Json& row : stock_[branchId]) {
        if (row.at("branch_batch_stock_id") == stockId) row["box_selling_price"] = boxPrice;
    }
}

void FakeHumanCallCenter::setStockOnHand(const std::string& branchId, const std::string& stockId,
                                         const std::string& physical) {
    for (Json& row : stock_[branchId]) {
        if (row.at("branch_batch_stock_id") != stockId) continue;
        // Available is worked out again as physical less held and quarantined, so the row's four
        // quantities keep agreeing. With 5 held and 3 quarantined, 40 on hand leaves 32 available.
        // addStock() starts both at 0, and then available equals physical. The sum is done in
        // whole units, not in floating point.
        const BigInteger set = Quantity(row.at("hold_base_quantity").get<std::string>()).units() +
                               Quantity(row.at("quarantine_base_quantity").get<std::string>()).units();
        row["physical_base_quantity"] = physical;
        row["available_base_quantity"] = Quantity::fromUnits(Quantity(physical).units() - set).toWire();
    }
}

void FakeHumanCallCenter::addStock(const std::string& branchId, const std::string& stockId, const std::string& batchId,
                                   std::string available, bool initialized, std::optional<std::string> boxPrice) {
    // The one amount given serves as both physical and available, which holds because nothing is
    // held or quarantined yet. Rows are appended without looking for the same stock id, so adding
    // an id twice gives the branch two rows, and the setters above then change both. Without a
    // price the field is null, not left out.
    stock_[branchId].push_back({{"branch_batch_stock_id", stockId},
                                {"manufacturing_batch_id", batchId},
                                {"physical_base_quantity", available},
                                {"hold_base_quantity", "0"},
                                {"quarantine_base_quantity", "0"},
                                {"available_base_quantity", available},
                                {"box_selling_price", boxPrice ? Json(*boxPrice) : Json()},
                                {"inventory_initialized", initialized},
                                {"initialization_allows_sale", true}});
}

// The ids come in the order of the map's keys, not in the order the views were asked for.
std::vector<std::string> FakeHumanCallCenter::stockViewIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, refresh] : refreshes_) ids.push_back(id);
    return ids;
}

// The order must have been placed already, as at() throws for an unknown request id. Any state
// other than PENDING also stops moveOn() from approving the order later. The header is replaced
// even when none is passed, so a second decision without one drops the first header and view()
// falls back to the built-in order of the state.
void FakeHumanCallCenter::decide(const std::string& requestId, const std::string& state, std::optional<Json> order) {
    Order& placed = placed_.at(requestId);
    placed.state = state;
    placed.order = std::move(order);
}

// One receiver is kept at a time; a later call replaces it. Orders placed before this call are not
// handed over.
void FakeHumanCallCenter::forwardOrders(std::string mainTerminalId, std::function<void(Json view)> forward) {
    forwardedMain_ = std::move(mainTerminalId);
    forward_ = std::move(forward);
}

// Ids are put in lower case here, and interactionCheck() compares them exactly with the ids it is
// asked about. A warning built here therefore matches only a request that names both products in
// lower case.
Json bleedingWarning(const std::string& first, const char* firstName, const std::string& second, const char* secondName) {
    const auto name = [](const char* en) { return Json{{"nameEn", en}, {"nameAr", nullptr}}; };
    return Json::array({{{"severity", "AVOID"},
                         {"kind", "HARMFUL"},
                         {"mechanism", nullptr},
                         {"effectEn", "Bleeding"},
                         {"products", {lowerAscii(first), lowerAscii(second)}},
                         {"productNames", {name(firstName), name(secondName)}},
                         {"ingredients", Json::array()},
                         {"details", Json::array()}}});
}

// The product id is looked up as given, so it must be spelt as it was in setAlternatives(). A
// request without a productId looks up the empty string.
FakeAnswer FakeHumanCallCenter::alternatives(const std::string& productId) const {
    const auto found = alternatives_.find(productId);
    if (found == alternatives_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such product");
    return jsonAnswer(found->second);
}

FakeAnswer FakeHumanCallCenter::route(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    // This check comes before all routes, so an account that does not open the call centre gets
    // 403 even for a path that would be 404.
    if (!FakeHumanService::opens(caller, "call_center")) return FakeAnswer::problem(403, "FORBIDDEN", "No call centre");
    if (path == kActiveFees && request.method == "GET") {
        Json active = Json::array();
        for (const Json& fee : accounts_.deliveryFees()) {
            if (fee.at("status") == "ACTIVE") active.push_back(fee);
        }
        return jsonAnswer(active);
    }
    if (path.starts_with(kCatalogBranches)) {
        // The prefix ends in a slash, so the first segment is the branch id. It exists for the
        // paths serves() admits, as they go on beyond the prefix.
        const std::string branchId = segments(path, kCatalogBranches).front();
        if (!accounts_.worksIn(caller, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Another branch");
        if (path.ends_with("/alternatives")) return alternatives(queryValue(request, "productId").value_or(""));
        // What is left of the catalogue paths is the interaction check, since serves() admits no
        // third kind.
        return interactionCheck(request.body);
    }
    const std::vector<std::string> parts = segments(path, kCallCenter);
    if (parts.size() == 1 && parts[0] == "insurance-companies" && request.method == "GET") {
        return jsonAnswer({{"companies", Json(companies_)}});
    }
    // These two reads name only an id, and they come before the readiness check below. A stock
    // view or an order begun earlier can thus still be followed after its branch becomes
    // unavailable.
    if (parts.size() == 2 && parts[0] == "inventory-refreshes" && request.method == "GET") return refresh(parts[1]);
    if (parts.size() == 2 && parts[0] == "orders" && request.method == "GET") return view(parts[1]);
    if (parts.size() != 3 || parts[0] != "branches") return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    const std::string& branchId = parts[1];
    if (!accounts_.worksIn(caller, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Another branch");
    // Status is answered before the readiness check because it is the route that reports why a
    // branch is not ready; after it, such a branch would get 409 instead of its reason.
    if (parts[2] == "status" && request.method == "GET") return status(branchId);
    if (unavailable_.count(branchId) || !hasMain(branchId)) {
        return FakeAnswer::problem(409, "MAIN_NOT_READY", "The Main is not ready");
    }
    if (parts[2] == "inventory-refreshes" && request.method == "POST") {
        // With exceptions turned off, a body that is not JSON parses to a discarded value, which
        // is not an object, and so ends in the same 400 as a missing request_id.
        const Json body = Json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("request_id") || !body.at("request_id").is_string()) {
            return FakeAnswer::problem(400, "VALIDATION_FAILED", "request_id required");
        }
        const std::string id = body.at("request_id").get<std::string>();
        // try_emplace keeps the first entry, so asking again under the same id neither moves the
        // view to another branch nor restarts its wait. With a delay of 5 seconds, a view asked
        // for at 0 and again at 3 is complete at 5, not at 8.
        refreshes_.try_emplace(id, Refresh{branchId, clock_->now()});
        return refresh(id);
    }
    if (parts[2] == "orders" && request.method == "POST") return place(branchId, request.body);
    return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
}

FakeAnswer FakeHumanCallCenter::status(const std::string& branchId) const {
    // A missing Main goes before any reason from setUnavailable(): such a branch reports NO_MAIN
    // even when a reason is set.
    if (!hasMain(branchId)) {
        return jsonAnswer({{"branch_id", branchId},
                           {"main_terminal_id", nullptr},
                           {"connected", false},
                           {"available_for_orders", false},
                           {"operational_state", "NO_MAIN"},
                           {"unavailable_reason", "MAIN_NEVER_SIGNED_IN"}});
    }
    const auto reason = unavailable_.find(branchId);
    const bool ready = reason == unavailable_.end();
    return jsonAnswer({{"branch_id", branchId},
                       {"main_terminal_id", kMain},
                       {"connected", ready},
                       {"available_for_orders", ready},
                       {"operational_state", ready ? "READY" : "NOT_READY"},
                       {"unavailable_reason", ready ? Json() : Json(reason->second)}});
}

// The view is built anew at each read and nothing is written back. With the default delay of zero
// the answer to the POST is already COMPLETED.
FakeAnswer FakeHumanCallCenter::refresh(const std::string& id) const {
    const auto found = refreshes_.find(id);
    if (found == refreshes_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such stock view");
    const Refresh& asked = found->second;
    Json view = {{"id", id},
                 {"branch_id", asked.branchId},
                 {"main_terminal_id", kMain},
                 {"sync_mode", "NORMAL"},
                 {"state", "PENDING"},
                 {"inventory", nullptr},
                 {"last_committed_local_sequence", nullptr},
                 {"last_applied_branch_revision", nullptr},
                 {"completed_at", nullptr}};
    // The rows are those held at the time of this read, while completed_at is the instant the view
    // fell due. Asked for at 12:00:00 with a delay of 5 seconds and first read at 12:00:20, it
    // reports 12:00:05 with the stock of 12:00:20. The delay is not kept per view, so changing it
    // also moves views already asked for.
    if (clock_->now() >= asked.askedAt + stockDelay_) {
        const auto stock = stock_.find(asked.branchId);
        view["state"] = "COMPLETED";
        // A branch without stock rows gets an empty list, so null keeps meaning that the view is
        // still pending.
        view["inventory"] = stock == stock_.end() ? Json::array() : Json(stock->second);
        view["last_committed_local_sequence"] = "7";
        view["last_applied_branch_revision"] = "3";
        view["completed_at"] = utcIsoText(asked.askedAt + stockDelay_);
    }
    return jsonAnswer(view);
}

// Called when an order is read, as no timer approves it. Time can only approve; a rejection has to
// come from decide(). The new state is stored, so an order once approved stays so even if the
// delay is later lengthened or removed.
void FakeHumanCallCenter::moveOn(Order& order) const {
    if (order.state == "PENDING" && decisionDelay_ && clock_->now() >= order.placedAt + *decisionDelay_) {
        order.state = "APPROVED";
    }
}

FakeAnswer FakeHumanCallCenter::view(const std::string& requestId) {
    const auto found = placed_.find(requestId);
    if (found == placed_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such request");
    Order& order = found->second;
    moveOn(order);
    Json answer = callCenterViewOf(order.branchId, order.intent, order.state);
    // A header given to decide() takes the place of the fixed one, whatever state it was given
    // with.
    if (order.order) answer["order"] = *order.order;
    return jsonAnswer(answer);
}

// Checks run in a fixed order: the shape of the body, then a repeat of a known request, then the
// stock. A refused order is not kept, so its request id is free to be used again with a corrected
// body.
FakeAnswer FakeHumanCallCenter::place(const std::string& branchId, const std::string& body) {
    const Json intent = Json::parse(body, nullptr, false);
    if (!intent.is_object() || !intent.contains("request_id") || !intent.at("request_id").is_string() ||
        !intent.contains("order_id") || !intent.contains("customer_id") || !intent.contains("lines")) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Call Center intent required");
    }
    const std::string requestId = intent.at("request_id").get<std::string>();
    // A repeat is settled before the stock is looked at, and so it gets its order even if the
    // branch's stock has changed since. The same id with another branch or another intent is a
    // conflict. Intents are compared in canonical form, not as the bytes received.
    if (const auto found = placed_.find(requestId); found != placed_.end()) {
        if (found->second.branchId != branchId || WireJson::canonical(found->second.intent) != WireJson::canonical(intent)) {
            return FakeAnswer::problem(409, "REQUEST_CONFLICT", "Another request under this id");
        }
        return view(requestId);
    }
    const auto stocked = stock_.find(branchId);
    for (const Json& line : intent.at("lines")) {
        // Only the presence of the stock id counts, not its quantity or price, so an order for
        // more than is available is still accepted. A line without the id compares as null and
        // matches no row that has a string id. An intent with no lines passes.
        const bool known = stocked != stock_.end() &&
                           std::any_of(stocked->second.begin(), stocked->second.end(), [&line](const Json& row) {
                               return row.at("branch_batch_stock_id") == line.value("branch_batch_stock_id", Json());
                           });
        if (!known) return FakeAnswer::problem(422, "UNKNOWN_STOCK", "A line names stock the branch does not hold");
    }
    // The order is stored before it is forwarded, so the receiver may call decide() on it at once;
    // the view returned at the end then shows that decision.
    placed_.emplace(requestId, Order{branchId, intent, clock_->now()});
    orders_.emplace(requestId, intent);
    // Repeats have returned above, so an order is forwarded once. The forwarded view is PENDING
    // even with a decision delay of zero, when the caller's own answer already reads APPROVED. It
    // names the Main set in forwardOrders() in place of kMain.
    if (forward_) {
        Json pending = callCenterViewOf(branchId, intent, "PENDING");
        pending["main_terminal_id"] = forwardedMain_;
        // The customer id may be null or missing its string form; it is then looked up as an empty
        // string, and the customer field is added only when a row is found.
        const std::string customerId = intent.value("customer_id", Json()).is_string() ? intent.at("customer_id").get<std::string>() : "";
        if (const Json* customer = accounts_.people().customer(customerId)) pending["customer"] = *customer;
        forward_(std::move(pending));
    }
    return view(requestId);
}

// Adds to what is already known and clears nothing. If a product is loaded twice,
// interactionCheck() uses the first one, but the rules of both loads apply.
void FakeHumanCallCenter::knowMedicine(const std::vector<MedicalPartBody>& parts,
                                       const std::map<std::string, std::string>& names) {
    const auto rowsOf = [&parts](const char* name) {
        // A part that was not given counts as one without rows, so a test may pass just the parts
        // it needs. If two parts share a name, the first is used.
        const auto part = std::find_if(parts.begin(), parts.end(), [name](const MedicalPartBody& each) { return each.part == name; });
        return part == parts.end() ? std::vector<Json>() : part->rows;
    };
    // Ingredients, effects and usage types are indexed first, whatever order the parts came in,
    // because the product rows refer to them by id or code.
    std::map<std::string, MedicalIngredient> ingredients;
    for (const Json& row : rowsOf("INGREDIENTS")) {
        MedicalIngredient ingredient = MedicalIngredient::fromJson(row);
        ingredients.emplace(ingredient.ingredientId(), std::move(ingredient));
    }
    std::map<std::string, MedicalEffect> effects;
    for (const Json& row : rowsOf("EFFECTS")) {
        MedicalEffect effect = MedicalEffect::fromJson(row);
        effects.emplace(effect.effectId(), std::move(effect));
    }
    std::map<std::string, bool> systemic;
    for (const Json& row : rowsOf("USAGE_TYPES")) {
        const MedicalUsageType type = MedicalUsageType::fromJson(row);
        systemic[type.code()] = type.systemic();
    }
    for (const Json& row : rowsOf("PRODUCTS")) {
        const MedicalProduct medical = MedicalProduct::fromJson(row);
        // Names are looked up by the id as the part spells it, while the stored id is in lower
        // case for interactionCheck() to find. A product without a name gets an empty one.
        const auto name = names.find(medical.productId());
        CheckProduct product{lowerAscii(medical.productId()), name == names.end() ? std::string() : name->second,
                             medical.nameAr(), true, {}, {}};
        // A product whose usage code is absent or unknown keeps the value from the initializer
        // above.
        if (medical.usageTypeCode() && systemic.contains(*medical.usageTypeCode())) {
            product.systemic = systemic.at(*medical.usageTypeCode());
        }
        for (const MedicalProductIngredient& entry : medical.ingredients()) {
            // Ids with no row in their own part are dropped without an error, here and for the
            // effects below, so the product is checked on the ones that remain.
            if (const auto found = ingredients.find(entry.ingredientId()); found != ingredients.end()) {
                const MedicalIngredient& ingredient = found->second;
                product.ingredients.push_back(
                    {ingredient.ingredientId(), ingredient.nameEn(), ingredient.nameAr(), ingredient.effectIds()});
            }
        }
        for (const std::string& effectId : medical.effectIds()) {
            if (const auto found = effects.find(effectId); found != effects.end()) {
                product.effects.push_back({effectId, found->second.nameEn(), found->second.nameAr()});
            }
        }
        medicines_.push_back(std::move(product));
    }
    for (const Json& row : rowsOf("INTERACTIONS")) {
        const MedicalInteraction rule = MedicalInteraction::fromJson(row);
        knowledge_.interactions.push_back({rule.subjectIngredientId(), rule.objectIngredientId(), rule.objectEffectId(),
                                           rule.kind(), rule.severity(), rule.mechanism(), rule.effectEn(),
                                           rule.effectAr(), rule.adviceEn(), rule.adviceAr()});
    }
    for (const Json& row : rowsOf("ENZYME_ROLES")) {
        const MedicalEnzymeRole role = MedicalEnzymeRole::fromJson(row);
        knowledge_.enzymeRoles.push_back({role.ingredientId(), role.enzyme(), role.role()});
    }
    for (const Json& row : rowsOf("EFFECT_TAGS")) {
        // The rows of this part come in more than one type, which the cast tells apart: a rule
        // between two tags, or a tag held by an ingredient. A row of any other type is passed
        // over.
        const std::shared_ptr<const MedicalEffectTagRow> tag = MedicalEffectTagRow::fromJson(row);
        if (const auto* rule = dynamic_cast<const MedicalTagRule*>(tag.get())) {
            knowledge_.tagRules.push_back({rule->tagA(), rule->tagB(), rule->kind(), rule->severity(), rule->textEn(),
                                           rule->textAr(), rule->adviceEn(), rule->adviceAr()});
        } else if (const auto* held = dynamic_cast<const MedicalIngredientTag*>(tag.get())) {
            knowledge_.effectTags.push_back({held->ingredientId(), held->tagCode()});
        }
    }
}

FakeAnswer FakeHumanCallCenter::interactionCheck(const std::string& body) {
    // Counted before the body is read, so a malformed request counts as a check too. It is
    // answered as one that names no products.
    ++interactionChecks_;
    const Json asked = Json::parse(body, nullptr, false);
    const Json products = asked.is_object() ? asked.value("productIds", Json::array()) : Json::array();
    Json warnings = Json::array();
    for (const Json& warning : warnings_) {
        const auto holds = [&products](const Json& id) {
            return std::find(products.begin(), products.end(), id) != products.end();
        };
        // A warning set by the test is given only if both its products were asked about. Its ids
        // are compared exactly, unlike those of the known medicines below, where the asked id is
        // put in lower case first.
        if (holds(warning.at("products").at(0)) && holds(warning.at("products").at(1))) warnings.push_back(warning);
    }
    std::vector<CheckProduct> checked;
    for (const Json& id : products) {
        const auto known = std::find_if(medicines_.begin(), medicines_.end(), [&id](const CheckProduct& medicine) {
            return id.is_string() && medicine.productId == lowerAscii(id.get<std::string>());
        });
        // An id that is not a known medicine is left out of the check without notice; the skipped
        // list in the answer stays empty.
        if (known != medicines_.end()) checked.push_back(*known);
    }
    // Warnings worked out from the medical knowledge follow the ones set by the test, and the two
    // are not merged, so a pair covered by both appears twice.
    for (const InteractionWarning& warning : checkInteractions(checked, knowledge_).warnings) warnings.push_back(warning.toJson());
    return jsonAnswer({{"warnings", warnings}, {"skipped", Json::array()}, {"checkedAt", utcIsoText(clock_->now())}});
}

}  // namespace tovera::test
