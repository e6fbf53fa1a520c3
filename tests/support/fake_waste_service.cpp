/*
 * Answers the waste routes of the fake cloud from state held in memory, and passes other requests
 * to the handler installed before it. A request is first matched to a short call name, then
 * checked for its bearer token, a scripted refusal and the waste section, and only then served.
 * Creation makes a DRAFT, confirmation turns it PENDING and records a command and a decision, and
 * appliedOnMain, which the test calls, turns it CONFIRMED and takes the stock. Confirmations and
 * cancellations share one table of decisions keyed by request id, so a repeated request gets its
 * first answer again.
 */
#include "support/fake_waste_service.h"

#include <algorithm>

#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr const char* kBranches = "/api/v1/inventory/branches/";
constexpr const char* kWaste = "/api/v1/inventory/waste";
constexpr const char* kMainTerminal = "40000000-0000-4000-8000-00000000000b";
constexpr const char* kWhen = "2024-05-01T10:00:00Z";

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }
FakeAnswer invalid(const std::string& detail) { return FakeAnswer::problem(400, "VALIDATION_ERROR", detail); }
FakeAnswer conflict(const std::string& detail) { return FakeAnswer::problem(409, "CONFLICT", detail); }

// Parsing runs with exceptions off, so broken text gives a discarded value that is not an object
// and ends as nullopt, just like an array or a bare number.
std::optional<Json> objectBody(const RecordedRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_object()) return body;
    return std::nullopt;
}

// Equal size together with every key present means no extra member can slip in: a surplus one
// fails the size test, a misspelled one the lookup. The callers rely on this before they read
// members with at().
bool exactly(const Json& body, std::initializer_list<const char*> keys) {
    return body.size() == keys.size() &&
           std::all_of(keys.begin(), keys.end(), [&](const char* key) { return body.contains(key); });
}

// A numbered identifier of the fake, as the service makes them.
std::string madeId(char prefix, int number) {
    // Pads the number to twelve digits, so madeId('c', 1) gives
    // cccccccc-0000-4000-8000-000000000001. An int has at most ten digits, so the padding length
    // stays positive. The prefix keeps the kinds apart where their numbers coincide, and
    // lower-case prefixes keep the result equal to its lowerAscii form, which the lookups use.
    std::string digits = std::to_string(number);
    return std::string(8, prefix) + "-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// The search words name the medicine: a lot is found by any part of its product's name, in any letter case.
bool namedBy(const Json& lot, const std::string& words) {
    return lowerAscii(lot.at("product_name").get<std::string>()).find(lowerAscii(words)) != std::string::npos;
}

}  // namespace

FakeWasteService::FakeWasteService(FakeCloud& cloud, FakeHumanService& users)
    : cloud_(cloud), next_(cloud.handler()), users_(users) {
    // The handler captures this, so the object must stay where it is for as long as the handler is
    // installed.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction, whatever is installed by now, so fakes stacked on
// one cloud have to be destroyed in reverse order of their making.
FakeWasteService::~FakeWasteService() { cloud_.handleWith(next_); }

std::string FakeWasteService::addLot(const std::string& branchId, std::string product, std::string code,
                                     std::optional<std::string> batch, std::string available, std::string expiry,
                                     std::optional<std::string> baseUnit) {
    // Lots are never removed here, so the count plus one is a fresh number.
    const std::string id = madeId('c', static_cast<int>(lots_.size()) + 1);
    lots_.push_back({{"inventory_lot_id", id}, {"branch_id", branchId}, {"product_name", std::move(product)},
                     {"code", std::move(code)}, {"batch_number", batch ? Json(*batch) : Json(nullptr)},
                     {"expiry_date", std::move(expiry)}, {"available_base_quantity", std::move(available)}});
    // The member is left out altogether when no unit is given, unlike the batch number, which is
    // then an explicit null.
    if (baseUnit) lots_.back()["base_unit_name"] = *baseUnit;
    return id;
}

// The command exists only once the waste has been confirmed; before that at() throws. The id is
// not folded to lower case here, so pass it as the service made it.
void FakeWasteService::failMainCommand(const std::string& wasteId) { commands_.at(wasteId)["state"] = "FAILED"; }

void FakeWasteService::appliedOnMain(const std::string& wasteId, const std::string& movementId) {
    Json& waste = wastes_.at(lowerAscii(wasteId));
    // A second report, or one for a waste that was cancelled while still a draft, stops here, so
    // the stock is reduced at most once per waste.
    if (waste.at("status") != "PENDING") return;
    waste["status"] = "CONFIRMED";
    waste["stock_movement_id"] = movementId;
    commands_.at(waste.at("id").get<std::string>())["state"] = "ACKNOWLEDGED";
    for (Json& lot : lots_) {
        if (lot.at("inventory_lot_id") != waste.at("inventory_lot_id")) continue;
        // Both amounts are subtracted as integer units and only then written back in wire form, so
        // no rounding comes in: 10 available less a waste of 3 leaves 7.
        const BigInteger left = Quantity(lot.at("available_base_quantity").get<std::string>()).units() -
                                Quantity(waste.at("base_unit_quantity").get<std::string>()).units();
        lot["available_base_quantity"] = Quantity::fromUnits(left).toWire();
    }
}

std::optional<Json> FakeWasteService::lot(const std::string& lotId) const {
    const auto found = std::find_if(lots_.begin(), lots_.end(), [&](const Json& each) { return each.at("inventory_lot_id") == lotId; });
    if (found == lots_.end()) return std::nullopt;
    return *found;
}

void FakeWasteService::setAvailable(const std::string& lotId, std::string available) {
    for (Json& lot : lots_) {
        if (lot.at("inventory_lot_id") == lotId) lot["available_base_quantity"] = std::move(available);
    }
}

std::optional<Json> FakeWasteService::waste(const std::string& id) const {
    const auto found = wastes_.find(lowerAscii(id));
    if (found == wastes_.end()) return std::nullopt;
    return found->second;
}

std::vector<Json> FakeWasteService::wastes() const {
    std::vector<Json> all;
    for (const std::string& id : order_) all.push_back(wastes_.at(id));
    return all;
}

// Requests answered with 401, 403 or a scripted refusal count too, because the counter is raised
// before those checks.
int FakeWasteService::callsOf(const std::string& call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

std::optional<FakeAnswer> FakeWasteService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    std::string call;
    std::string branchId;
    std::string id;
    if (path.starts_with(kBranches)) {
        // For /api/v1/inventory/branches/B1/lots the rest is B1/lots, the branch B1 and the tail
        // /lots. The tail keeps its slash and must match whole, so a longer path under the branch
        // is not taken.
        const std::string rest = path.substr(std::string(kBranches).size());
        const std::size_t slash = rest.find('/');
        branchId = rest.substr(0, slash);
        const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
        if (tail == "/lots" && request.method == "GET") call = "lots";
        if (tail == "/waste" && request.method == "GET") call = "recent";
    } else if (path == kWaste && request.method == "POST") {
        call = "create";
    } else if (path.starts_with(std::string(kWaste) + "/")) {
        const std::string rest = path.substr(std::string(kWaste).size() + 1);
        const std::size_t slash = rest.find('/');
        // Waste ids are stored in lower case, so folding here lets a caller send either case.
        id = lowerAscii(rest.substr(0, slash));
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty() && request.method == "GET") call = "read";
        if ((action == "confirm" || action == "cancel" || action == "retry") && request.method == "POST") call = action;
    }
    // A known path with another method also leaves the call empty and goes on to the earlier
    // handler; without one, nullopt is returned.
    if (call.empty()) return next_ ? next_(request) : std::nullopt;
    ++calls_[call];
    const FakeHumanService::Account* user = bearerUser(users_, request);
    if (user == nullptr) return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    // The refusal is taken after the token check and before the section check, so a request
    // without a valid token does not use it up, while one lacking the waste section does.
    if (std::optional<FakeAnswer> refused = script_.takeRefusal(call)) return *refused;
    if (!FakeHumanService::opens(*user, "waste")) return FakeAnswer::problem(403, "FORBIDDEN", "Waste section required");
    // serve runs first, as an argument, so the state has already changed by the time the script
    // deals with the answer. A test can thus have a request applied whatever becomes of its reply.
    return script_.deliver(call, serve(call, branchId, id, request, *user));
}

FakeAnswer FakeWasteService::serve(const std::string& call, const std::string& branchId, const std::string& id,
                                   const RecordedRequest& request, const FakeHumanService::Account& user) {
    if (call == "lots" || call == "recent") {
        if (!users_.worksIn(user, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
        return call == "lots" ? lots(request, branchId) : recent(branchId);
    }
    // A read needs no body, so it gets an empty object to pass the check below; the other calls
    // must send an object.
    const std::optional<Json> body = call == "read" ? std::optional<Json>(Json::object()) : objectBody(request);
    if (!body) return invalid("A JSON object is required");
    if (call == "create") return create(*body, user);
    const auto found = wastes_.find(id);
    // A waste of a branch the user does not work in gets the same 404 as an unknown one, so the
    // answer does not reveal that it exists.
    if (found == wastes_.end() || !users_.worksIn(user, found->second.at("branch_id"))) {
        return FakeAnswer::problem(404, "NOT_FOUND", "Unknown Waste");
    }
    // A reference into the map, so confirm and cancel change the stored waste itself.
    Json& held = found->second;
    if (call == "read") return answerOf(200, held);
    if (call == "confirm") return confirm(held, *body, user);
    if (call == "cancel") return cancel(held, *body, user);
    return retry(held, *body);
}

FakeAnswer FakeWasteService::lots(const RecordedRequest& request, const std::string& branchId) const {
    // A missing parameter and an empty one both mean no filter, and the filters given must all
    // match.
    const std::string words = queryValue(request, "q").value_or("");
    const std::string code = queryValue(request, "code").value_or("");
    const std::string batch = queryValue(request, "batch").value_or("");
    Json items = Json::array();
    for (const Json& lot : lots_) {
        if (lowerAscii(lot.at("branch_id").get<std::string>()) != lowerAscii(branchId)) continue;
        if (!words.empty() && !namedBy(lot, words)) continue;
        if (!code.empty() && lot.at("code") != code) continue;
        // A lot without a batch holds null, which equals no string, so any batch filter leaves it
        // out.
        if (!batch.empty() && lot.at("batch_number") != batch) continue;
        // The branch and the code serve only to filter; they are erased from a copy, and the
        // stored lot keeps them.
        Json row = lot;
        row.erase("branch_id");
        row.erase("code");
        items.push_back(std::move(row));
        if (items.size() == 50) break;
    }
    return answerOf(200, {{"items", items}});
}

FakeAnswer FakeWasteService::recent(const std::string& branchId) const {
    Json items = Json::array();
    // Walks the creation order backwards, newest first. The limit of 50 counts rows added, so
    // wastes of other branches do not use it up.
    for (auto it = order_.rbegin(); it != order_.rend() && items.size() < 50; ++it) {
        const Json& waste = wastes_.at(*it);
        if (lowerAscii(waste.at("branch_id").get<std::string>()) != lowerAscii(branchId)) continue;
        const auto lot = std::find_if(lots_.begin(), lots_.end(),
                                      [&](const Json& l) { return l.at("inventory_lot_id") == waste.at("inventory_lot_id"); });
        items.push_back({{"id", waste.at("id")},
                         {"product_name", lot == lots_.end() ? Json("?") : lot->at("product_name")},
                         {"base_unit_quantity", waste.at("base_unit_quantity")},
                         {"reason_code", waste.at("reason_code")},
                         {"status", waste.at("status")},
                         {"batch_number", lot == lots_.end() ? Json(nullptr) : lot->at("batch_number")},
                         {"created_at", waste.at("created_at")}});
    }
    return answerOf(200, {{"items", items}});
}

FakeAnswer FakeWasteService::create(const Json& body, const FakeHumanService::Account& user) {
    // With no request id there is nothing to recognise a repeat by: the same body sent twice makes
    // two drafts.
    if (body.contains("request_id")) return invalid("A Waste creation carries no request id");
    for (const char* key : {"pharmacy_id", "branch_id", "inventory_lot_id", "base_unit_quantity", "reason_code"}) {
        if (!body.contains(key) || !body.at(key).is_string()) return invalid(std::string("Missing ") + key);
    }
    if (lowerAscii(body.at("pharmacy_id").get<std::string>()) != lowerAscii(users_.pharmacyId())) return FakeAnswer::problem(403, "FORBIDDEN", "Foreign pharmacy");
    const std::string branchId = body.at("branch_id");
    if (!users_.worksIn(user, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    // The lot must lie in the named branch; one from another branch is answered as unknown.
    const auto lot = std::find_if(lots_.begin(), lots_.end(), [&](const Json& l) {
        return l.at("inventory_lot_id") == lowerAscii(body.at("inventory_lot_id").get<std::string>()) &&
               lowerAscii(l.at("branch_id").get<std::string>()) == lowerAscii(branchId);
    });
    if (lot == lots_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Unknown lot");
    // One counter numbers wastes, commands and cancellation operations, so a first waste ending in
    // 1, confirmed at once, gets a command ending in 2.
    const std::string id = madeId('e', ++made_);
    // Notes that are missing, empty or not a string are all stored as null rather than refused.
    const Json notes = body.contains("notes") && body.at("notes").is_string() && !body.at("notes").get<std::string>().empty()
                           ? body.at("notes")
                           : Json(nullptr);
    // A draft takes nothing from the lot. The quantity is kept as the string sent and is first
    // read as a number in appliedOnMain.
    Json waste{{"id", id},
               {"pharmacy_id", users_.pharmacyId()},
               {"branch_id", branchId},
               {"inventory_lot_id", lot->at("inventory_lot_id")},
               {"created_by_user_id", user.id},
               {"base_unit_quantity", body.at("base_unit_quantity")},
               {"reason_code", body.at("reason_code")},
               {"notes", notes},
               {"status", "DRAFT"},
               {"stock_movement_id", nullptr},
               {"created_at", kWhen},
               {"updated_at", kWhen}};
    wastes_[id] = waste;
    order_.push_back(id);
    return answerOf(201, waste);
}

FakeAnswer FakeWasteService::confirm(Json& waste, const Json& body, const FakeHumanService::Account& user) {
    if (!exactly(body, {"request_id"}) || !body.at("request_id").is_string()) return invalid("Exactly a request id");
    const std::string requestId = lowerAscii(body.at("request_id").get<std::string>());
    // This must come before the status check: after the first confirmation the waste is no longer
    // a draft, and a resend would get 409 instead of its stored 202. An id already used for a
    // cancellation or for another waste is a conflict.
    if (const auto known = decisions_.find(requestId); known != decisions_.end()) {
        if (known->second.first != "confirm" || known->second.second.at("waste_id") != waste.at("id")) {
            return conflict("Another decision holds this request id");
        }
        return answerOf(202, known->second.second);
    }
    if (waste.at("status") != "DRAFT") return conflict("Only a draft is confirmed");
    const std::string wasteId = waste.at("id");
    const std::string commandId = madeId('f', ++made_);
    waste["status"] = "PENDING";
    // Keyed by waste id, since failMainCommand, appliedOnMain, cancel and retry all reach the
    // command through its waste.
    commands_[wasteId] = {{"operation_id", commandId}, {"payload_version", 1},
                          {"payload_hash", std::string(64, 'a')}, {"retry_count", 0}, {"state", "PENDING"}};
    Json decision{{"id", requestId},           {"waste_id", wasteId},
                  {"pharmacy_id", waste.at("pharmacy_id")}, {"branch_id", waste.at("branch_id")},
                  {"requested_by_user_id", user.id},        {"main_terminal_id", kMainTerminal},
                  {"requested_at", kWhen},                  {"command_id", commandId},
                  {"status", "PENDING"}};
    decisions_[requestId] = {"confirm", decision};
    // Called last, so a callback that goes straight on to appliedOnMain finds the waste PENDING
    // and its command in place. The answer still says PENDING, as the decision was built before.
    if (confirmed_) confirmed_(waste, commandId);
    return answerOf(202, decision);
}

FakeAnswer FakeWasteService::cancel(Json& waste, const Json& body, const FakeHumanService::Account& user) {
    if (!exactly(body, {"request_id", "reason"}) || !body.at("request_id").is_string() || !body.at("reason").is_string()) {
        return invalid("Exactly a request id and a reason");
    }
    const std::string requestId = lowerAscii(body.at("request_id").get<std::string>());
    if (const auto known = decisions_.find(requestId); known != decisions_.end()) {
        // The reason is part of the match: the same request id with another reason is a conflict,
        // not a repeat.
        if (known->second.first != "cancel" || known->second.second.at("waste_id") != waste.at("id") ||
            known->second.second.at("reason") != body.at("reason")) {
            return conflict("Another decision holds this request id");
        }
        return answerOf(200, known->second.second);
    }
    if (waste.at("status") != "DRAFT" && waste.at("status") != "PENDING") return conflict("Nothing left to cancel");
    Json decision{{"id", requestId},
                  {"waste_id", waste.at("id")},
                  {"pharmacy_id", waste.at("pharmacy_id")},
                  {"branch_id", waste.at("branch_id")},
                  {"requested_by_user_id", user.id},
                  {"reason", body.at("reason")},
                  {"created_at", kWhen}};
    // A draft has no command yet, so the cancellation is settled at once and carries its resolved
    // time.
    if (waste.at("status") == "DRAFT") {
        waste["status"] = "CANCELLED";
        decision["status"] = "VOIDED";
        decision["resolved_at"] = kWhen;
    } else {
        // Only confirm sets PENDING, and it records the command too, so at() finds one. The waste
        // and the command stay as they are: the cancellation itself is pending, and appliedOnMain
        // can still confirm the waste.
        const Json& command = commands_.at(waste.at("id").get<std::string>());
        decision["status"] = "PENDING";
        decision["original_operation_id"] = command.at("operation_id");
        decision["cancellation_operation_id"] = madeId('d', ++made_);
        decision["terminal_id"] = kMainTerminal;
        decision["original_payload_hash"] = command.at("payload_hash");
        decision["cancellation_payload_hash"] = std::string(64, 'c');
        decision["resolved_at"] = nullptr;
    }
    decisions_[requestId] = {"cancel", decision};
    return answerOf(200, decision);
}

FakeAnswer FakeWasteService::retry(Json& waste, const Json& body) {
    if (!exactly(body, {"operation_id", "payload_version", "payload_hash", "expected_retry_count"})) {
        return invalid("Exactly the command and its expected retry count");
    }
    const auto found = commands_.find(waste.at("id").get<std::string>());
    if (found == commands_.end()) return conflict("No Main command to retry");
    Json& command = found->second;
    if (body.at("operation_id") != command.at("operation_id") || body.at("payload_hash") != command.at("payload_hash") ||
        body.at("payload_version") != command.at("payload_version")) {
        return conflict("Another command");
    }
    // The expected count makes a repeated retry harmless: the first, sent with 0, raises the count
    // to 1, and the same body sent again no longer matches and gets 409.
    if (body.at("expected_retry_count") != command.at("retry_count")) return conflict("Retry count differs");
    if (command.at("state") != "FAILED") return conflict("The command has not failed");
    command["retry_count"] = command.at("retry_count").get<int>() + 1;
    // Back to PENDING, so another retry is refused until failMainCommand marks the command failed
    // again. The waste stayed PENDING throughout, so appliedOnMain can still complete it.
    command["state"] = "PENDING";
    return answerOf(200, {{"id", command.at("operation_id")}, {"state", "PENDING"}, {"retry_count", command.at("retry_count")}});
}

}  // namespace tovera::test
