/*
 * Answers the payout and expense category routes from records kept in memory. A request is first
 * sorted into a call name and a branch or difference id, then passes the access checks and any
 * scripted refusal, and only then reaches the code that reads or changes the records. A draw that
 * names a shift adds to that shift's recorded sum, which the checks answer and remaining() read
 * back. Requests that match no call go to the handler installed earlier.
 */
#include "support/fake_payout_service.h"

#include <algorithm>
#include <cctype>

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_main_payouts.h"

namespace tovera::test {
namespace {

constexpr const char* kBranches = "/api/v1/pos/branches/";
constexpr const char* kChecks = "/api/v1/pos/management-payouts/checks";
constexpr const char* kDifferences = "/api/v1/pos/management-payouts/differences/";
constexpr const char* kCategories = "/api/v1/accounting/expense-categories";

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// 1 to 12 digits, optionally a point and 1 or 2 digits.
bool moneyText(const std::string& text) {
    // The split is at the first point, and without one substr takes the whole text. A second point
    // lands in the fraction and fails there: "1.2." leaves "2.", which is not all digits. "12."
    // fails on its empty fraction and ".5" on its empty whole part.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 12 || !digits(whole)) return false;
    if (point != std::string::npos && (fraction.empty() || fraction.size() > 2 || !digits(fraction))) return false;
    return true;
}

// Checks the 8-4-4-4-12 layout in either letter case; the version and variant digits are not
// looked at.
bool uuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        if (dash != (text[at] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[at]))) return false;
    }
    return true;
}

// Money as the service writes it, with two decimals (every amount here has at most two).
std::string cents(const BigInteger& units) {
    // The wire text carries four decimals, so dropping the last two characters turns "12.5000"
    // into "12.50". This cuts and does not round, which is why amounts are held to two decimals on
    // the way in.
    const std::string text = Money::fromUnits(units).toWire();
    return text.substr(0, text.size() - 2);
}

// Pads the number to 12 digits, so 7 after a 24-character prefix ending in a dash gives a
// 36-character id ending in "000000000007".
std::string serial(const char* prefix, int number) {
    const std::string digits = std::to_string(number);
    return prefix + std::string(12 - digits.size(), '0') + digits;
}

}  // namespace

FakePayoutService::FakePayoutService(FakeCloud& cloud, FakeHumanService& users)
    : cloud_(cloud), next_(cloud.handler()), users_(users) {
    // The handler captures this object, so it must stay in place until the destructor swaps the
    // earlier handler back.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakePayoutService::~FakePayoutService() { cloud_.handleWith(next_); }

void FakePayoutService::addCategory(std::string id, std::string name, std::optional<std::string> arabic) {
    Json category = {{"id", std::move(id)}, {"name", std::move(name)}};
    if (arabic) category["nameAr"] = *arabic;
    categories_.push_back(std::move(category));
}

// Opens the list route to the Main's token for this one branch; while the token is empty that way
// in stays closed. The clock also stamps later draws, which otherwise carry a fixed instant.
void FakePayoutService::servesMain(std::string branchId, std::string token, std::function<UtcDateTime()> now) {
    mainBranch_ = std::move(branchId);
    mainToken_ = std::move(token);
    now_ = std::move(now);
}

// The three figures are kept as given and the difference is not worked out from the other two, so
// a test must pass figures that agree. The id counter is shared with the short shifts, so numbers
// run on across both kinds.
std::string FakePayoutService::addDifference(const std::string& branchId, std::string mainPayouts,
                                             std::string serverPayouts, std::string difference,
                                             std::string businessDate) {
    const std::string id = serial("d1ff0000-0000-4000-8000-", nextId_++);
    differences_.push_back({{"id", id},
                            {"branch_id", branchId},
                            {"branch_name", branchName(branchId)},
                            {"business_date", std::move(businessDate)},
                            {"opened_at", "2024-05-01T06:00:00Z"},
                            {"closed_at", "2024-05-01T14:00:00Z"},
                            {"main_payouts", std::move(mainPayouts)},
                            {"server_payouts", std::move(serverPayouts)},
                            {"difference", std::move(difference)}});
    return id;
}

std::string FakePayoutService::addShortShift(const std::string& branchId, std::string expected, std::string counted,
                                             std::string businessDate) {
    const std::string id = serial("5f1f0000-0000-4000-8000-", nextId_++);
    Shift shift;
    shift.row = {{"shift_id", id},
                 {"branch_id", branchId},
                 {"branch_name", branchName(branchId)},
                 {"business_date", std::move(businessDate)},
                 {"opened_at", "2024-05-01T14:00:00Z"},
                 {"closed_at", "2024-05-01T22:00:00Z"},
                 {"counted_cash", counted},
                 {"expected_cash", expected}};
    // Expected 500.00 and counted 480.00 leave 20.00 short. A shift counted at or above the
    // expected cash gets zero or less here, is left out of the checks answer and refuses draws
    // with NOT_CASH_SHORT.
    shift.shortUnits = Money(expected).units() - Money(counted).units();
    shift.recordedUnits = 0;
    shifts_.push_back(std::move(shift));
    return id;
}

// What the shift is short less what draws have recorded against it; an unknown id gives an empty
// string.
std::string FakePayoutService::remaining(const std::string& shiftId) const {
    for (const Shift& shift : shifts_) {
        if (shift.row.at("shift_id") == shiftId) return cents(shift.shortUnits - shift.recordedUnits);
    }
    return {};
}

std::string FakePayoutService::branchName(const std::string& branchId) const {
    for (const FakeHumanService::Branch& branch : users_.branches()) {
        if (lowerAscii(branch.id) == lowerAscii(branchId)) return branch.name;
    }
    return {};
}

std::optional<FakeAnswer> FakePayoutService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    std::string call;
    std::string target;
    // The target is the text between the prefix and the next slash, so
    // ".../branches/b1/management-payouts" gives "b1". Methods other than GET and POST leave the
    // call empty and fall through to the earlier handler.
    if (path.starts_with(kBranches) && path.ends_with("/management-payouts")) {
        target = path.substr(std::string(kBranches).size());
        target = target.substr(0, target.find('/'));
        if (request.method == "GET") call = "list";
        if (request.method == "POST") call = "draw";
    } else if (path == kChecks && request.method == "GET") {
        call = "checks";
    } else if (path.starts_with(kDifferences) && path.ends_with("/dismiss") && request.method == "POST") {
        call = "dismiss";
        target = path.substr(std::string(kDifferences).size());
        target = target.substr(0, target.find('/'));
    } else if (path == kCategories && request.method == "GET" && !categoriesFrom_) {
        call = "categories";
    }
    if (call.empty()) return next_ ? next_(request) : std::nullopt;
    // The Main's page is answered before the user checks and the script, so scripted refusals of
    // "list" do not touch it. It is handed the payouts in the order drawn. A request with another
    // token goes on to the user checks.
    if (call == "list" && !mainToken_.empty() && lowerAscii(target) == lowerAscii(mainBranch_) &&
        !FakeAnswer::refusedBearer(request, mainToken_)) {
        return mainPayoutPage(request, branchPayouts(target));
    }
    const FakeHumanService::Account* user = bearerUser(users_, request);
    if (user == nullptr) return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    if (call != "categories" && !FakeHumanService::opens(*user, "payouts")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Management payouts section required");
    }
    if ((call == "list" || call == "draw") && !users_.worksIn(*user, target)) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    }
    // A scripted refusal is taken before serve() runs, so a refused draw leaves no payout behind.
    // Delivery comes after serve(), so by then the draw is already stored, and a repeat under the
    // same request_id finds it.
    if (std::optional<FakeAnswer> refused = script_.takeRefusal(call)) return *refused;
    return script_.deliver(call, serve(call, target, request, *user));
}

FakeAnswer FakePayoutService::serve(const std::string& call, const std::string& target, const RecordedRequest& request,
                                    const FakeHumanService::Account& user) {
    if (call == "list") {
        std::vector<Json> items = branchPayouts(target);
        // Payouts are stored in the order drawn; users get the newest first.
        std::reverse(items.begin(), items.end());
        return answerOf(200, {{"items", items}});
    }
    if (call == "draw") {
        // Parsing does not throw: malformed text becomes a discarded value, which is still kept
        // among the draw bodies and then refused with 400 because it is not an object.
        const Json body = Json::parse(request.body, nullptr, false);
        drawBodies_.push_back(body);
        return draw(target, body, user);
    }
    if (call == "checks") return checks(user);
    if (call == "categories") return answerOf(200, {{"items", categories_}});
    // Dismissing only notes the id and keeps the record, so a repeat also answers 200 without a
    // second entry. An id that matches no difference gets 404.
    for (Json& difference : differences_) {
        if (difference.at("id") != target) continue;
        if (std::find(dismissed_.begin(), dismissed_.end(), target) == dismissed_.end()) dismissed_.push_back(target);
        return answerOf(200, Json::object());
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "Difference not found");
}

FakeAnswer FakePayoutService::draw(const std::string& branchId, const Json& body, const FakeHumanService::Account& user) {
    const auto text = [&body](const char* key) -> std::optional<std::string> {
        const auto found = body.is_object() ? body.find(key) : body.end();
        if (!body.is_object() || found == body.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    // The order matters: each text is known to be present before it is dereferenced, and moneyText
    // passes the amount before Money reads it. "0.00" has the right form but fails the test for
    // more than zero.
    bool shaped = body.is_object() && text("request_id") && uuidText(*text("request_id")) && text("amount") &&
                  moneyText(*text("amount")) && Money(*text("amount")).units() > 0;
    if (shaped) {
        for (const auto& [key, value] : body.items()) {
            // An unknown key or a value that is not a string spoils the whole body, so an amount
            // sent as the number 5 is refused where "5" is accepted.
            const bool known = key == "request_id" || key == "amount" || key == "reason" || key == "category_id" ||
                               key == "shift_id";
            if (!known || !value.is_string()) shaped = false;
        }
    }
    if (!shaped) return FakeAnswer::problem(400, "VALIDATION_ERROR", "request_id and a positive amount required");
    const std::string requestId = lowerAscii(*text("request_id"));
    // Repeats are settled before the category and shift checks. A repeat of the draw that used up
    // a shift therefore still gets its payout with 200, and the shift is not charged twice.
    // Refused draws are not entered here, so their request id stays free for another try.
    if (const auto earlier = byRequest_.find(requestId); earlier != byRequest_.end()) {
        if (WireJson::canonical(earlier->second.second) != WireJson::canonical(body) ||
            lowerAscii(earlier->second.first) != lowerAscii(branchId)) {
            return FakeAnswer::problem(409, "IDEMPOTENCY_CONFLICT", "Another payout was drawn under this request id");
        }
        for (const Json& payout : payouts_) {
            if (lowerAscii(payout.at("id").get<std::string>()) == requestId) return answerOf(200, payout);
        }
    }
    if (const std::optional<std::string> category = text("category_id")) {
        // An archived category counts as unknown; one without the "archived" key counts as open.
        const std::vector<Json> categories = categoriesFrom_ ? categoriesFrom_() : categories_;
        const bool known = std::any_of(categories.begin(), categories.end(), [&](const Json& c) {
            return c.at("id") == *category && c.value("archived", false) != true;
        });
        if (!known) return FakeAnswer::problem(422, "UNKNOWN_CATEGORY", "Category not found");
    }
    const BigInteger units = Money(*text("amount")).units();
    if (const std::optional<std::string> shiftId = text("shift_id")) {
        Shift* shift = nullptr;
        for (Shift& each : shifts_) {
            if (each.row.at("shift_id") == *shiftId && lowerAscii(each.row.at("branch_id").get<std::string>()) == lowerAscii(branchId)) {
                shift = &each;
            }
        }
        if (shift == nullptr || shift->shortUnits <= 0) {
            return FakeAnswer::problem(422, "NOT_CASH_SHORT", "The shift did not close short");
        }
        // Drawing exactly what is left is allowed: with 20.00 short and 15.00 recorded, 5.00
        // passes and 5.01 is refused.
        if (shift->recordedUnits + units > shift->shortUnits) {
            return FakeAnswer::problem(422, "ABOVE_CASH_SHORT", "Above what is left of the short");
        }
        // Charged only after the last check that can refuse, so the recorded sum and the stored
        // payouts stay in step.
        shift->recordedUnits += units;
    }
    // The id keeps the letter case it was sent in, which is why the repeat lookup lowers it before
    // comparing. The amount is rewritten with two decimals, so "5" is stored as "5.00".
    Json payout = {{"id", *text("request_id")},
                   {"branch_id", branchId},
                   {"user_id", user.id},
                   {"user_name", user.displayName},
                   {"submitted_at", now_ ? utcIsoText(now_()) : std::string("2024-05-02T09:30:00Z")},
                   {"amount", cents(units)}};
    for (const char* key : {"reason", "category_id", "shift_id"}) {
        if (const std::optional<std::string> value = text(key)) payout[key] = *value;
    }
    payouts_.push_back(payout);
    byRequest_.emplace(requestId, std::make_pair(branchId, body));
    return answerOf(201, payout);
}

// Keeps the order of drawing, which the reversal in the user list relies on.
std::vector<Json> FakePayoutService::branchPayouts(const std::string& branchId) const {
    std::vector<Json> drawn;
    for (const Json& payout : payouts_) {
        if (lowerAscii(payout.at("branch_id").get<std::string>()) == lowerAscii(branchId)) drawn.push_back(payout);
    }
    return drawn;
}

// Both sums are worked out on each call, so the stored row never has to be updated after a draw.
Json FakePayoutService::shiftJson(const Shift& shift) const {
    Json row = shift.row;
    row["recorded"] = cents(shift.recordedUnits);
    row["remaining"] = cents(shift.shortUnits - shift.recordedUnits);
    return row;
}

FakeAnswer FakePayoutService::checks(const FakeHumanService::Account& user) const {
    Json differences = Json::array();
    for (const Json& difference : differences_) {
        const std::string id = difference.at("id");
        if (std::find(dismissed_.begin(), dismissed_.end(), id) != dismissed_.end()) continue;
        if (users_.worksIn(user, difference.at("branch_id").get<std::string>())) differences.push_back(difference);
    }
    Json shortShifts = Json::array();
    for (const Shift& shift : shifts_) {
        // A shift drops out once its short is fully recorded. One that was not short never
        // appears, since its recorded sum starts at zero and is not below the short.
        if (shift.recordedUnits < shift.shortUnits && users_.worksIn(user, shift.row.at("branch_id").get<std::string>())) {
            shortShifts.push_back(shiftJson(shift));
        }
    }
    return answerOf(200, {{"differences", differences}, {"short_shifts", shortShifts}});
}

}  // namespace tovera::test
