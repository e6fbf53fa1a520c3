// The Payment terminal and count-policy routes of the fake user-account service.
#include <algorithm>

#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_service.h"

namespace tovera::test {

namespace {

// Both forms of the count-policy path lead to countPolicyRoute. This one names no branch and
// stands for the pharmacy default.
constexpr char kDefaultCountPolicy[] = "/api/v1/inventory/count-policy";
// Every policy and sealed count carries this same fixed time, so replies do not depend on when
// they are built. A changed count policy therefore shows in row_version, not in updated_at.
constexpr char kStamp[] = "2024-05-01T08:00:00Z";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// The middle of `path` between `prefix` and `suffix`, or none.
std::optional<std::string> segmentBetween(const std::string& path, const std::string& prefix, const std::string& suffix) {
    // The length test refuses an empty middle and also a path in which prefix and suffix would
    // overlap. Without it the subtraction below could wrap around, as sizes are unsigned.
    if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    std::string middle = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // The middle must be one path segment: with the count-policy prefix and suffix, "b1" is taken
    // from ".../branches/b1/count-policy", while "b1/x" gives none.
    if (middle.find('/') != std::string::npos) return std::nullopt;
    return middle;
}

// "HH:MM" on a 24-hour clock.
bool isClockTime(const std::string& text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The size is tested first because digit() indexes the text unchecked. The digit tests in turn
    // keep std::stoi from throwing or from accepting a sign or a space.
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) return false;
    // Hours run 00 to 23 and minutes 00 to 59, so "23:59" passes while "24:00" and "12:60" fail.
    return std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(3)) < 60;
}

// Parsing with exceptions off turns malformed text into a discarded value, which is not an object.
// Broken JSON, an empty body, an array and a bare number thus all give none, and the callers
// answer them with 400.
std::optional<Json> objectBody(const RecordedRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// The closing slash belongs to the prefix, so the text after it starts directly with an
// identifier.
constexpr char kCountsPath[] = "/api/v1/inventory/counts/";
constexpr char kBranchesPath[] = "/api/v1/inventory/branches/";

// The count's identifier and the rest of its path ("", "/approve", "/cancel"), or none.
std::optional<std::pair<std::string, std::string>> countPathOf(const std::string& path) {
    // For ".../counts/c1/approve" the result is "c1" and "/approve"; for ".../counts/c1" it is
    // "c1" and an empty rest. The slash stays with the rest, and a longer tail such as "/a/b" is
    // kept whole, so it matches no action later.
    if (!path.starts_with(kCountsPath)) return std::nullopt;
    const std::string rest = path.substr(std::string(kCountsPath).size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::pair{rest, std::string()};
    return std::pair{rest.substr(0, slash), rest.substr(slash)};
}

}  // namespace

// Gives the first change still waiting, or null. The pointer leads into changes, so it must not be
// used after another change is appended. paymentConfiguration appends only when this returns null,
// which keeps at most one change waiting.
const FakeHumanService::PaymentChange* FakeHumanService::PaymentPolicy::pending() const {
    const auto found = std::find_if(changes.begin(), changes.end(), [](const PaymentChange& c) { return c.state == "PENDING"; });
    return found == changes.end() ? nullptr : &*found;
}

std::string FakeHumanService::addPaymentTerminal(const std::string& branchId, std::optional<std::string> name) {
    std::string id = newId();
    // Indexing creates the branch's policy when this is the first thing said about the branch. The
    // name may be empty and is then listed as null.
    payments_[branchId].terminals.emplace_back(id, std::move(name));
    return id;
}

// Moves only the command's state. The change itself stays PENDING, so it still blocks further
// changes until applyPaymentChange runs. With nothing pending this does nothing.
void FakeHumanService::setPaymentCommand(const std::string& branchId, std::string state) {
    PaymentPolicy& policy = payments_[branchId];
    for (PaymentChange& change : policy.changes) {
        if (change.state == "PENDING") change.commandState = state;
    }
}

// Plays the moment a waiting change takes effect: the desired values become the effective ones,
// and the change's version becomes the policy's. With the policy at version 4 and a change wanting
// 5, the policy moves to 5, and a later request must expect "5". Changes already applied are
// skipped, so calling this twice does no more than calling it once.
void FakeHumanService::applyPaymentChange(const std::string& branchId) {
    PaymentPolicy& policy = payments_[branchId];
    for (PaymentChange& change : policy.changes) {
        if (change.state != "PENDING") continue;
        change.state = "APPLIED";
        change.commandState = "ACKNOWLEDGED";
        policy.enabled = change.enabled;
        policy.terminalId = change.terminalId;
        policy.appliedChangeId = change.id;
        policy.version = change.desiredVersion;
    }
}

// Stores the policy as given, replacing one held for the same key; an empty branchId is the
// pharmacy default. Neither the row version nor countPolicyChanges_ is touched here, so
// countPolicyRoute sets both itself.
void FakeHumanService::setCountPolicy(std::optional<std::string> branchId, CountPolicy policy) {
    countPolicies_.insert_or_assign(std::move(branchId), std::move(policy));
}

// Looks up exactly this key and gives null when it holds nothing. It does not fall back to the
// default, because a POST must compare versions with the branch's own policy. Only the GET in
// countPolicyRoute falls back.
const FakeHumanService::CountPolicy* FakeHumanService::countPolicy(const std::optional<std::string>& branchId) const {
    const auto found = countPolicies_.find(branchId);
    return found == countPolicies_.end() ? nullptr : &found->second;
}

// An empty result means that the path is neither kind of policy route. Once the path matches,
// ownership is tested before the branch, so a caller who is not the owner gets 403 even for a
// branch that does not exist.
std::optional<FakeAnswer> FakeHumanService::policyRoute(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    const auto known = [this](const std::string& id) {
        return std::any_of(branches_.begin(), branches_.end(), [&](const Branch& branch) { return branch.id == id; });
    };
    // The outer optional says whether this is a count-policy path, the inner one which branch it
    // names, with none for the pharmacy default.
    std::optional<std::optional<std::string>> scope;
    std::optional<std::string> paymentBranch = segmentBetween(path, "/api/v1/pos/branches/", "/payment-configuration");
    if (path == kDefaultCountPolicy) {
        // Constructs an inner value that is empty. Assigning std::nullopt would clear the outer
        // optional instead, and the dereference of scope further down would have no value to read.
        scope.emplace(std::nullopt);
    } else if (auto branch = segmentBetween(path, "/api/v1/inventory/branches/", "/count-policy")) {
        scope.emplace(std::move(branch));
    } else if (!paymentBranch) {
        return std::nullopt;
    }
    if (!caller.owner) return FakeAnswer::problem(403, "FORBIDDEN", "Owner only");
    if (paymentBranch) {
        if (!known(*paymentBranch)) return FakeAnswer::problem(404, "NOT_FOUND", "No such branch");
        return paymentConfiguration(request, *paymentBranch);
    }
    // Payment paths have returned by now, so scope is set. The default scope names no branch and
    // skips the lookup.
    if (*scope && !known(**scope)) return FakeAnswer::problem(404, "NOT_FOUND", "No such branch");
    return countPolicyRoute(request, caller, *scope);
}

// The version goes out as a decimal string, the form in which a POST has to send it back as
// expected_effective_version.
Json FakeHumanService::paymentEffectiveJson(const std::string& branchId, const PaymentPolicy& policy) const {
    return {{"pharmacy_id", pharmacyId_},
            {"branch_id", branchId},
            {"enabled", policy.enabled},
            {"payment_terminal_id", textOrNull(policy.terminalId)},
            {"applied_change_id", textOrNull(policy.appliedChangeId)},
            {"effective_version", std::to_string(policy.version)}};
}

// Shows what is in force beside what the change asks for. The effective part is read from the
// policy at the time of the call, so the same change shows old values while it waits and its own
// values once applied.
Json FakeHumanService::paymentChangeJson(const std::string& branchId, const PaymentPolicy& policy,
                                         const PaymentChange& change) const {
    // Kept as a separate value because the command's payload_hash is taken over exactly these
    // three members. The hash stays the same while the states of the change and its command move
    // on.
    const Json desired = {{"enabled", change.enabled},
                          {"payment_terminal_id", textOrNull(change.terminalId)},
                          {"effective_version", std::to_string(change.desiredVersion)}};
    return {{"change_id", change.id},
            {"state", change.state},
            {"effective", paymentEffectiveJson(branchId, policy)},
            {"desired", desired},
            {"command",
             {{"id", change.id},
              {"state", change.commandState},
              {"retry_count", 0},
              {"payload_hash", WireJson::canonicalHash(desired)},
              {"payload_version", 1}}}};
}

// GET reports the effective policy, the waiting change and the terminals. POST only records a
// wish: it tests the body, then a repeat of a known change, then a waiting change, then the
// version, then the terminal, and the policy keeps its values until applyPaymentChange.
FakeAnswer FakeHumanService::paymentConfiguration(const RecordedRequest& request, const std::string& branchId) {
    // A branch that was never set up gets a default policy here, so even a first GET has something
    // to report.
    PaymentPolicy& policy = payments_[branchId];
    if (request.method == "GET") {
        Json terminals = Json::array();
        for (const auto& [id, name] : policy.terminals) terminals.push_back({{"id", id}, {"name", textOrNull(name)}});
        const PaymentChange* pending = policy.pending();
        return jsonAnswer(200, {{"effective", paymentEffectiveJson(branchId, policy)},
                                {"pending", pending ? paymentChangeJson(branchId, policy, *pending) : Json(nullptr)},
                                {"payment_terminals", terminals}});
    }
    if (request.method != "POST") return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Method not allowed");
    const std::optional<Json> body = objectBody(request);
    // A body that is no object skips this test and is refused by the next one, as given() is false
    // for each member.
    if (body) {
        if (std::optional<FakeAnswer> unknown = unknownField(
                *body, {"change_id", "expected_effective_version", "enabled", "payment_terminal_id"})) {
            return *unknown;
        }
    }
    const auto given = [&](const char* key) { return body && body->contains(key); };
    // Each presence test stands before the type test of the same member, so a member is read only
    // once it is known to exist.
    if (!given("change_id") || !(*body)["change_id"].is_string() || !given("enabled") || !(*body)["enabled"].is_boolean() ||
        !given("expected_effective_version") || !(*body)["expected_effective_version"].is_string()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Payment change required");
    }
    const std::string id = (*body)["change_id"].get<std::string>();
    const bool enabled = (*body)["enabled"].get<bool>();
    const Json& terminal = (*body)["payment_terminal_id"];
    const std::optional<std::string> terminalId =
        terminal.is_string() ? std::optional<std::string>(terminal.get<std::string>()) : std::nullopt;
    const std::string expected = (*body)["expected_effective_version"].get<std::string>();
    // A change asked again under its identifier answers as it stands now.
    for (const PaymentChange& change : policy.changes) {
        // This search comes before the pending and version tests. Otherwise a repeated request
        // would be refused because of its own first arrival: as pending while it waits, or as a
        // version conflict once applied.
        if (change.id != id) continue;
        // The expected version is not stored but worked out from the desired one: a change made at
        // version 4 wants 5, so its repeat must again say "4". The same identifier with other
        // content is a conflict, not a repeat.
        if (change.enabled != enabled || change.terminalId != terminalId ||
            std::to_string(change.desiredVersion - 1) != expected) {
            return FakeAnswer::problem(409, "CHANGE_ID_CONFLICT", "Change identifier used for another change");
        }
        // 202 tells that the change still waits, 200 that it is in force.
        return jsonAnswer(change.state == "APPLIED" ? 200 : 202, paymentChangeJson(branchId, policy, change));
    }
    if (policy.pending() != nullptr) return FakeAnswer::problem(409, "PAYMENT_CHANGE_PENDING", "A change is pending");
    // The comparison is on text, so "4" matches version 4 but "04" does not.
    if (expected != std::to_string(policy.version)) {
        return FakeAnswer::problem(409, "VERSION_CONFLICT", "The policy changed meanwhile");
    }
    // True only when a terminal was named and this branch has it; a terminal of another branch
    // counts as unknown.
    const bool known = std::any_of(policy.terminals.begin(), policy.terminals.end(),
                                   [&](const auto& row) { return terminalId && row.first == *terminalId; });
    // Enabling needs a terminal of this branch, and disabling must name none. The first test
    // refuses enabling without a known terminal and disabling with a known one; the second catches
    // disabling with an unknown one, where enabled and known are both false.
    if (enabled != known || (!enabled && terminalId)) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Payment terminal of this branch required");
    }
    // The next version is reserved in the change while policy.version stays as it is.
    policy.changes.push_back({.id = id, .enabled = enabled, .terminalId = terminalId, .desiredVersion = policy.version + 1});
    return jsonAnswer(202, paymentChangeJson(branchId, policy, policy.changes.back()));
}

Json FakeHumanService::countPolicyJson(const std::optional<std::string>& branchId, const CountPolicy& policy) const {
    return {{"id", policy.id},
            {"pharmacy_id", pharmacyId_},
            {"branch_id", textOrNull(branchId)},
            {"policy", policy.policy},
            {"is_active", policy.active},
            {"configured_by_user_id", policy.configuredBy},
            {"row_version", std::to_string(policy.rowVersion)},
            {"created_at", kStamp},
            {"updated_at", kStamp}};
}

FakeAnswer FakeHumanService::countPolicyRoute(const RecordedRequest& request, const Account& caller,
                                              const std::optional<std::string>& branchId) {
    if (request.method == "GET") {
        // A branch without its own policy is under the pharmacy default.
        std::optional<std::string> from = branchId;
        // Resetting the key, rather than just taking the default's values, makes the answer carry
        // a null branch_id, so the reader can tell an inherited policy from the branch's own.
        if (branchId && countPolicy(branchId) == nullptr) from.reset();
        const CountPolicy* policy = countPolicy(from);
        // Where neither the branch nor the pharmacy has a policy, the answer is 200 with a JSON
        // null, not 404.
        return policy ? jsonAnswer(200, countPolicyJson(from, *policy)) : FakeAnswer::json(200, "null");
    }
    if (request.method != "POST") return FakeAnswer::problem(405, "METHOD_NOT_ALLOWED", "Method not allowed");
    const std::optional<Json> body = objectBody(request);
    if (body) {
        if (std::optional<FakeAnswer> unknown = unknownField(*body, {"policy", "is_active", "expected_row_version"})) {
            return *unknown;
        }
    }
    // A missing member, one of another type and a body that is no object all come out as none, so
    // one test below covers them.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        if (!body || !body->contains(key) || !(*body)[key].is_string()) return std::nullopt;
        return (*body)[key].get<std::string>();
    };
    const std::optional<std::string> chosen = text("policy");
    const std::optional<std::string> expected = text("expected_row_version");
    // The order matters: body is dereferenced only after chosen and expected are known to be set,
    // which proves that there is a body.
    if (!chosen || (*chosen != "AUTO_APPROVE" && *chosen != "AUTO_CANCEL") || !expected || !body->contains("is_active") ||
        !(*body)["is_active"].is_boolean()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Count policy required");
    }
    // The version is that of this exact scope. A branch still under the default counts as version
    // 0, so its first own policy must expect "0", whatever row_version the inherited default
    // showed.
    const CountPolicy* own = countPolicy(branchId);
    const std::int64_t version = own ? own->rowVersion : 0;
    if (*expected != std::to_string(version)) {
        return FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "The policy changed meanwhile");
    }
    // A change keeps the identifier and a first policy gets a new one; the version goes from 0 to
    // 1, then on by one. The values are copied out of own before setCountPolicy overwrites what it
    // points to.
    CountPolicy saved{.id = own ? own->id : newId(),
                      .policy = *chosen,
                      .active = (*body)["is_active"].get<bool>(),
                      .configuredBy = caller.id,
                      .rowVersion = version + 1};
    setCountPolicy(branchId, saved);
    // Counts only changes made through the route, not those a test puts in with setCountPolicy.
    ++countPolicyChanges_;
    return jsonAnswer(200, countPolicyJson(branchId, saved));
}

std::string FakeHumanService::addSealedCount(const std::string& branchId, Json lines, std::string status) {
    std::string id = newId();
    // The members are built from left to right, so line_count reads the size before lines is moved
    // into the row. The row version is text, which decideCount parses and raises, so the first
    // decision turns "3" into "4".
    reviewCounts_[id] = {{"id", id},
                         {"pharmacy_id", pharmacyId_},
                         {"branch_id", branchId},
                         {"terminal_id", kMainTerminal},
                         {"count_type", "FULL"},
                         {"status", std::move(status)},
                         {"business_date", "2024-05-01"},
                         {"row_version", "3"},
                         {"workflow_version", 2},
                         {"line_count", lines.size()},
                         {"sealed_at", kStamp},
                         {"lines", std::move(lines)}};
    return id;
}

// Stores a ready row under its own id, replacing one already there. The review routes also read
// branch_id, status and a row_version held as text, so the row must bring them.
void FakeHumanService::takeSealedCount(Json count) {
    const std::string id = count.at("id").get<std::string>();
    reviewCounts_[id] = std::move(count);
}

int FakeHumanService::countDecisions(const std::string& countId) const {
    // Searching instead of indexing keeps the method const and gives 0 for a count without
    // decisions.
    const auto found = countDecisions_.find(countId);
    return found == countDecisions_.end() ? 0 : found->second;
}

bool FakeHumanService::servesCounts(const std::string& path) const {
    // A path under the counts prefix is decided here alone. An unknown count makes
    // countReviewRoute give no answer rather than a 404 of its own.
    if (const auto count = countPathOf(path)) return reviewCounts_.count(count->first) != 0;
    const std::optional<std::string> branch = segmentBetween(path, kBranchesPath, "/counts");
    return branch && std::any_of(branches_.begin(), branches_.end(), [&](const Branch& b) { return b.id == *branch; });
}

// The tests run from the section, through the branch the count belongs to, to the action. The
// branch of a single count is known only from its row, so the row is fetched before worksIn is
// asked.
std::optional<FakeAnswer> FakeHumanService::countReviewRoute(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    if (!servesCounts(path)) return std::nullopt;
    if (!opens(caller, "count_review")) return FakeAnswer::problem(403, "FORBIDDEN", "Count review section required");
    if (const auto count = countPathOf(path)) {
        // The lookup cannot fail, because servesCounts has just found this identifier. The row is
        // taken by reference so that decideCount changes the stored count and not a copy.
        Json& row = reviewCounts_.at(count->first);
        if (!worksIn(caller, row.at("branch_id").get<std::string>())) {
            return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
        }
        if (count->second.empty() && request.method == "GET") return jsonAnswer(200, row);
        if (request.method == "POST" && count->second == "/approve") return decideCount(request, row, "APPROVE");
        if (request.method == "POST" && count->second == "/cancel") return decideCount(request, row, "CANCEL");
        return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    }
    // The filter is searched for as plain text in the target. The list offers only counts waiting
    // for review, so a request that does not ask for them is refused.
    if (request.method != "GET" || request.target.find("status=PENDING_REVIEW") == std::string::npos) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Status filter required");
    }
    // Can be dereferenced because servesCounts accepted the path by this same match.
    const std::string branchId = *segmentBetween(path, kBranchesPath, "/counts");
    if (!worksIn(caller, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    Json counts = Json::array();
    for (const auto& [id, row] : reviewCounts_) {
        if (row.at("branch_id") != branchId || row.at("status") != "PENDING_REVIEW") continue;
        Json listed = row;
        // The list leaves the lines out and works on a copy; reading a single count returns them.
        listed.erase("lines");
        counts.push_back(std::move(listed));
    }
    return jsonAnswer(200, {{"counts", counts}});
}

FakeAnswer FakeHumanService::decideCount(const RecordedRequest& request, Json& count, const std::string& decision) {
    const std::optional<Json> body = objectBody(request);
    if (body) {
        if (std::optional<FakeAnswer> unknown = unknownField(*body, {"expected_row_version", "reason"})) return *unknown;
    }
    const Json* expected = body ? findMember(*body, "expected_row_version") : nullptr;
    if (expected == nullptr || !expected->is_string()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Expected row version required");
    }
    // The version is tested before the status. Someone who repeats a decision with the old version
    // therefore gets ROW_VERSION_CONFLICT, and COUNT_NOT_OPEN only with the current one.
    if (*expected != count.at("row_version")) {
        return FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "The count changed meanwhile");
    }
    const std::string status = count.at("status");
    // A draft can be cancelled but not approved; a count pending review allows both.
    const bool open = decision == "APPROVE" ? status == "PENDING_REVIEW" : status == "DRAFT" || status == "PENDING_REVIEW";
    if (!open) return FakeAnswer::problem(409, "COUNT_NOT_OPEN", "The count takes no decision");
    // Approval does not finish the count but leaves it at PENDING_TERMINAL_APPLY, a status that
    // takes no further decision here.
    count["status"] = decision == "APPROVE" ? "PENDING_TERMINAL_APPLY" : "CANCELLED";
    count["row_version"] = std::to_string(std::stoll(count.at("row_version").get<std::string>()) + 1);
    ++countDecisions_[count.at("id").get<std::string>()];
    // The callback is optional and runs after status, version and tally are updated, so it sees
    // the count as decided.
    if (countDecided_) countDecided_(count, decision);
    return jsonAnswer(200, count);
}

std::optional<FakeAnswer> FakeHumanService::switchSettingRoute(const RecordedRequest& request, const Account& caller) {
    const std::string path = request.path();
    // Each path maps to the member it serves and its initial value. The type of that value also
    // decides what a PATCH may store, so a new switch needs only a row here, while a new text
    // setting would be held to the clock format.
    const std::map<std::string, std::pair<std::string, Json>> known = {
        {pharmacyPath() + "/first-expiry-first-out", {"force_first_expiry_first_out", true}},
        {pharmacyPath() + "/paid-return-approval", {"paid_returns_need_approval", true}},
        {pharmacyPath() + "/new-day-time", {"new_day_time", "04:00"}},
        {"/api/v1/pos/delivery-fees/refund-on-returns", {"refund_delivery_fee_on_returns", false}},
    };
    const auto setting = known.find(path);
    if (setting == known.end()) return std::nullopt;
    if (!opens(caller, "configuration")) return FakeAnswer::problem(403, "FORBIDDEN", "Configuration section required");
    const auto& [key, initial] = setting->second;
    // The initial value is stored only when nothing is held for the path, so earlier changes and
    // values from setSwitchSetting survive. The row version is a number here, not text as in the
    // count routes.
    Json& stored = switchSettings_.try_emplace(path, Json{{key, initial}, {"row_version", 1}}).first->second;
    if (request.method == "GET") return jsonAnswer(200, stored);
    if (request.method != "PATCH") return FakeAnswer::problem(405, "METHOD", "Not allowed");
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::problem(400, "VALIDATION", "Bad setting");
    if (std::optional<FakeAnswer> unknown = unknownField(body, {key.c_str(), "expected_row_version"})) return *unknown;
    // The value must have the same JSON type as the initial one: true is accepted for a switch,
    // "true" is not.
    if (!body.contains(key) || body.at(key).type() != initial.type() ||
        (initial.is_string() && !isClockTime(body.at(key).get<std::string>()))) {
        return FakeAnswer::problem(400, "VALIDATION", "Bad setting");
    }
    // A missing version reads as null, which equals no number, and so ends as a 409 conflict
    // rather than a 400.
    if (body.value("expected_row_version", Json()) != stored.at("row_version")) {
        return FakeAnswer::problem(409, "ROW_VERSION_CONFLICT", "Changed first");
    }
    // The new object is complete before it is assigned, so the old row version can still be read
    // from stored.
    stored = {{key, body.at(key)}, {"row_version", stored.at("row_version").get<std::int64_t>() + 1}};
    return jsonAnswer(200, stored);
}

// Replaces the whole object without tests, so setting must hold both the path's member and a
// numeric row_version for a later PATCH to work.
void FakeHumanService::setSwitchSetting(const std::string& path, const Json& setting) { switchSettings_[path] = setting; }

}  // namespace tovera::test
