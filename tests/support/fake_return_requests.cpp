/*
 * Acts as the service's side of return requests: it takes over the cloud's handler and answers the
 * routes under kRequests. Each call is named from its path and method, counted, checked for its
 * token, offered to the scripted refusals and only then served. One stored row per request carries
 * its state from WAITING to APPROVED or REFUSED, and the id lists beside the rows give the
 * listings their order.
 */
#include "support/fake_return_requests.h"

#include <algorithm>

#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// Counted in characters, not bytes, so accented text gets the same room as plain text.
constexpr std::size_t kReasonLimit = 500;

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// A body that does not parse and one that is no object both come back empty, so callers answer a
// 400 and no exception reaches the cloud.
std::optional<Json> objectBody(const RecordedRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) return body;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. "né" is
// the three bytes 6E C3 A9; A9 masked with C0 gives 80 and is skipped, so the count is 2.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

FakeAnswer invalid(const std::string& detail) { return FakeAnswer::problem(400, "VALIDATION_ERROR", detail); }

}  // namespace

// The found handler must be kept before the own one is set, or requests to other routes would have
// nowhere to go. The new handler holds this object's address.
FakeReturnRequests::FakeReturnRequests(FakeCloud& cloud, FakeHumanService& users, MainStoreScope scope,
                                       std::string mainToken, Now now)
    : cloud_(cloud), next_(cloud.handler()), users_(users), scope_(std::move(scope)),
      mainToken_(std::move(mainToken)), now_(std::move(now)) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Fakes stacked on one cloud must go in reverse order of their making, since each puts back the
// handler it found.
FakeReturnRequests::~FakeReturnRequests() { cloud_.handleWith(next_); }

// Serves both tests and decideAnswer. It does not look at the state, which decideAnswer checks
// beforehand, and an unknown id throws.
void FakeReturnRequests::decide(const std::string& id, bool approve, const std::string& userId,
                                const std::string& userName, std::optional<std::string> reason) {
    Json& row = requests_.at(id);
    row["state"] = approve ? "APPROVED" : "REFUSED";
    row["decided_by_user_id"] = userId;
    row["decided_by_name"] = userName;
    row["decided_at"] = utcIsoText(now_());
    // An approval stores a null reason even when one was passed in.
    row["reason"] = approve || !reason ? Json(nullptr) : Json(*reason);
    decisions_.push_back(id);
}

std::optional<Json> FakeReturnRequests::request(const std::string& id) const {
    const auto found = requests_.find(id);
    if (found == requests_.end()) return std::nullopt;
    return found->second;
}

int FakeReturnRequests::callsOf(const std::string& call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

std::optional<FakeAnswer> FakeReturnRequests::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string prefix = kRequests;
    // The slash keeps longer names that merely start the same from being taken for this route.
    if (path != prefix && !path.starts_with(prefix + "/")) return next_ ? next_(request) : std::nullopt;
    std::string call;
    std::string id;
    if (path == prefix) {
        if (request.method == "POST") call = "ask";
        if (request.method == "GET") call = "list";
    } else {
        // For "r1/approve" the slash is at 2, so the id is "r1" and the action "approve". Without
        // a slash the whole rest is the id and the action stays empty.
        const std::string rest = path.substr(prefix.size() + 1);
        const std::size_t slash = rest.find('/');
        id = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty() && request.method == "GET") call = "read";
        if ((action == "approve" || action == "refuse") && request.method == "POST") call = action;
    }
    // A path under the prefix with a wrong method or action ends here and is not passed on to the
    // earlier handler.
    if (call.empty()) return FakeAnswer::problem(404, "NOT_FOUND", "No such route");
    // Counted before the token check, so refused calls count too.
    ++calls_[call];
    // The Main asks and reads with its own token; the users list and decide with theirs.
    if (call == "ask" || call == "read") {
        if (const auto refused = FakeAnswer::refusedBearer(request, mainToken_)) return *refused;
    } else if (const FakeHumanService::Account* user = bearerUser(users_, request); user == nullptr) {
        return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    } else if (!FakeHumanService::opens(*user, "returns")) {
        return FakeAnswer::problem(403, "FORBIDDEN", "Returns section required");
    }
    // Taken after the token and section checks, so a call that fails those does not use up the
    // scripted refusal.
    if (std::optional<FakeAnswer> refused = script_.takeRefusal(call)) return refused;
    // The work is done before the answer is delivered, so a lost answer still leaves its change in
    // the rows.
    return script_.deliver(call, serve(call, id, request));
}

FakeAnswer FakeReturnRequests::serve(const std::string& call, const std::string& id, const RecordedRequest& request) {
    if (call == "ask") return ask(request);
    if (call == "list") return list(request);
    // The remaining calls all name one request, so an unknown id gets its 404 once for read,
    // approve and refuse.
    const auto found = requests_.find(id);
    if (found == requests_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "Unknown return request");
    if (call == "read") return answerOf(200, found->second);
    return decideAnswer(call, found->second, request);
}

FakeAnswer FakeReturnRequests::ask(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    // A size of two together with both names rules out any further member.
    if (!body || body->size() != 2 || !body->contains("intent") || !body->contains("display") ||
        !body->at("intent").is_object() || !body->at("display").is_object()) {
        return invalid("A return request holds exactly an intent and a display");
    }
    const Json& intent = body->at("intent");
    if (intent.value("originating_terminal_id", "") != scope_.terminalId()) {
        return FakeAnswer::problem(403, "TERMINAL_DIFFERS", "Only the bound Main asks for approval");
    }
    if (intent.contains("created_by_user_id")) return invalid("The approving user is not chosen by the Main");
    if (!intent.contains("id") || !intent.at("id").is_string()) return invalid("The intent has no id");
    // Stands before the lookup of known ids, so while approval is not needed even a repeated
    // request gets this 409.
    if (!needApproval_) return FakeAnswer::problem(409, "CONFLICT", "Paid returns of this branch are done on Main");
    const std::string id = intent.at("id");
    // Must come before the waiting check: a Main repeating its request after a lost answer would
    // otherwise be refused because of its own waiting row. The row is answered as it is now,
    // possibly already decided.
    if (const auto known = requests_.find(id); known != requests_.end()) {
        if (known->second.at("intent") != intent || known->second.at("display") != body->at("display")) {
            return FakeAnswer::problem(409, "CONFLICT", "Another request holds this identity");
        }
        return answerOf(201, known->second);
    }
    const bool waiting = std::any_of(requests_.begin(), requests_.end(),
                                     [](const auto& entry) { return entry.second.at("state") == "WAITING"; });
    if (waiting) return FakeAnswer::problem(409, "CONFLICT", "Main already has an unresolved return waiting");
    const Json& display = body->at("display");
    Json row{{"id", id},
             {"state", "WAITING"},
             {"pharmacy_id", scope_.pharmacyId()},
             {"branch_id", scope_.branchId()},
             {"branch_name", branchName_ ? Json(*branchName_) : Json(nullptr)},
             {"main_terminal_id", scope_.terminalId()},
             {"order_number", display.value("order_number", Json(nullptr))},
             {"intent", intent},
             {"display", display},
             {"quote", quoter_ ? quoter_(intent) : Json(nullptr)},
             {"decided_by_user_id", nullptr},
             {"decided_by_name", nullptr},
             {"decided_at", nullptr},
             {"reason", nullptr},
             {"created_at", utcIsoText(now_())}};
    // Reached only for a new id, so order_ holds each id once.
    requests_[id] = row;
    order_.push_back(id);
    return answerOf(201, row);
}

FakeAnswer FakeReturnRequests::list(const RecordedRequest& request) const {
    // The query is what follows the path in the target. The minimum keeps substr from starting
    // past the end, which would throw.
    const std::string query = request.target.substr(std::min(request.target.size(), request.path().size()));
    Json rows = Json::array();
    if (query == "?state=WAITING") {
        // Walks order_ and not the map, which would sort by id, so the oldest request comes first.
        for (const std::string& id : order_) {
            if (requests_.at(id).at("state") == "WAITING") rows.push_back(requests_.at(id));
        }
    } else if (query == "?state=DECIDED") {
        // Runs backwards so that the latest decision comes first.
        for (auto id = decisions_.rbegin(); id != decisions_.rend(); ++id) rows.push_back(requests_.at(*id));
    } else {
        return invalid("The state is WAITING or DECIDED");
    }
    return answerOf(200, rows);
}

// The body is checked before the state, so a malformed decision on a decided request gets 400, not
// 409.
FakeAnswer FakeReturnRequests::decideAnswer(const std::string& call, Json& row, const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return invalid("A decision body is an object");
    std::optional<std::string> reason;
    if (call == "approve" && !body->empty()) return invalid("An approval carries nothing");
    if (call == "refuse") {
        // Both an empty object and one with just "reason" pass; a null reason is then refused
        // because it is not text.
        if (body->size() > 1 || (body->size() == 1 && !body->contains("reason"))) return invalid("Only a reason");
        if (body->contains("reason")) {
            const Json& given = body->at("reason");
            if (!given.is_string() || characters(given.get<std::string>()) > kReasonLimit) {
                return invalid("A reason is text of at most 500 characters");
            }
            reason = given.get<std::string>();
        }
    }
    if (row.at("state") != "WAITING") {
        return FakeAnswer::problem(409, "CONFLICT", "The return request was already decided");
    }
    // The pointer is not null here, as handle has already answered 401 for a request without a
    // user.
    const FakeHumanService::Account& user = *bearerUser(users_, request);
    decide(row.at("id"), call == "approve", user.id, user.displayName, reason);
    // The row refers to the stored entry that decide has just changed, so the answer shows the
    // decision.
    return answerOf(200, row);
}

}  // namespace tovera::test
