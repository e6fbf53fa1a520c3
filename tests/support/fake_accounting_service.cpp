/*
 * Answers accounting and credit requests from state kept in memory, in front of whatever handler
 * the cloud had before. handle() records a request, checks its token, then gives a scripted
 * refusal or asks the families and, last, route(). Scripted faults are kept by path and used up
 * once: a refusal comes before anything changes, while a lost or held reply is marked after the
 * state has changed. The cloud must outlive the service, because the destructor puts the earlier
 * handler back.
 */
#include "support/fake_accounting_service.h"

#include <algorithm>

#include "support/fake_accounting_answers.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// next_ is read in the initializer list, before the body installs the new handler. Read
// afterwards, it would be this service's own handler, and a request to another path would call
// itself without end.
FakeAccountingService::FakeAccountingService(FakeCloud& cloud, const FakeHumanService& humans)
    : cloud_(cloud), humans_(humans), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeAccountingService::~FakeAccountingService() { cloud_.handleWith(next_); }

// Kept by path, so a second call before the request comes replaces the first refusal instead of
// queueing behind it. Credit routes are kept under their whole path.
void FakeAccountingService::refuseNext(const std::string& path, int status, const std::string& code,
                                       const std::string& detail, const Json& details) {
    refusals_.insert_or_assign(path, accountingRefusal(status, code, detail, details));
}

void FakeAccountingService::loseNextReply(const std::string& path) { lost_[path] = true; }

std::vector<std::string> FakeAccountingService::languages() const {
    std::vector<std::string> seen;
    // A request without the header adds an empty string, so positions match those in requests().
    for (const RecordedRequest& request : requests_) seen.push_back(request.header("Accept-Language").value_or(""));
    return seen;
}

std::optional<FakeAnswer> FakeAccountingService::handle(const RecordedRequest& request) {
    const std::string full = request.path();
    // The credit routes live under the point-of-sale root; their families see the whole path.
    const bool credit = full.starts_with(kCreditRoot) || full == kPaymentMethods ||
                        (full.starts_with("/api/v1/pos/products/") && full.ends_with("/latest-market-price"));
    // The added slash keeps out paths that merely begin with the same letters as the root.
    if (!full.starts_with(std::string(kRoot) + "/") && !credit) return next_ ? next_(request) : std::nullopt;
    // Recorded before any check, so requests answered 404 or 401 are listed too.
    requests_.push_back(request);
    if (!available_) return FakeAnswer::empty(404);
    // "/api/v1/accounting/home" becomes "/home", while a credit path stays whole.
    const std::string path = credit ? full : full.substr(std::string(kRoot).size());
    const std::optional<std::string> bearer = request.header("Authorization");
    // The token starts after the 7 characters of "Bearer ". This check comes before the refusals,
    // so a request without a live token does not use one up.
    if (!bearer || !bearer->starts_with("Bearer ") || !humans_.holderOf(bearer->substr(7))) {
        return accountingRefusal(401, "UNAUTHORIZED", "Bearer token required");
    }
    // Returning here skips the routes and leaves a lost or held reply set for the same path
    // waiting for the next request.
    if (const auto refused = refusals_.find(path); refused != refusals_.end()) {
        FakeAnswer answer = refused->second;
        refusals_.erase(refused);
        return answer;
    }
    answering_ = &request;
    FakeAnswer answer = routeOfFamilies(request, path);
    answering_ = nullptr;
    if (lost_.erase(path) != 0) answer.delivery = FakeAnswer::Delivery::closeAfterRequest;
    // The count is compared before it is lowered: with passing = 2 it reads 2, 1, 0, so the third
    // answer is held. Refused requests never get here and are not counted. If the same answer is
    // also marked lost, held wins because it is set last.
    if (const auto held = held_.find(path); held != held_.end() && held->second-- == 0) {
        held_.erase(held);
        answer.delivery = FakeAnswer::Delivery::held;
    }
    return answer;
}

FakeAnswer FakeAccountingService::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/setup" && request.method == "POST") {
        if (started_) return accountingRefusal(409, "ALREADY_SET_UP", "Accounting is already started");
        started_ = true;
        return jsonAnswer(201, {{"settings", {{"mode", "SIMPLE"}}}});
    }
    // Must follow "/setup", the one route here that works before the start.
    if (!started_) return accountingRefusal(409, "NOT_SET_UP", "Accounting is not started");
    if (path == "/settings" && request.method == "GET") return jsonAnswer(200, {{"settings", settings_}});
    if (path == "/home" && request.method == "GET") return readHome(request);
    if (path == "/attention" && request.method == "GET") return jsonAnswer(200, {{"items", Json(attention_)}});
    const std::string attention = "/attention/";
    if (path.starts_with(attention) && request.method == "POST") {
        // For "/attention/a1/dismiss" the id is "a1" and the action "dismiss". Another action
        // falls through to the 404 at the end.
        const std::string rest = path.substr(attention.size());
        const std::size_t slash = rest.find('/');
        const std::string id = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action == "dismiss") return settle(request, id, "dismissed");
        if (action == "retry") return settle(request, id, "posted");
    }
    if (path == "/money-moves" && request.method == "GET") return jsonAnswer(200, Json(moves_));
    if (path == "/money-moves" && request.method == "POST") return addMove(request);
    if (path == "/bank-statements/import" && request.method == "POST") return importStatement(request);
    const std::string reports = "/reports/";
    if (path.starts_with(reports) && request.method == "GET") {
        if (const auto found = reports_.find(path.substr(reports.size())); found != reports_.end()) {
            return jsonAnswer(200, found->second);
        }
    }
    return accountingRefusal(404, "ROUTE_NOT_FOUND", "No such route");
}

FakeAnswer FakeAccountingService::routeOfFamilies(const RecordedRequest& request, const std::string& path) {
    // Starting accounting is the one route a family answers before the start.
    if (started_ || path == "/setup" || path.starts_with("/api/")) {
        // Families are asked in the order they were added, and the first one to answer wins; an
        // empty result passes the request on.
        for (FakeAccountingFamily* family : families_) {
            if (std::optional<FakeAnswer> answer = family->route(request, path)) return *std::move(answer);
        }
    }
    return route(request, path);
}

std::vector<RecordedRequest> FakeAccountingService::requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : requests_) {
        if (request.path() == std::string(kRoot) + path) found.push_back(request);
    }
    return found;
}

FakeAnswer FakeAccountingService::readHome(const RecordedRequest& request) {
    // The query is searched in target, since path() leaves it out.
    if (branchRequired_ && request.target.find("branchId=") == std::string::npos) {
        return accountingRefusal(400, "BRANCH_REQUIRED", "Choose a branch");
    }
    return jsonAnswer(200, home_);
}

FakeAnswer FakeAccountingService::settle(const RecordedRequest& request, const std::string& id, const std::string& how) {
    // Settled items are looked up first: they have left attention_, so the other order would
    // answer 404 instead of 409. An id settled once stays refused even if setAttention() lists it
    // again.
    const auto settled = std::find_if(settled_.begin(), settled_.end(), [&](const Json& done) { return done["id"] == id; });
    if (settled != settled_.end()) return accountingRefusal(409, "ATTENTION_RESOLVED", "Already settled");
    const auto open = std::find_if(attention_.begin(), attention_.end(), [&](const Json& item) { return item["id"] == id; });
    if (open == attention_.end()) return accountingRefusal(404, "ATTENTION_NOT_FOUND", "No such item");
    Json done = {{"id", id}, {"how", how}};
    if (how == "dismissed") {
        const std::optional<Json> body = objectBody(request);
        // Without a body this iterator is only a filler; the next condition tests the body first
        // and never compares it.
        const auto reason = body ? body->find("reason") : Json::const_iterator();
        if (!body || reason == body->end() || !reason->is_string() || reason->get<std::string>().empty()) {
            return accountingRefusal(400, "REASON_REQUIRED", "reason required", {{"field", "reason"}});
        }
        done["reason"] = *reason;
    } else if (notRebuilt_ == id) {
        // Returns before the erase, so the item stays open and can be tried again.
        return accountingRefusal(409, "ATTENTION_NOT_REBUILT", "The entry could not be rebuilt");
    }
    attention_.erase(open);
    settled_.push_back(std::move(done));
    return jsonAnswer(200, {{"ok", true}});
}

FakeAnswer FakeAccountingService::addMove(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    const auto amount = body ? body->find("amount") : Json::const_iterator();
    if (!body || amount == body->end() || !amount->is_string()) {
        return accountingRefusal(400, "MONEY_MOVE_INVALID", "amount required", {{"field", "amount"}});
    }
    // Numbered from the size before the push, so the first move is "move-1". Other fields of the
    // body are not kept.
    Json move = {{"id", "move-" + std::to_string(moves_.size() + 1)}, {"amount", *amount}};
    moves_.push_back(move);
    return jsonAnswer(201, move);
}

FakeAnswer FakeAccountingService::importStatement(const RecordedRequest& request) {
    const std::vector<Json> parts = formParts(request);
    Json fields = Json::object();
    Json file = nullptr;
    // The part named "file" is kept whole, the others only by content. When a name repeats, the
    // last part wins.
    for (const Json& part : parts) {
        if (part["name"] == "file") file = part;
        else fields[part["name"].get<std::string>()] = part["content"];
    }
    if (file.is_null()) return accountingRefusal(400, "STATEMENT_FILE_INVALID", "file required");
    imports_.push_back({{"fields", fields}, {"file", file}});
    // The size is read after the push, so the first import is "statement-1".
    return jsonAnswer(201, {{"id", "statement-" + std::to_string(imports_.size())}});
}

}  // namespace tovera::test
