/*
 * Answers the cloud's sign-in, account and overview routes inside a FakeCloud by putting its own
 * handler in front of the one already set. A request enters through handle, which decides whether
 * to claim it, finds the account behind the bearer token and passes both to route. There the
 * routes with access rules of their own are tried first, and the owner's branch and account routes
 * come last. Login writes tokens_ and issued_, which later calls read, so a client has to sign in
 * first. Scripted refusals and deliveries are kept by path and used up by one request.
 */
#include "support/fake_human_service.h"

#include "support/fake_human_call_center.h"
#include "support/fake_human_inbox.h"
#include "support/fake_human_people.h"
#include "support/fake_human_pricing.h"
#include "support/fake_human_warehouse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

namespace {

constexpr char kLogin[] = "/api/v1/identity/auth/login";
constexpr char kSections[] = "/api/v1/identity/me/sections";
constexpr char kOverview[] = "/api/v1/reports/overview";
// Both times of a user's JSON come from here, so updatedAt does not move when the account changes.
constexpr char kStamp[] = "2024-05-01T08:00:00Z";

// What an owner is shown as having, since the owner's own sections list is left empty. Access does
// not depend on it: opens lets an owner in without looking here.
const std::vector<std::string>& everySection() {
    static const std::vector<std::string> codes = {
        "overview",      "transfers",   "setup",        "customers",   "credit_insurance", "suppliers",
        "storage_places", "reports",    "inbox",        "waste",       "recall",           "call_center",
        "count_review",  "returns",     "payment_methods", "payouts",  "change_lot_prices", "lot_discounts",
        "configuration", "accounting"};
    return codes;
}

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives none both for text that does not parse and for valid JSON that is not an object, such as
// an array, so callers can look members up by key without a further check.
std::optional<Json> bodyOf(const RecordedRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) return body;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Lenient: a missing key or a value that is no array gives an empty list, and items that are not
// strings are dropped. The caller cannot tell an absent list from an empty one.
std::vector<std::string> texts(const Json& body, const char* key) {
    std::vector<std::string> out;
    const auto found = body.find(key);
    if (found == body.end() || !found->is_array()) return out;
    for (const Json& item : *found) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

// A missing key, a null and a non-string all give none, while an empty string counts as a value.
std::optional<std::string> text(const Json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// next_ takes the cloud's present handler before the body installs this one; taken later, it would
// be this service's own handler and unclaimed requests would come back here. The cloud must
// outlive the service, as the destructor still uses it.
FakeHumanService::FakeHumanService(FakeCloud& cloud, std::string pharmacyId, std::string firstBranchId)
    : cloud_(cloud), next_(cloud.handler()), pharmacyId_(std::move(pharmacyId)) {
    // The branch has to exist before the owner, whose branchIds reads its id. Without a given id
    // the branch takes number 1 and the owner 2; with one, the owner takes 1.
    branches_.push_back({firstBranchId.empty() ? newId() : std::move(firstBranchId), "Downtown"});
    accounts_.push_back({.id = newId(),
                         .username = kOwnerName,
                         .password = kOwnerPassword,
                         .displayName = "Amal",
                         .owner = true,
                         .branchIds = {branches_.front().id}});
    // People draws ids through this callback, so its ids and those of accounts and branches come
    // from one counter and cannot collide.
    people_ = std::make_unique<FakeHumanPeople>(pharmacyId_, [this] { return newId(); });
    inbox_ = std::make_unique<FakeHumanInbox>(pharmacyId_);
    warehouse_ = std::make_unique<FakeHumanWarehouse>(*this, pharmacyId_);
    callCenter_ = std::make_unique<FakeHumanCallCenter>(*this);
    pricing_ = std::make_unique<FakeHumanPricing>(*this);
    // Installed last, because handle uses the helper objects built above.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// The installed handler captures this, so it has to be replaced before the object goes. With
// several services stacked on one cloud, destroy them in reverse order; otherwise a later
// destructor puts back the handler of a service already gone.
FakeHumanService::~FakeHumanService() { cloud_.handleWith(next_); }

// The counter fills both the first and the last group, giving a0000001-0000-4000-8000-000000000001
// for number 1. That is 36 characters and the terminator, within the 40 of the buffer. branchJson
// relies on the digits standing right after the first letter.
std::string FakeHumanService::newId() {
    char id[40];
    std::snprintf(id, sizeof id, "a%07d-0000-4000-8000-%012d", nextId_, nextId_);
    ++nextId_;
    return id;
}

std::string FakeHumanService::pharmacyPath() const { return std::string("/api/v1/identity/pharmacies/") + pharmacyId_; }

std::string FakeHumanService::addBranch(std::string name, std::string locationType, std::string status) {
    branches_.push_back({newId(), std::move(name), std::move(locationType), std::move(status)});
    return branches_.back().id;
}

std::string FakeHumanService::addStaff(std::string username, std::string password, std::vector<std::string> sections,
                                       std::vector<std::string> branchIds) {
    // Named as an owner names a new account: the person's name, here her sign-in name capitalised.
    std::string displayName = username;
    if (!displayName.empty()) displayName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(displayName[0])));
    // Adding may move the whole vector, so pointers got earlier from account, holderOf or caller
    // must not be used afterwards. The name is not checked against existing accounts here, unlike
    // in addAccount.
    accounts_.push_back({.id = newId(),
                         .username = std::move(username),
                         .password = std::move(password),
                         .displayName = std::move(displayName),
                         .sections = std::move(sections),
                         .branchIds = std::move(branchIds)});
    return accounts_.back().id;
}

// Ignores case, so "Owner" finds "owner". The pointer leads into accounts_ and holds until an
// account is added.
const FakeHumanService::Account* FakeHumanService::account(const std::string& username) const {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const Account& account) { return lower(account.username) == lower(username); });
    return found == accounts_.end() ? nullptr : &*found;
}

// Tokens map to an account id rather than a pointer, since accounts_ can move its elements when it
// grows. An unknown or revoked token gives null.
const FakeHumanService::Account* FakeHumanService::holderOf(const std::string& token) const {
    const auto holder = tokens_.find(token);
    if (holder == tokens_.end()) return nullptr;
    const auto found = std::find_if(accounts_.begin(), accounts_.end(),
                                    [&](const Account& account) { return account.id == holder->second; });
    return found == accounts_.end() ? nullptr : &*found;
}

const FakeHumanService::Account* FakeHumanService::caller(const RecordedRequest& request) const {
    const std::string bearer = request.header("Authorization").value_or("");
    // Seven is the length of "Bearer ". A missing header or one no longer than that gives null,
    // which also keeps substr within the string.
    return bearer.size() > 7 ? holderOf(bearer.substr(7)) : nullptr;
}

std::string FakeHumanService::callerName(const RecordedRequest& request) const {
    const Account* account = caller(request);
    return account ? account->displayName : std::string();
}

// The branch must first be one of this pharmacy's, so even the owner is refused an unknown id. Ids
// are compared without regard to ASCII case.
bool FakeHumanService::worksIn(const Account& user, const std::string& branchId) const {
    const auto same = [&branchId](const std::string& id) { return lowerAscii(id) == lowerAscii(branchId); };
    const bool known = std::any_of(branches_.begin(), branches_.end(), [&](const Branch& b) { return same(b.id); });
    return known && (user.owner || std::any_of(user.branchIds.begin(), user.branchIds.end(), same));
}

// Tokens are copied to revoked_ before the map is cleared, so handle can still recognise them. The
// platform flag is one for the whole service: the latest call decides the answer for tokens
// revoked earlier too. issued_ stays as it is.
void FakeHumanService::revokeAll(bool byPlatform) {
    for (const auto& [token, id] : tokens_) revoked_.insert(token);
    tokens_.clear();
    revokedByPlatform_ = byPlatform;
}

// Looks in issued_ rather than tokens_, so a revoked token still brings a shared route here and
// gets its 401 instead of passing to the next handler.
bool FakeHumanService::issuedHere(const std::string& token) const {
    return std::find(issued_.begin(), issued_.end(), token) != issued_.end();
}

std::optional<FakeAnswer> FakeHumanService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::optional<std::string> bearer = request.header("Authorization");
    // A header without the "Bearer " prefix leaves the token empty, which leads to 401 on a
    // claimed route other than login.
    const std::string token = bearer && bearer->starts_with("Bearer ") ? bearer->substr(7) : std::string();
    // Claims by path. The pharmacies prefix is matched without an id, so another pharmacy's path
    // is claimed as well and gets its 403 from route.
    const bool ours = path == kLogin || path == kSections || path == kOverview || FakeHumanInbox::serves(path) ||
                      path.starts_with(std::string("/api/v1/identity/pharmacies/")) ||
                      path == "/api/v1/inventory/count-policy" || path == "/api/v1/pos/delivery-fees/refund-on-returns" ||
                      (path.starts_with("/api/v1/pos/branches/") && path.ends_with("/payment-configuration")) ||
                      (path.starts_with("/api/v1/inventory/branches/") && path.ends_with("/count-policy")) ||
                      warehouse_->serves(request) || servesCounts(path) || servesSettings(path) ||
                      // The Main's own customer, supplier and payment-method calls go on to their services.
                      ((FakeHumanPeople::serves(path) || FakeHumanCallCenter::serves(path) || FakeHumanPricing::serves(path)) &&
                       issuedHere(token));
    // next_ may hold no handler, and calling an empty std::function throws, hence the test.
    if (!ours) return next_ ? next_(request) : std::nullopt;
    // Wrapped in a lambda so that its several returns, refusals and 401s included, all pass
    // through the delivery step below.
    FakeAnswer answer = [&] {
        // Login comes before the token check because its caller has no token yet; a refusal
        // scripted for it therefore applies without one.
        if (path == kLogin) {
            std::optional<FakeAnswer> refused = takeRefusal(path);
            return refused ? *refused : login(request);
        }
        const Account* caller = holderOf(token);
        if (caller == nullptr) {
            // Only tokens dropped by revokeAll are in revoked_. One dropped because its account
            // was made inactive gets the plain UNAUTHENTICATED below.
            if (revoked_.count(token) != 0 && revokedByPlatform_) {
                return FakeAnswer::problem(401, "SIGNED_OUT_BY_PLATFORM", "Signed out by the platform");
            }
            return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
        }
        // Taken after the token check, so a request with a dead token does not use up the scripted
        // refusal.
        if (std::optional<FakeAnswer> refused = takeRefusal(path)) return *refused;
        return route(request, *caller);
    }();
    // Set once the answer exists, so the request has already taken effect even when the answer is
    // then lost on its way. Erasing the entry limits it to one request, and a 401 uses it up as
    // well.
    if (const auto how = deliveries_.find(path); how != deliveries_.end()) {
        answer.delivery = how->second;
        deliveries_.erase(how);
    }
    return answer;
}

std::optional<FakeAnswer> FakeHumanService::takeRefusal(const std::string& path) {
    const auto refusal = refusals_.find(path);
    if (refusal == refusals_.end()) return std::nullopt;
    // Copied before the erase, which destroys the stored answer.
    FakeAnswer answer = refusal->second;
    refusals_.erase(refusal);
    return answer;
}

bool FakeHumanService::opens(const Account& user, const std::string& section) {
    return user.owner || std::find(user.sections.begin(), user.sections.end(), section) != user.sections.end();
}

// Checks the names at the top level of the body and reports the first unknown one; nested members
// are not looked at. The comparison is by content, as key is a std::string.
std::optional<FakeAnswer> unknownField(const Json& body, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : body.items()) {
        if (std::none_of(known.begin(), known.end(), [&key](const char* name) { return key == name; })) {
            return FakeAnswer::problem(400, "VALIDATION_FAILED", "Unknown field " + key);
        }
    }
    return std::nullopt;
}

// Order matters: what stands above the owner check is open to staff, subject to the rules of each
// route. The policy, count review and settings calls return none for paths that are not theirs,
// which lets the search go on.
FakeAnswer FakeHumanService::route(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    if (path == kSections && request.method == "GET") return sections(caller);
    if (FakeHumanInbox::serves(path)) return inbox_->route(request);
    if (path == kOverview && request.method == "GET") return overview(request, caller);
    if (std::optional<FakeAnswer> policy = policyRoute(request, caller)) return *policy;
    if (warehouse_->serves(request)) return warehouse_->route(request, caller);
    if (std::optional<FakeAnswer> review = countReviewRoute(request, caller)) return *review;
    if (std::optional<FakeAnswer> setting = switchSettingRoute(request, caller)) return *setting;
    if (std::optional<FakeAnswer> setting = settingsRoute(request, caller)) return *setting;
    if (FakeHumanPeople::serves(path)) return people_->route(request, caller);
    if (FakeHumanCallCenter::serves(path)) return callCenter_->route(request, caller);
    if (FakeHumanPricing::serves(path)) return pricing_->route(request, caller);
    const std::string pharmacy = pharmacyPath();
    // The added slash keeps a longer id that merely begins with this one from matching: for
    // pharmacy "12", "/12/branches" passes and "/123/branches" does not.
    if (!path.starts_with(pharmacy + "/") && path != pharmacy) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Another pharmacy");
    }
    const std::string rest = path.substr(pharmacy.size());
    // Asked before the route is looked up, so staff get 403 here even for a path that would give
    // the owner 404.
    if (!caller.owner) return FakeAnswer::problem(403, "FORBIDDEN", "Owner only");
    if (rest == "/branches" && request.method == "GET") {
        Json list = Json::array();
        for (const Branch& branch : branches_) list.push_back(branchJson(branch));
        return jsonAnswer(200, list);
    }
    if (rest == "/user-accounts" && request.method == "GET") {
        Json list = Json::array();
        for (const Account& account : accounts_) list.push_back(accountJson(account));
        return jsonAnswer(200, list);
    }
    // caller refers into accounts_ and may dangle once addAccount has added to it, so it must not
    // be used after this call.
    if (rest == "/user-accounts" && request.method == "POST") return addAccount(request);
    if (rest.starts_with("/user-accounts/") && request.method == "PATCH") {
        // Whatever follows the prefix is taken as the id, further path segments included; such an
        // id matches no account and answers 404.
        return changeAccount(request, rest.substr(std::string("/user-accounts/").size()));
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
}

FakeAnswer FakeHumanService::login(const RecordedRequest& request) {
    const std::optional<Json> body = bodyOf(request);
    // One answer serves a bad body, a wrong account number, an unknown user, a wrong password and
    // an inactive account, so the client cannot tell them apart. An unknown field is told apart,
    // with 400.
    const auto refused = [] { return FakeAnswer::problem(401, "INVALID_CREDENTIALS", "Invalid credentials"); };
    if (body) {
        if (std::optional<FakeAnswer> unknown = unknownField(*body, {"accountNumber", "username", "password"})) {
            return *unknown;
        }
    }
    // An empty optional is unequal to any value, so a missing accountNumber is refused here, and a
    // missing password likewise below.
    if (!body || text(*body, "accountNumber") != kAccountNumber) return refused();
    const std::optional<std::string> username = text(*body, "username");
    const Account* holder = username ? account(*username) : nullptr;
    if (holder == nullptr || text(*body, "password") != holder->password || holder->status != "ACTIVE") {
        return refused();
    }
    // Numbered by issued_, which does not shrink on revocation: after human-token-1 is revoked the
    // next is human-token-2. Counting tokens_ would hand out the first one again. Earlier tokens
    // of the same account stay live.
    const std::string token = "human-token-" + std::to_string(issued_.size() + 1);
    tokens_[token] = holder->id;
    issued_.push_back(token);
    return jsonAnswer(200, {{"token", token}, {"user", userJson(*holder)}});
}

FakeAnswer FakeHumanService::sections(const Account& caller) const {
    switch (sectionsAnswer_) {
        case SectionsAnswer::notFound:
            return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
        case SectionsAnswer::malformed:
            // Malformed by type: a string where clients expect an array, and no "branches" at all.
            return jsonAnswer(200, {{"sections", "overview"}});
        case SectionsAnswer::given:
            break;
    }
    return jsonAnswer(200, {{"sections", caller.owner ? everySection() : caller.sections},
                            {"branches", branchesOf(caller)}});
}

FakeAnswer FakeHumanService::addAccount(const RecordedRequest& request) {
    const std::optional<Json> body = bodyOf(request);
    if (body) {
        if (std::optional<FakeAnswer> unknown =
                unknownField(*body, {"username", "displayName", "password", "sections", "branchIds", "overview"})) {
            return *unknown;
        }
    }
    const std::optional<std::string> username = body ? text(*body, "username") : std::nullopt;
    if (!username) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Username required");
    // The lookup ignores case, so "OWNER" is taken as soon as "owner" exists.
    if (account(*username) != nullptr) return FakeAnswer::problem(409, "USERNAME_TAKEN", "Username taken");
    accounts_.push_back({.id = newId(),
                         .username = *username,
                         .password = text(*body, "password").value_or(""),
                         .displayName = text(*body, "displayName").value_or(""),
                         .sections = texts(*body, "sections"),
                         .branchIds = texts(*body, "branchIds")});
    return jsonAnswer(201, accountJson(accounts_.back()));
}

FakeAnswer FakeHumanService::changeAccount(const RecordedRequest& request, const std::string& id) {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.id == id; });
    const std::optional<Json> body = bodyOf(request);
    // The owner's account answers as if it did not exist, so it cannot be changed or deactivated
    // by this route. The checks down to the unknown fields come before the first write, so a
    // refused change leaves the account untouched.
    if (found == accounts_.end() || found->owner) return FakeAnswer::problem(404, "NOT_FOUND", "No such account");
    if (!body) return FakeAnswer::problem(400, "VALIDATION_FAILED", "Body required");
    if (std::optional<FakeAnswer> unknown =
            unknownField(*body, {"displayName", "password", "sections", "overview", "branchIds", "status"})) {
        return *unknown;
    }
    if (const auto name = text(*body, "displayName")) found->displayName = *name;
    if (const auto password = text(*body, "password")) found->password = *password;
    if (const auto status = text(*body, "status")) found->status = *status;
    // Unlike the three fields above, the two lists are replaced on each change: a body without
    // them leaves the account with no sections and no branches.
    found->sections = texts(*body, "sections");
    found->branchIds = texts(*body, "branchIds");
    // Signs the account out at once. Login refuses it until its status is ACTIVE again, and the
    // erased tokens do not come back with it.
    if (found->status != "ACTIVE") {
        std::erase_if(tokens_, [&](const auto& entry) { return entry.second == found->id; });
    }
    return jsonAnswer(200, accountJson(*found));
}

FakeAnswer FakeHumanService::overview(const RecordedRequest& request, const Account& caller) const {
    if (request.target.find(std::string("pharmacy_id=") + pharmacyId_) == std::string::npos) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Another pharmacy");
    }
    if (!opens(caller, "overview")) return FakeAnswer::problem(403, "FORBIDDEN", "Overview section required");
    // Without a branch_id the branch check is skipped and the section alone is enough.
    const std::size_t branch = request.target.find("branch_id=");
    if (branch != std::string::npos &&
        !worksIn(caller, request.target.substr(branch + 10, request.target.find('&', branch) - branch - 10))) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    }
    // A set overview is returned as it is, whatever branch or dates the request names.
    if (overview_) return jsonAnswer(200, *overview_);
    // The figures agree with each other, so change them together: 5 + 7 = 12 orders, 500.0000 +
    // 750.5000 = 1250.5000 gross, and 1250.5000 - 40.0000 = 1210.5000 net.
    return jsonAnswer(200, {{"branch_id", nullptr},
                            {"from_date", "2024-04-25"},
                            {"to_date", "2024-05-01"},
                            {"sales",
                             {{"orders_count", 12},
                              {"gross_sales", "1250.5000"},
                              {"returns_count", 1},
                              {"returns_total", "40.0000"},
                              {"net_sales", "1210.5000"}}},
                            {"sales_by_day", Json::array({{{"business_date", "2024-04-30"},
                                                           {"orders_count", 5},
                                                           {"gross_sales", "500.0000"},
                                                           {"returns_total", "0.0000"}},
                                                          {{"business_date", "2024-05-01"},
                                                           {"orders_count", 7},
                                                           {"gross_sales", "750.5000"},
                                                           {"returns_total", "40.0000"}}})},
                            {"inventory", Json::array({{{"movement_type", "SALE_OUT"},
                                                        {"transactions", 12},
                                                        {"base_quantity", "30.000000"}}})},
                            {"recent", Json::array({{{"movement_type", "SALE_OUT"},
                                                     {"occurred_at", "2024-05-01T10:15:00Z"},
                                                     {"product_name", "Panadol"},
                                                     {"products", 3},
                                                     {"base_quantity", "4.000000"}}})}});
}

Json FakeHumanService::branchJson(const Branch& branch) const {
    // The code takes the seven characters after the id's first: a0000003-0000-... gives
    // "B-0000003".
    Json json = {{"id", branch.id},     {"pharmacyId", pharmacyId_},           {"code", "B-" + branch.id.substr(1, 7)},
                 {"name", branch.name}, {"locationType", branch.locationType}, {"status", branch.status}};
    // Left out when unset, rather than sent as null.
    if (branch.countryCode) json["addressCountryCode"] = *branch.countryCode;
    return json;
}

// An unknown id changes nothing. The code is copied, not moved, because the loop runs on after a
// match.
void FakeHumanService::setBranchCountry(const std::string& branchId, std::string countryCode) {
    for (Branch& branch : branches_) {
        if (branch.id == branchId) branch.countryCode = countryCode;
    }
}

// Leaves out the password. The branch ids go out as stored, even those that match no branch.
Json FakeHumanService::accountJson(const Account& account) const {
    return {{"id", account.id},
            {"username", account.username},
            {"displayName", account.displayName},
            {"status", account.status},
            {"isOwner", account.owner},
            {"sections", account.owner ? everySection() : account.sections},
            {"branchIds", account.branchIds}};
}

// The nullptr values are sent as JSON null, so the members are present though empty.
Json FakeHumanService::userJson(const Account& account) const {
    return {{"id", account.id},
            {"pharmacyId", pharmacyId_},
            {"displayName", account.displayName},
            {"usernameNormalized", lower(account.username)},
            {"status", account.status},
            {"emailNormalized", nullptr},
            {"createdAt", kStamp},
            {"updatedAt", kStamp},
            {"lastLoginAt", nullptr},
            {"isOwner", account.owner}};
}

// Follows the order of branches_, not that of the account's list, and drops ids that match no
// branch. The owner flag plays no part here, unlike in worksIn.
Json FakeHumanService::branchesOf(const Account& account) const {
    Json list = Json::array();
    for (const Branch& branch : branches_) {
        if (std::find(account.branchIds.begin(), account.branchIds.end(), branch.id) != account.branchIds.end()) {
            list.push_back(branchJson(branch));
        }
    }
    return list;
}

}  // namespace tovera::test
