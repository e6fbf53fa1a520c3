/*
 * Answers the branch routes from state held in memory. A request first meets any one-time refusal
 * for its path, then the route and bearer checks, then the handler that does the work; a one-time
 * delivery fault is put on the finished answer. Uploads drive most of the state: an envelope is
 * stored, judged by script, earlier rejection or callback, and once applied its echoes join the
 * feed that the change and cursor routes read. Feed revisions count from 1 without gaps, so a
 * revision is its index plus one.
 */
#include "support/fake_branch_service.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <set>

#include "protocol/core/wire_json.h"
#include "protocol/sync/main_heartbeat_report.h"
#include "support/bundle_receipts.h"

namespace tovera::test {
namespace {

// Stamps feed changes, hints and cursors. Receipts take their time from servedAt_ instead, so
// setting the service's time leaves these stamps as they are.
constexpr char kServedAt[] = "2025-03-05T12:00:00Z";

// Without a query, find gives npos and substr returns the whole target.
std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The value of one query parameter; the fake's clients send only unreserved characters in them.
std::optional<std::string> queryValue(const std::string& target, const std::string& name) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::size_t start = question + 1;
    // A name that is present without "=" or with nothing after it yields an empty string, while an
    // absent name yields nullopt. The first match wins. When no "&" is left, end is the target's
    // size, so the next start lies beyond it and the loop stops.
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('&', start), target.size());
        const std::string pair = target.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) return equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return std::nullopt;
}

// The prefix is 24 characters and the padded revision 12, which with the terminating null fills
// the 37 bytes. Revision 7 ends in "000000000007", so ids are repeatable from run to run.
std::string changeId(std::size_t revision) {
    char text[37];
    std::snprintf(text, sizeof text, "fb000000-0000-4000-8000-%012zu", revision);
    return text;
}

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

}  // namespace

// The handler captures this object's address, which is why the class can't be copied and the
// destructor has to take the handler away.
FakeBranchService::FakeBranchService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), scope_(std::move(scope)), token_(std::move(token)) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Runs before the members are destroyed, so no later request reaches them through the captured
// pointer. The cloud has to outlive this object.
FakeBranchService::~FakeBranchService() { cloud_.handleWith({}); }

void FakeBranchService::answerEnvelope(const std::string& envelopeId, std::string status,
                                       std::optional<std::string> errorCode) {
    scripted_[envelopeId].push_back({std::move(status), std::move(errorCode)});
}

// Counts from the cloud's record of requests, so uploads refused while paused or by refuseNext
// count too. Each recorded bundle body is restored as an envelope to read its id.
int FakeBranchService::uploadsOf(const std::string& envelopeId) const {
    return static_cast<int>(std::count_if(cloud_.requests().begin(), cloud_.requests().end(), [&](const auto& request) {
        return pathOf(request.target) == kBundles && OperationEnvelope::restore(request.body).id() == envelopeId;
    }));
}

std::int64_t FakeBranchService::appendChange(Json change, const std::string& correlationId) {
    // The next revision is one past the current size: with 4 changes in the feed, the new one is
    // 5.
    const std::size_t revision = feed_.size() + 1;
    Json filled{{"id", changeId(revision)},
                {"branch_id", scope_.branchId()},
                {"branch_revision", std::to_string(revision)},
                {"operation", "UPSERT"},
                {"correlation_id", correlationId},
                {"created_at", kServedAt}};
    // The caller's keys are laid over the defaults, so a change can set its own operation, such as
    // something other than UPSERT.
    for (auto& [key, value] : change.items()) filled[key] = value;
    feed_.push_back(std::move(filled));
    return static_cast<std::int64_t>(revision);
}

void FakeBranchService::hint(const std::optional<std::string>& type) {
    if (!type) {
        cloud_.push("event: connected\ndata: {\"status\":\"connected\"}\n\n");
        return;
    }
    const Json data{{"type", *type}, {"payload", Json::object()}, {"timestamp", kServedAt}};
    // The blank line made by the second newline ends the event in the stream format; without it a
    // client would keep waiting for more.
    cloud_.push("event: message\ndata: " + WireJson::javascript(data) + "\n\n");
}

void FakeBranchService::requiredWork(std::string path, std::vector<Json> items) {
    work_[std::move(path)] = std::move(items);
}

void FakeBranchService::stockElsewhere(const std::string& productId, std::vector<Json> alsoAt) {
    elsewhere_[productId] = std::move(alsoAt);
}

FakeAnswer FakeBranchService::alsoAt(const RecordedRequest& request) const {
    // The list is decoded before it is split, because a client may send its commas as %2C.
    const std::string asked = QByteArray::fromPercentEncoding(
                                  QByteArray::fromStdString(queryValue(request.target, "productIds").value_or("")))
                                  .toStdString();
    std::vector<std::string> ids;
    // A trailing comma adds no id, but an empty place between two commas does: "a,,b" gives "a",
    // "" and "b".
    for (std::size_t start = 0; start < asked.size();) {
        const std::size_t end = std::min(asked.find(',', start), asked.size());
        ids.push_back(asked.substr(start, end - start));
        start = end + 1;
    }
    const std::set<std::string> distinct(ids.begin(), ids.end());
    // Duplicates show as a set smaller than the list: three ids with one repeated leave two in the
    // set, and the request is refused.
    if (ids.empty() || ids.size() > 24 || distinct.size() != ids.size()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "Send 1 to 24 different products");
    }
    Json products = Json::array();
    for (const std::string& id : ids) {
        // A product that was given no stock here is left out of the answer rather than listed with
        // an empty array.
        if (const auto found = elsewhere_.find(id); found != elsewhere_.end()) {
            products.push_back(Json{{"productId", id}, {"alsoAt", found->second}});
        }
    }
    return jsonAnswer(200, Json{{"products", products}});
}

void FakeBranchService::deliverNext(std::string path, FakeAnswer::Delivery how) {
    drops_[std::move(path)] = how;
}

void FakeBranchService::refuseNext(std::string path, FakeAnswer answer) {
    refusals_.insert_or_assign(std::move(path), std::move(answer));
}

std::optional<FakeAnswer> FakeBranchService::handle(const RecordedRequest& request) {
    const std::string path = pathOf(request.target);
    // A planned refusal comes before the route and token checks, so it also works for a path this
    // service doesn't serve. It is used once, and a delivery fault planned for the same path stays
    // for the next request.
    if (const auto refusal = refusals_.find(path); refusal != refusals_.end()) {
        FakeAnswer answer = std::move(refusal->second);
        refusals_.erase(refusal);
        return answer;
    }
    std::optional<FakeAnswer> answer = serve(request.method, path, request);
    // An unserved route returns before the faults are looked at, so a fault planned for it is not
    // used up.
    if (!answer) return std::nullopt;
    // The fault is applied after serve has done its work, so the state has already changed even
    // when the client never gets the answer. It also falls on an answer that refuses the request.
    if (const auto drop = drops_.find(path); drop != drops_.end()) {
        answer->delivery = drop->second;
        drops_.erase(drop);
    }
    return answer;
}

std::optional<FakeAnswer> FakeBranchService::serve(const std::string& method, const std::string& path,
                                                   const RecordedRequest& request) {
    const bool post = method == "POST";
    const bool get = method == "GET";
    const auto required = get ? workAt(path) : std::nullopt;
    const bool served = (post && (path == kBundles || path == kCursors || path == kHeartbeat)) ||
                        (get && (path == kChanges || path == kEvents || path == alsoAtPath())) ||
                        (get && (path == kCallCenterOrders || path == kCallCenterRefreshes)) || required.has_value();
    // The route is settled before the token is checked; otherwise a request meant for the cloud's
    // script would be refused here for its bearer token.
    if (!served) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (path == kBundles) return upload(request.body);
    if (path == kChanges) return changes(request);
    if (path == kCursors) return cursor(request.body);
    if (path == kHeartbeat) return heartbeat(request.body);
    if (path == kEvents) return FakeAnswer::eventStream();
    if (path == alsoAtPath()) return alsoAt(request);
    if (path == kCallCenterOrders || path == kCallCenterRefreshes) return jsonAnswer(200, Json::array());
    // With the fixed routes answered above, only a required-work match can have made the request
    // served, so the optional holds a value here.
    return work(*required->first, required->second, request);
}

// This is the highest sequence, not an unbroken run: with 1, 2 and 5 applied it gives 5.
std::int64_t FakeBranchService::appliedThrough() const {
    std::int64_t highest = 0;
    for (const std::string& id : applied_) highest = std::max(highest, originals_.at(id).localSequence().value());
    return highest;
}

FakeAnswer FakeBranchService::upload(const std::string& body) {
    // Stands before the envelope is stored, so a paused upload leaves no trace in originals_ and
    // doesn't use up a scripted answer.
    if (uploadsPaused_) return FakeAnswer::problem(503, "UPLOADS_PAUSED", "Uploads are paused");
    const OperationEnvelope sent = OperationEnvelope::restore(body);
    const std::string& id = sent.id();
    // The service keeps one envelope per local sequence of a terminal.
    for (const auto& [knownId, known] : originals_) {
        // Sending the same id again passes. Another id at a held sequence is refused even if the
        // first envelope was rejected, because envelopes are stored before they are judged.
        if (knownId != id && known.localSequence().value() == sent.localSequence().value()) {
            return FakeAnswer::problem(409, "CONFLICT", "Local sequence already holds another envelope");
        }
    }
    // try_emplace keeps the envelope already stored under this id, so a second upload with a
    // changed body is still judged and receipted by the first.
    const OperationEnvelope& envelope = originals_.try_emplace(id, sent).first->second;
    const auto last = answered_.find(id);
    const bool alreadyApplied = last != answered_.end() && last->second.status == "APPLIED";
    // An applied envelope skips the whole decision, so sending it again appends no echoes and
    // leaves any remaining scripted answers unused.
    if (!alreadyApplied) {
        std::vector<Scripted>& script = scripted_[id];
        // The default is to apply. A scripted answer comes first, then a standing rejection, then
        // the judge.
        Scripted answer{"APPLIED", std::nullopt};
        if (!script.empty()) {
            answer = script.front();
            script.erase(script.begin());
        } else if (last != answered_.end() && last->second.status == "REJECTED") {
            // A rejection stands until the script says otherwise.
            answer = last->second;
        } else if (judge_) {
            // A code from the judge becomes a rejection that later uploads repeat without asking
            // the judge again.
            if (std::optional<std::string> code = judge_(envelope)) answer = {"REJECTED", std::move(code)};
        }
        // Any other status changes neither the applied list nor the feed.
        if (answer.status == "APPLIED") {
            applied_.push_back(id);
            if (echo_) {
                // Echoes join the feed before the receipt is made, so its revision covers them:
                // with the head at 4 and two echoes, the receipt reports "6".
                for (Json& change : echo_(envelope)) appendChange(std::move(change), id);
            }
        }
        answered_.insert_or_assign(id, answer);
    }
    const Scripted& answer = answered_.at(id);
    // Everything but a rejection answers 201, including a repeat of an applied envelope.
    return jsonAnswer(answer.status == "REJECTED" ? 422 : 201, receipt(envelope, answer));
}

std::vector<OperationEnvelope> FakeBranchService::appliedEnvelopes() const {
    std::vector<OperationEnvelope> envelopes;
    for (const std::string& id : applied_) envelopes.push_back(originals_.at(id));
    return envelopes;
}

Json FakeBranchService::receipt(const OperationEnvelope& envelope, const Scripted& answer) const {
    Json receipt = receiptEchoing(envelope, answer.status);
    receipt["error_code"] = answer.errorCode ? Json(*answer.errorCode) : Json(nullptr);
    // Reads the head at the time of answering, so a repeated upload reports a later revision if
    // the feed has grown since.
    receipt["resulting_branch_revision"] = answer.status == "APPLIED" ? Json(std::to_string(revision())) : Json(nullptr);
    receipt["server_time"] = servedAt_();
    return receipt;
}

FakeAnswer FakeBranchService::changes(const RecordedRequest& request) const {
    // A request without branch_id is refused too, since an empty optional never equals the scope's
    // id.
    if (queryValue(request.target, "branch_id") != scope_.branchId()) {
        return FakeAnswer::problem(403, "FOREIGN_BRANCH", "Branch is not the Main's");
    }
    const std::int64_t since = std::stoll(queryValue(request.target, "since_revision").value_or("0"));
    const std::int64_t limit = std::stoll(queryValue(request.target, "limit").value_or("100"));
    Json page = Json::array();
    // Revisions start after since_revision and stop at the limit or the head: since 3 with limit 2
    // gives revisions 4 and 5, at indexes 3 and 4. A reader already at the head gets an empty
    // array.
    for (std::int64_t revision = since + 1; revision <= this->revision() && revision <= since + limit; ++revision) {
        page.push_back(feed_.at(static_cast<std::size_t>(revision - 1)));
    }
    return jsonAnswer(200, page);
}

FakeAnswer FakeBranchService::cursor(const std::string& body) {
    const Json request = Json::parse(body);
    if (request.at("terminal_id") != scope_.terminalId() || request.at("branch_id") != scope_.branchId()) {
        return FakeAnswer::problem(403, "FOREIGN_TERMINAL", "Cursor is not this Main's");
    }
    const std::int64_t revision = std::stoll(request.at("last_applied_revision").get<std::string>());
    // A cursor equal to the head is accepted.
    if (revision > this->revision()) return FakeAnswer::problem(409, "CURSOR_AHEAD", "Cursor is beyond the feed's head");
    // The cursor never moves back: after 7, a request for 5 is answered with "7". The row version
    // still goes up, as it counts accepted requests.
    acknowledged_ = std::max(acknowledged_, revision);
    ++cursorVersion_;
    return jsonAnswer(200, Json{{"terminal_id", scope_.terminalId()},
                                {"branch_id", scope_.branchId()},
                                {"last_applied_revision", std::to_string(acknowledged_)},
                                {"client_schema_version", "1"},
                                {"row_version", std::to_string(cursorVersion_)},
                                {"last_acknowledged_at", kServedAt},
                                {"created_at", kServedAt},
                                {"updated_at", kServedAt}});
}

FakeAnswer FakeBranchService::heartbeat(const std::string& body) {
    // Read as the service reads a heartbeat: an object with the Main's state and its terminals.
    Json report;
    try {
        report = Json::parse(body);
    } catch (const Json::exception&) {
        // Null fails the object check below, so a body that can't be parsed gets the same 400 as
        // one of the wrong shape.
        report = nullptr;
    }
    // Tells whether the key is present and its value passes the given type test.
    const auto has = [&report](const char* key, bool (Json::*kind)() const noexcept) {
        const auto found = report.find(key);
        return found != report.end() && ((*found).*kind)();
    };
    // is_object is tested first, so the key lookups run only on an object. businessDate needs only
    // to be present, so null passes. The size of children is read last, once it is known to be an
    // array.
    const bool read = report.is_object() && has("appVersion", &Json::is_string) && has("platform", &Json::is_string) &&
                      has("deviceName", &Json::is_string) && report.contains("businessDate") &&
                      has("businessDayOpen", &Json::is_boolean) && has("pendingUploads", &Json::is_number_integer) &&
                      has("capabilities", &Json::is_array) && has("children", &Json::is_array) &&
                      report.at("children").size() <= MainHeartbeatReport::kChildLimit;
    if (!read) return FakeAnswer::problem(400, "INVALID_REQUEST", "Heartbeat body is not a Main heartbeat");
    // Only accepted reports are kept; a refused body leaves heartbeats_ unchanged.
    heartbeats_.push_back(std::move(report));
    return FakeAnswer::empty(204);
}

std::optional<std::pair<const std::vector<Json>*, std::optional<std::string>>> FakeBranchService::workAt(
    const std::string& path) const {
    // A full match wins, so a list registered at a longer path isn't taken for an item of a
    // shorter one. The pointer refers into work_ and is used within the same request.
    if (const auto list = work_.find(path); list != work_.end()) return std::pair{&list->second, std::nullopt};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    auto list = work_.find(path.substr(0, slash));
    // A list may be registered with a trailing slash: for "/a/b/7" the lookup tries "/a/b", then
    // "/a/b/", with "7" as the item id.
    if (list == work_.end()) list = work_.find(path.substr(0, slash + 1));
    if (list == work_.end()) return std::nullopt;
    return std::pair{&list->second, std::optional<std::string>(path.substr(slash + 1))};
}

FakeAnswer FakeBranchService::work(const std::vector<Json>& items, const std::optional<std::string>& itemId,
                                   const RecordedRequest& request) const {
    if (itemId) {
        for (const Json& item : items) {
            if (item.at("id") == *itemId) return jsonAnswer(200, item);
        }
        return FakeAnswer::problem(404, "NOT_FOUND", "Not found");
    }
    const std::optional<std::string> after = queryValue(request.target, "after_id");
    Json page = Json::array();
    // Without after_id the page starts at the first item.
    bool passed = !after.has_value();
    for (const Json& item : items) {
        if (passed) page.push_back(item);
        // Checked after the push, so the named item itself is left out: of a, b and c, after_id=a
        // gives b and c. An id that isn't in the list gives an empty page.
        if (after && item.at("id") == *after) passed = true;
    }
    return jsonAnswer(200, page);
}

}  // namespace tovera::test
