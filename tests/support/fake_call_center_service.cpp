/*
 * Serves the pending lists and refresh completions by placing its own handler in front of the one
 * the cloud already had. Tests feed it with order() and refresh(); requests then reach handle(),
 * which passes completions on to complete(). Decisions do not come over these routes: the code
 * that applies an operation envelope calls changes(), which marks the order decided and so takes
 * it out of the next pending list. Settled orders and refreshes stay stored, and the lists filter
 * them out.
 */
#include "support/fake_call_center_service.h"

#include <algorithm>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"

namespace tovera::test {
namespace {

constexpr const char* kOrders = FakeBranchService::kCallCenterOrders;
constexpr const char* kRefreshes = FakeBranchService::kCallCenterRefreshes;
constexpr std::string_view kRefreshPrefix = "/api/v1/pos/call-center/inventory-refreshes/";

}  // namespace

FakeCallCenterService::FakeCallCenterService(FakeCloud& cloud, MainStoreScope scope, std::string token,
                                             CaughtUp caughtUp)
    : cloud_(cloud),
      scope_(std::move(scope)),
      token_(std::move(token)),
      caughtUp_(std::move(caughtUp)),
      next_(cloud.handler()) {
    // next_ was read in the initialiser list, before this call replaces the cloud's handler; read
    // afterwards, it would hold this lambda and call itself.
    cloud_.handleWith([this](const RecordedRequest& request) {
        if (std::optional<FakeAnswer> answer = handle(request)) return answer;
        return next_ ? next_(request) : std::nullopt;
    });
}

// Puts back the handler found at construction, whatever is installed by now, so fakes stacked on
// one cloud have to be destroyed in reverse order.
FakeCallCenterService::~FakeCallCenterService() { cloud_.handleWith(next_); }

void FakeCallCenterService::order(Json view) {
    const std::string id = stringField(view, "id");
    // Keeps the order of placement for the pending list, since orders_ sorts by id.
    orderIds_.push_back(id);
    orders_.insert_or_assign(id, std::move(view));
}

void FakeCallCenterService::refresh(const std::string& requestId) { refreshes_.push_back(requestId); }

std::optional<Json> FakeCallCenterService::completion(const std::string& requestId) const {
    const auto found = completed_.find(requestId);
    return found == completed_.end() ? std::nullopt : std::optional(found->second);
}

int FakeCallCenterService::completionsOf(const std::string& requestId) const {
    const auto found = completions_.find(requestId);
    return found == completions_.end() ? 0 : found->second;
}

std::optional<FakeAnswer> FakeCallCenterService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const bool ours = path == kOrders || path == kRefreshes || path.starts_with(kRefreshPrefix);
    if (!ours) return std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (request.method == "GET" && path == kOrders) {
        Json pending = Json::array();
        for (const std::string& id : orderIds_) {
            if (memberIs(orders_.at(id), "state", "PENDING")) pending.push_back(orders_.at(id));
        }
        return FakeAnswer::json(200, WireJson::javascript(pending));
    }
    if (request.method == "GET" && path == kRefreshes) {
        Json pending = Json::array();
        for (const std::string& id : refreshes_) {
            // A completed refresh stays in refreshes_ so that complete() still recognises a
            // repeated POST for it.
            if (completed_.contains(id)) continue;
            pending.push_back(Json{{"request_id", id}, {"branch_id", scope_.branchId()}, {"sync_mode", "NORMAL"}});
        }
        return FakeAnswer::json(200, WireJson::javascript(pending));
    }
    const std::string rest = path.substr(kRefreshPrefix.size());
    const std::size_t slash = rest.find('/');
    // For "r1/result" the slash is at 2 and the id is "r1"; the remainder must equal "/result", so
    // "r1/result/x" ends in the 404.
    if (request.method == "POST" && slash != std::string::npos && rest.substr(slash) == "/result") {
        return complete(rest.substr(0, slash), request.body);
    }
    return FakeAnswer::problem(404, "NOT_FOUND", "No such call-centre route");
}

FakeAnswer FakeCallCenterService::complete(const std::string& requestId, const std::string& body) {
    if (std::find(refreshes_.begin(), refreshes_.end(), requestId) == refreshes_.end()) {
        return FakeAnswer::problem(404, "NOT_FOUND", "No such refresh");
    }
    // A repeat gets the stored completion before its proof is read, so a retry succeeds even when
    // the service has moved on since.
    if (const auto done = completed_.find(requestId); done != completed_.end()) {
        return FakeAnswer::json(200, WireJson::javascript(done->second));
    }
    const Json proof = syncObject(body);
    const std::string sequence = stringField(proof, "last_committed_local_sequence");
    const std::string revision = stringField(proof, "last_applied_branch_revision");
    const auto [applied, acknowledged] = caughtUp_();
    // Compared as decimal text and for equality: with (12, 7) held, only "12" and "7" pass. A
    // proof that is ahead is refused just like one that is behind, and nothing is stored, so the
    // caller can try again.
    if (sequence != std::to_string(applied) || revision != std::to_string(acknowledged)) {
        const Json problem{{"status", 409},
                           {"code", "CONFLICT"},
                           {"detail", "Routine sync must be reconciled first"},
                           {"details", {{"reason", "ROUTINE_SYNC_RECONCILIATION_REQUIRED"}}}};
        return FakeAnswer::json(409, WireJson::javascript(problem));
    }
    // Reached once per refresh, because the completion stored below answers later posts.
    ++completions_[requestId];
    Json completion{{"id", requestId},
                    {"branch_id", scope_.branchId()},
                    {"main_terminal_id", scope_.terminalId()},
                    {"sync_mode", "NORMAL"},
                    {"state", "COMPLETED"},
                    {"last_committed_local_sequence", sequence},
                    {"last_applied_branch_revision", revision},
                    {"completed_at", "2025-03-05T12:00:00Z"},
                    {"inventory", Json::array()}};
    completed_.insert_or_assign(requestId, completion);
    return FakeAnswer::json(200, WireJson::javascript(completion));
}

// Changes state as well as reporting it: a second call for the same request finds it no longer
// PENDING and returns nothing. Approvals without a call-centre request id, unknown requests and
// other operation types also return nothing.
std::vector<Json> FakeCallCenterService::changes(const OperationEnvelope& envelope) {
    const std::string& type = envelope.operation().operationType();
    const Json payload = envelope.payload();
    const bool approval = type == "ORDER_APPROVAL" && payload.contains("call_center_request_id");
    const bool rejection = type == "CALL_CENTER_ORDER_REJECTION";
    if (!approval && !rejection) return {};
    const std::string requestId = stringField(payload, approval ? "call_center_request_id" : "request_id");
    const auto found = orders_.find(requestId);
    if (found == orders_.end() || !memberIs(found->second, "state", "PENDING")) return {};
    Json& view = found->second;
    Json result{{"request_id", requestId},
                {"order_id", view.at("order_id")},
                {"bundle_id", envelope.id()},
                {"state", approval ? "APPROVED" : "REJECTED"}};
    if (rejection) {
        result["code"] = payload.at("code");
        result["commit_state"] = payload.at("commit_state");
    }
    // Taking the state from the result keeps the stored view and the echoed change in agreement.
    view["state"] = result.at("state");
    view["result"] = result;
    return {Json{{"entity_type", "CALL_CENTER_ORDER_REQUEST"},
                 {"entity_id", requestId},
                 {"schema_version", "1"},
                 {"payload", result}}};
}

}  // namespace tovera::test
