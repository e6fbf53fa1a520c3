/*
 * Answers a Main's Full Sync calls in memory, behind a FakeCloud handler that passes requests it
 * has no route for on to the handler installed before it. A request goes from handle to route,
 * which names it, then to serve, which reads the body and calls the step that checks and changes a
 * Run. A run is paused from REQUESTED to RECONCILING, has a checkpoint captured, and is completed
 * to SUCCEEDED; a failure and a retry start it again under a higher attempt. Session transitions,
 * day openings and counts then spend the succeeded run through consume, which moves it to
 * CONSUMED. Repeated calls are recognised by run id, body hash, checkpoint id or request id, so a
 * caller that lost an answer can ask again.
 */
#include "support/fake_full_sync_service.h"

#include <algorithm>

#include <stdexcept>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "support/fake_branch_service.h"

namespace tovera::test {
namespace {

constexpr char kServedAt[] = "2025-03-05T12:00:00Z";
constexpr char kRunsPrefix[] = "/api/v1/sync/full-sync/runs/";
constexpr char kPagesMarker[] = "/pages/";
constexpr char kStale[] = "CHECKPOINT_STALE";
constexpr char kStateConflict[] = "FULL_SYNC_STATE_CONFLICT";

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

FakeAnswer problem(int status, const std::string& code, const std::string& detail) {
    return FakeAnswer::problem(status, code, detail);
}

FakeAnswer notFound() { return problem(404, "NOT_FOUND", "Full Sync run not found"); }

FakeAnswer foreignBranch() { return problem(403, "FOREIGN_BRANCH", "Branch is not the Main's"); }

// Capture, completion, failure, retry and refresh share this code when the run's state or attempt
// does not allow them; pause and the consumers answer with codes of their own.
FakeAnswer stateConflict(const std::string& detail) { return problem(409, kStateConflict, detail); }

// The manifest's sequence text and the reported one are the same value.
bool sameSequence(const Json& manifest, const char* key, const std::string& reported) {
    return ProtocolInt64::parse(manifest.at(key).get<std::string>()) == ProtocolInt64::parse(reported);
}

}  // namespace

// A FAILED run still holds the gate, so a new run is refused until the failed one is retried and
// finished. After success the reason decides whether the gate stays held until the run is spent or
// superseded.
bool FakeFullSyncService::Run::holdsGate() const {
    if (state == "SUCCEEDED") return holdsGateWhenSucceeded(reason);
    return state != "CONSUMED" && state != "SUPERSEDED";
}

FakeFullSyncService::FakeFullSyncService(FakeCloud& cloud, MainStoreScope scope, std::string sessionId,
                                         std::string token)
    : cloud_(cloud),
      next_(cloud.handler()),
      scope_(std::move(scope)),
      sessionId_(std::move(sessionId)),
      token_(std::move(token)) {
    // The earlier handler was copied into next_ in the initialiser list, before this call replaces
    // it. The lambda keeps a plain pointer to this object, so the object must stay in place for as
    // long as the handler is installed.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction, whatever is installed by now. Fakes stacked on one
// cloud therefore have to be destroyed in the reverse order of their construction, or a handler
// still in use is replaced.
FakeFullSyncService::~FakeFullSyncService() { cloud_.handleWith(next_); }

// Once a record is kept here, openDay answers from it instead of making up a new day, and
// startCount locks it. The record is held by value, so later changes to the caller's own Json do
// not reach it; announce gets the record after each lock.
void FakeFullSyncService::keepBranchDay(Json control, std::function<void(const Json&)> announce) {
    branchDay_ = std::move(control);
    announceDay_ = std::move(announce);
}

// A held gate is a mistake in the test's set-up here, so it throws, where requestRun answers the
// same condition with a 409.
std::string FakeFullSyncService::startServerRun(FullSyncReason reason) {
    if (gateHeld()) throw std::logic_error("the branch's Full Sync gate is held");
    runs_.push_back(Run{.id = newId(), .reason = reason});
    return runs_.back().id;
}

std::optional<FullSyncRun> FakeFullSyncService::run(const std::string& runId) const {
    const Run* found = find(runId);
    if (found == nullptr) return std::nullopt;
    // The run goes through its wire text and the protocol's decoder, so a test sees it in the form
    // a client would decode, not as the internal record.
    return FullSyncRun::decode(WireJson::javascript(runJson(*found)));
}

// Refused calls are listed too, since handle records each routed call whatever its status.
// Requests passed on to the next handler are not.
std::vector<std::string> FakeFullSyncService::callNames() const {
    std::vector<std::string> names;
    for (const Call& call : calls_) names.push_back(call.name);
    return names;
}

bool FakeFullSyncService::bootstrapConsumed() const {
    for (const Run& run : runs_) {
        // consume sets consumedRequestId only when a proof is spent, and a consumed run can be
        // neither retried nor refreshed, so the mark stays.
        if (run.reason == FullSyncReason::bootstrap && run.consumedRequestId) return true;
    }
    return false;
}

std::optional<FakeAnswer> FakeFullSyncService::handle(const RecordedRequest& request) {
    // This stands before routing because bundle uploads belong to another handler: without it they
    // would fall through to next_ and be accepted while a finished run waits to be spent. The
    // refusal is not recorded in calls_.
    if (request.method == "POST" && request.path() == FakeBranchService::kBundles && holdsUploads()) {
        return problem(503, "UPLOADS_PAUSED", "A completed Full Sync holds the branch until its proof is spent");
    }
    const std::optional<Route> routed = route(request);
    if (!routed) return next_ ? next_(request) : std::nullopt;
    FakeAnswer answer;
    try {
        // The token is checked only after the route is known, so a call refused for its bearer
        // token still appears in calls_ with its status.
        const std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_);
        answer = refused ? *refused : serve(*routed, request);
    } catch (const ToveraFailure& failure) {
        // Failures raised while reading the request become a 400 instead of escaping into the
        // cloud. The steps read their fields before they change a run, so a malformed body leaves
        // the run as it was.
        answer = problem(400, "INVALID_REQUEST", failure.message());
    } catch (const Json::exception& failure) {
        answer = problem(400, "INVALID_REQUEST", failure.what());
    }
    calls_.push_back({routed->name, routed->runId, answer.status});
    // The drop is applied after serve has done its work, so the state change stands and only the
    // delivery of the answer is altered. The entry is erased at once: the next call with that name
    // is delivered normally, which lets a test check the repeat.
    if (const auto drop = drops_.find(routed->name); drop != drops_.end()) {
        answer.delivery = drop->second;
        drops_.erase(drop);
    }
    return answer;
}

std::optional<FakeFullSyncService::Route> FakeFullSyncService::route(const RecordedRequest& request) const {
    const std::string path = request.path();
    const bool post = request.method == "POST";
    if (post && path == kRuns) return Route{"request", std::nullopt};
    if (request.method == "GET" && path == kActive) return Route{"active", std::nullopt};
    if (post && path == kCapture) return Route{"capture", std::nullopt};
    if (request.method == "GET" && path.starts_with(kCapture) && path.find(kPagesMarker) != std::string::npos) {
        return Route{"page", std::nullopt};
    }
    if (post && path == kBootstrap) return Route{"bootstrap", std::nullopt};
    if (post && path == kLogout) return Route{"logout", std::nullopt};
    if (post && path == kCountStart) return Route{"count-start", std::nullopt};
    // The branch id is part of the compared path, so an open-day call for another branch matches
    // no route and goes to the next handler.
    if (post && path == "/api/v1/inventory/branches/" + scope_.branchId() + "/open-day") {
        return Route{"open-day", std::nullopt};
    }
    // The fixed paths were compared first, so none of them can be mistaken here for a run id.
    if (!path.starts_with(kRunsPrefix)) return std::nullopt;
    // sizeof counts the terminating zero of the array, hence the minus one. For a path ending in
    // "runs/R/pause" the rest is "R/pause", the run id is "R" and the action "pause".
    const std::string rest = path.substr(sizeof kRunsPrefix - 1);
    const std::size_t slash = rest.find('/');
    const std::string runId = rest.substr(0, slash);
    if (slash == std::string::npos) {
        return request.method == "GET" ? std::optional<Route>(Route{"read", runId}) : std::nullopt;
    }
    const std::string action = rest.substr(slash + 1);
    // A deeper path such as "R/pause/x" gives the action "pause/x", which is not in the list, so
    // it is left to the next handler rather than answered with a 404.
    if (!post || !isOneOf(action, {"pause", "failure", "retry", "complete", "refresh"})) return std::nullopt;
    return Route{action, runId};
}

FakeAnswer FakeFullSyncService::serve(const Route& route, const RecordedRequest& request) {
    if (route.name == "active") {
        // The whole target is compared, query included. A missing branch_id, another branch or an
        // additional parameter all get the foreign-branch answer.
        if (request.target != std::string(kActive) + "?branch_id=" + scope_.branchId()) {
            return foreignBranch();
        }
        return active();
    }
    if (route.name == "page") return page(request).value_or(problem(404, "NOT_FOUND", "Checkpoint not found"));
    if (route.name == "read") {
        const Run* found = find(*route.runId);
        return found == nullptr ? notFound() : runAnswer(200, *found);
    }
    // Parsing waits until the GET routes have returned, as those carry no body to parse; an empty
    // body there would otherwise end as a 400.
    const Json body = Json::parse(request.body);
    if (route.name == "request") return requestRun(body);
    if (route.name == "capture") return capture(body);
    if (route.name == "bootstrap") return sessionTransition(body, FullSyncReason::bootstrap);
    if (route.name == "logout") return sessionTransition(body, FullSyncReason::logout);
    if (route.name == "open-day") return openDay(body);
    if (route.name == "count-start") return startCount(body);
    // The routes left at this point all come from the runs prefix, where route always fills in the
    // run id, so the optional can be read without a check.
    Run* found = find(*route.runId);
    if (found == nullptr) return notFound();
    if (route.name == "pause") return pause(*found, body);
    if (route.name == "complete") return complete(*found, body);
    // Pause and completion recognise a repeat by the hash of their body. Failure, retry and
    // refresh carry a request_id instead, and once keeps their answers under it.
    return once(route, *found, body);
}

FakeAnswer FakeFullSyncService::requestRun(const Json& body) {
    const std::string runId = uuidField(body, "run_id");
    const FullSyncReason reason = parseFullSyncReason(stringField(body, "reason"));
    if (stringField(body, "branch_id") != scope_.branchId()) return foreignBranch();
    // The existing run is looked up before the gate is tested, because that run may itself hold
    // the gate and its own repeat would then be refused. A repeat answers 201 with the run as it
    // stands now, not as it was when created.
    if (const Run* existing = find(runId)) {
        if (existing->reason != reason) return problem(409, "REQUEST_ID_CONFLICT", "Run exists with another reason");
        return runAnswer(201, *existing);
    }
    if (gateHeld()) return problem(409, "FULL_SYNC_ACTIVE", "Another Full Sync run holds the branch");
    runs_.push_back(Run{.id = runId, .reason = reason});
    return runAnswer(201, runs_.back());
}

// Searches from the newest run back and reports only unfinished attempts. A FAILED or SUCCEEDED
// run may hold the gate and still not show here; with no match the body is a JSON null under
// status 200.
FakeAnswer FakeFullSyncService::active() const {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        if (run->state == "REQUESTED" || run->state == "RECONCILING") return runAnswer(200, *run);
    }
    return FakeAnswer::json(200, "null");
}

FakeAnswer FakeFullSyncService::pause(Run& run, const Json& body) {
    const int attempt = attemptField(body, "retry_count");
    const std::string sequence = int64Field(body, "last_committed_local_sequence").toWire();
    const std::string hash = WireJson::bundleHash(body);
    if (!memberIsTrue(body, "in_flight_zero")) return problem(422, "UPLOADS_IN_FLIGHT", "Uploads are still in flight");
    // The repeat test comes before the state test, since the first pause has already moved the run
    // to RECONCILING. The same body for attempt 0 is answered again even after completion, while a
    // different body for attempt 0 gets the 409.
    if (attempt == run.retryCount && run.pauseHash == hash) return runAnswer(200, run);
    if (attempt != run.retryCount || run.state != "REQUESTED") {
        return problem(409, "FULL_SYNC_PAUSE_CONFLICT", "Pause differs from the attempt's pause");
    }
    run.state = "RECONCILING";
    run.pauseSequence = sequence;
    run.pauseHash = hash;
    return runAnswer(200, run);
}

FakeAnswer FakeFullSyncService::capture(const Json& body) {
    // Lower-cased because it is the map key; complete lowers its checkpoint id the same way, so
    // both find the same entry whatever case was sent.
    const std::string checkpointId = lowerAscii(uuidField(body, "checkpoint_id"));
    const std::string runId = uuidField(body, "run_id");
    const ProtocolInt64 after = int64Field(body, "after_sequence");
    const Run* run = find(runId);
    if (run == nullptr) return notFound();
    // A known checkpoint is answered before the run's state is looked at, so a repeated capture
    // gives the same manifest even when the run has since moved on, and content_ is not asked to
    // fill it a second time.
    if (const auto existing = captured_.find(checkpointId); existing != captured_.end()) {
        if (existing->second.runId != runId) return problem(409, "REQUEST_ID_CONFLICT", "Checkpoint of another run");
        return existing->second.pages.captureAnswer();
    }
    if (run->state != "RECONCILING") return stateConflict("Checkpoints are captured for a paused run");
    CheckpointPages pages(CheckpointContext(scope_, sessionId_, runId, checkpointId, run->retryCount, after));
    if (content_) content_(pages);
    FakeCloud::Handler answerer = pages.pageAnswerer();
    // The attempt is stored with the pages so that complete can tell a checkpoint of an earlier
    // attempt from one of the current attempt.
    const auto added = captured_.emplace(checkpointId, Captured{runId, run->retryCount, std::move(pages),
                                                                std::move(answerer)});
    return added.first->second.pages.captureAnswer();
}

std::optional<FakeAnswer> FakeFullSyncService::page(const RecordedRequest& request) const {
    // Each captured checkpoint is asked in turn, and the first that recognises the request
    // answers. Entries are not removed by a retry, so pages of an earlier attempt can still be
    // read.
    for (const auto& [id, captured] : captured_) {
        if (std::optional<FakeAnswer> answer = captured.pageAnswerer(request)) return answer;
    }
    return std::nullopt;
}

FakeAnswer FakeFullSyncService::complete(Run& run, const Json& body) {
    const int attempt = attemptField(body, "retry_count");
    const std::string hash = WireJson::bundleHash(body);
    const std::string checkpointId = lowerAscii(uuidField(body, "checkpoint_id"));
    const std::string checkpointHash = hashField(body, "checkpoint_hash");
    const std::string sequence = int64Field(body, "last_committed_local_sequence").toWire();
    const std::string revision = int64Field(body, "last_applied_branch_revision").toWire();
    if (!memberIsTrue(body, "outbox_empty") || !memberIsTrue(body, "in_flight_zero") ||
        !memberIsTrue(body, "required_updates_applied")) {
        return problem(422, "COMPLETION_INCOMPLETE", "Completion does not report a drained Main");
    }
    // As in pause, an identical completion is recognised before the state test, because the first
    // one left the run SUCCEEDED and would otherwise make its own repeat a conflict.
    if (attempt == run.retryCount && run.completionHash == hash) return runAnswer(200, run);
    if (attempt != run.retryCount || run.state != "RECONCILING") {
        return stateConflict("Completion is not for the run's reconciling attempt");
    }
    const auto captured = captured_.find(checkpointId);
    // staleCompletions_ forces this answer for that many completions, each taking one off the
    // count. The run stays RECONCILING, so the Main can capture under a new checkpoint id and
    // complete again without a retry.
    if (staleCompletions_ > 0 || captured == captured_.end() || captured->second.runId != run.id ||
        captured->second.attempt != attempt) {
        if (staleCompletions_ > 0) staleCompletions_ -= 1;
        return problem(409, kStale, "Checkpoint is stale; capture and apply a fresh checkpoint");
    }
    const Json manifest = captured->second.pages.manifest();
    // The reported sequence must equal the manifest's server_sequence and be no lower than the
    // pause. With a pause at 40 and a manifest at 42, reporting 42 passes and 41 is refused; with
    // a pause at 43, even a matching 42 is refused. pauseSequence is present because only pause
    // leads to RECONCILING, and it sets both.
    if (manifest.at("hash") != checkpointHash || !sameSequence(manifest, "branch_revision", revision) ||
        !sameSequence(manifest, "server_sequence", sequence) ||
        ProtocolInt64::parse(sequence).compareTo(ProtocolInt64::parse(*run.pauseSequence)) < 0) {
        return problem(409, "FULL_SYNC_COMPLETION_CONFLICT", "Completion does not match the checkpoint");
    }
    run.state = "SUCCEEDED";
    run.outgoingSequence = sequence;
    run.incomingRevision = revision;
    run.completionHash = hash;
    run.checkpointId = checkpointId;
    run.checkpointHash = checkpointHash;
    // Built once and kept on the run, so completed_at is the same in every later answer, including
    // the sync_result of a session transition.
    run.result = Json{{"run_id", run.id},
                      {"pharmacy_id", scope_.pharmacyId()},
                      {"branch_id", scope_.branchId()},
                      {"main_terminal_id", scope_.terminalId()},
                      {"session_id", sessionId_},
                      {"reason", fullSyncReasonText(run.reason)},
                      {"outgoing_sequence", sequence},
                      {"incoming_revision", revision},
                      {"checkpoint_id", checkpointId},
                      {"checkpoint_hash", checkpointHash},
                      {"completed_at", completedAt_()}};
    return runAnswer(200, run);
}

FakeAnswer FakeFullSyncService::once(const Route& route, Run& run, const Json& body) {
    const std::string requestId = uuidField(body, "request_id");
    const std::string canonicalBody = WireJson::canonical(body);
    // Looked up before the step runs, since the step's own state check would refuse a repeat: a
    // second failure post would find the run already FAILED. The kept answer is returned as first
    // given, even if the run has moved on.
    if (const auto kept = kept_.find(requestId); kept != kept_.end()) {
        const Kept& earlier = kept->second;
        if (earlier.runId != run.id || earlier.name != route.name || earlier.canonicalBody != canonicalBody) {
            return problem(409, "REQUEST_ID_CONFLICT", "Request id was used for another request");
        }
        return earlier.answer;
    }
    FakeAnswer answer = route.name == "failure" ? fail(run, body)
                        : route.name == "retry" ? retry(run, body)
                                                : refresh(run, body);
    // Only successes are kept. A refused request id stays free and can be sent again once the run
    // is in the right state.
    if (answer.status < 300) kept_.emplace(requestId, Kept{run.id, route.name, canonicalBody, answer});
    return answer;
}

FakeAnswer FakeFullSyncService::fail(Run& run, const Json& body) {
    if (attemptField(body, "retry_count") != run.retryCount || (run.state != "REQUESTED" && run.state != "RECONCILING")) {
        return stateConflict("Only the current attempt of an unfinished run fails");
    }
    run.state = "FAILED";
    return runAnswer(200, run);
}

FakeAnswer FakeFullSyncService::retry(Run& run, const Json& body) {
    if (attemptField(body, "retry_count") != run.retryCount || run.state != "FAILED") {
        return stateConflict("Only the current attempt of a failed run is retried");
    }
    // Building a new Run clears the pause, completion and result of the failed attempt and keeps
    // only its identity. Going from retry_count 0 to 1 means the Main must pause again, and a
    // checkpoint captured under attempt 0 is answered as stale by complete.
    run = Run{.id = run.id, .reason = run.reason, .retryCount = run.retryCount + 1,
              .supersedesRunId = run.supersedesRunId};
    return runAnswer(200, run);
}

FakeAnswer FakeFullSyncService::refresh(Run& run, const Json& body) {
    const std::string successorId = uuidField(body, "run_id");
    // Success alone is not enough: a run whose reason gives up the gate on success cannot be
    // refreshed.
    if (attemptField(body, "retry_count") != run.retryCount || run.state != "SUCCEEDED" || !run.holdsGate()) {
        return stateConflict("Only a held successful proof is refreshed");
    }
    if (find(successorId) != nullptr) return problem(409, "REQUEST_ID_CONFLICT", "Successor run id is taken");
    // SUPERSEDED releases the old run's gate, so the branch's gate passes to the successor. The
    // successor has the same reason but none of the old run's pause or completion, so it goes
    // through the whole sequence again.
    run.state = "SUPERSEDED";
    runs_.push_back(Run{.id = successorId, .reason = run.reason, .supersedesRunId = run.id});
    return runAnswer(201, runs_.back());
}

// Spends a succeeded run for one consumer. The same consumer id gets the saved answer again, and
// another id gets a conflict. The reason must match first, so a logout run cannot open a day, for
// example.
FakeAnswer FakeFullSyncService::consume(const std::string& runId, const std::string& consumerId,
                                        FullSyncReason reason,
                                        const std::function<ConsumerAnswer(const Run&)>& answerOf) {
    requireUuidId(consumerId);
    Run* run = find(runId);
    if (run == nullptr) return notFound();
    if (run->reason != reason) return problem(409, "FULL_SYNC_PROOF_REQUIRED", "Run is not this consumer's proof");
    if (run->state == "CONSUMED") {
        if (run->consumedRequestId == consumerId) return *run->consumerAnswer;
        return problem(409, "FULL_SYNC_PROOF_CONSUMED", "Proof was spent by another request");
    }
    if (run->state != "SUCCEEDED") return problem(409, "FULL_SYNC_PROOF_REQUIRED", "Held successful proof required");
    // answerOf runs only on an unspent proof, so its side effects, such as locking the day or
    // reporting an opening, are not repeated when a spent answer is replayed. If the answer does
    // not spend, the run stays SUCCEEDED and the next call runs answerOf afresh.
    ConsumerAnswer answer = answerOf(*run);
    if (answer.spends) {
        run->state = "CONSUMED";
        run->consumedRequestId = consumerId;
        run->consumerAnswer = answer.answer;
    }
    return answer.answer;
}

FakeAnswer FakeFullSyncService::sessionTransition(const Json& body, FullSyncReason reason) {
    return consume(uuidField(body, "sync_run_id"), uuidField(body, "request_id"), reason,
                   [&](const Run& run) -> ConsumerAnswer {
                       const bool logout = reason == FullSyncReason::logout;
                       // The result can be read directly: consume calls this only for a SUCCEEDED
                       // run, and complete sets the result in the step that reaches that state.
                       return {jsonAnswer(200, Json{{"session_id", sessionId_},
                                                    {"state", logout ? "RELEASED" : "ACTIVE"},
                                                    {"bootstrap_state", "READY"},
                                                    {"sync_result", *run.result}})};
                   });
}

FakeAnswer FakeFullSyncService::openDay(const Json& body) {
    const std::optional<std::string> date = nullableString(body, "business_date");
    return consume(uuidField(body, "sync_run_id"), uuidField(body, "request_id"), FullSyncReason::newDay,
                   [&](const Run&) -> ConsumerAnswer {
                       // Each held opening is used up by one call. With two count ids held, the
                       // first two calls answer PENDING_SETTLEMENT, one for each id in order, and
                       // the third goes on below. The false keeps the proof unspent, so the same
                       // run can be offered again.
                       if (!heldOpenings_.empty()) {
                           const std::string countId = heldOpenings_.front();
                           heldOpenings_.erase(heldOpenings_.begin());
                           return {jsonAnswer(200, Json{{"state", "PENDING_SETTLEMENT"},
                                                        {"count_id", countId},
                                                        {"operation_id", nullptr}}),
                                   false};
                       }
                       if (branchDay_) {
                           const Json& day = *branchDay_;
                           // A kept day counts as opened only when it is OPEN and also has an
                           // opening id. Otherwise the answer points to the count that blocks it
                           // and the proof is not spent.
                           if (day.at("state") == "OPEN" && !day.at("business_day_opening_id").is_null()) {
                               return {jsonAnswer(200, day)};
                           }
                           return {jsonAnswer(200, Json{{"state", "PENDING_SETTLEMENT"},
                                                        {"count_id", day.at("active_stock_count_id")},
                                                        {"operation_id", nullptr}}),
                                   false};
                       }
                       // A null date keeps the date already held. The value is stored because
                       // startCount later puts it into its answer as the count's business date.
                       businessDate_ = date.value_or(businessDate_);
                       if (dayOpened_) dayOpened_(businessDate_);
                       return {jsonAnswer(200, Json{{"id", newId()},
                                                                 {"state", "OPEN"},
                                                                 {"current_business_date", businessDate_},
                                                                 {"active_stock_count_id", nullptr},
                                                                 {"business_day_opening_id", newId()},
                                                                 {"row_version", "1"},
                                                                 {"opened_at", kServedAt},
                                                                 {"pharmacy_id", scope_.pharmacyId()},
                                                                 {"branch_id", scope_.branchId()},
                                                                 {"count_workflow_version", 2}})};
                   });
}

FakeAnswer FakeFullSyncService::startCount(const Json& body) {
    if (stringField(body, "branch_id") != scope_.branchId()) return foreignBranch();
    const std::string countId = uuidField(body, "count_id");
    const std::string type = stringField(body, "count_type");
    // The count's own id serves as the consumer id, so repeating a start with the same count_id
    // returns the first count, and a different count_id cannot use the same run.
    return consume(uuidField(body, "sync_run_id"), countId, FullSyncReason::count,
                   [&](const Run&) -> ConsumerAnswer {
                       // Locking inside the callback ties it to the spending of the proof: a
                       // refused or repeated start does not lock the day or raise its version
                       // again.
                       if (branchDay_) lockBranchDay(countId);
                       return {jsonAnswer(201, Json{{"id", countId},
                                                                 {"count_type", type},
                                                                 {"status", "DRAFT"},
                                                                 {"workflow_version", 2},
                                                                 {"business_date", businessDate_},
                                                                 {"row_version", "1"},
                                                                 {"pharmacy_id", scope_.pharmacyId()},
                                                                 {"branch_id", scope_.branchId()},
                                                                 {"terminal_id", scope_.terminalId()},
                                                                 {"lines", Json::array()}})};
                   });
}

// Needs a kept day, which the caller checks. After this, openDay answers PENDING_SETTLEMENT with
// this count's id until the record is OPEN with an opening id again.
void FakeFullSyncService::lockBranchDay(const std::string& countId) {
    Json& day = *branchDay_;
    day["state"] = "COUNTING_LOCKED";
    day["active_stock_count_id"] = countId;
    day["business_day_opening_id"] = nullptr;
    day["opened_at"] = nullptr;
    // The version is text on the wire, so it is read as a number and written back: "9" becomes
    // "10". The announcement follows once all the fields are set, so the listener sees a whole
    // record.
    day["row_version"] = std::to_string(std::stoll(day.at("row_version").get<std::string>()) + 1);
    if (announceDay_) announceDay_(day);
}

FakeFullSyncService::Run* FakeFullSyncService::find(const std::string& runId) {
    for (Run& run : runs_) {
        if (sameIdText(run.id, runId)) return &run;
    }
    return nullptr;
}

const FakeFullSyncService::Run* FakeFullSyncService::find(const std::string& runId) const {
    // The cast is sound because the other overload only reads runs_; the result is const again on
    // return.
    return const_cast<FakeFullSyncService*>(this)->find(runId);
}

// Narrower than gateHeld: uploads still pass while a run is REQUESTED or RECONCILING, which lets
// the Main drain its outbox, and stop only between success and the spending of a run that keeps
// the gate.
bool FakeFullSyncService::holdsUploads() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.state == "SUCCEEDED" && run.holdsGate(); });
}

bool FakeFullSyncService::gateHeld() const {
    for (const Run& run : runs_) {
        if (run.holdsGate()) return true;
    }
    return false;
}

FakeAnswer FakeFullSyncService::runAnswer(int status, const Run& run) const { return jsonAnswer(status, runJson(run)); }

// The one wire form of a run, used by the answers and by run(). gate_held is worked out from state
// and reason at each call rather than stored, so it cannot fall out of step with them.
Json FakeFullSyncService::runJson(const Run& run) const {
    return Json{{"id", run.id},
                {"session_id", sessionId_},
                {"state", run.state},
                {"pharmacy_id", scope_.pharmacyId()},
                {"branch_id", scope_.branchId()},
                {"main_terminal_id", scope_.terminalId()},
                {"reason", fullSyncReasonText(run.reason)},
                {"retry_count", run.retryCount},
                {"gate_held", run.holdsGate()},
                {"pause_sequence", textOrNull(run.pauseSequence)},
                {"outgoing_sequence", textOrNull(run.outgoingSequence)},
                {"incoming_revision", textOrNull(run.incomingRevision)},
                {"pause_hash", textOrNull(run.pauseHash)},
                {"completion_hash", textOrNull(run.completionHash)},
                {"completion_checkpoint_id", textOrNull(run.checkpointId)},
                {"completion_checkpoint_hash", textOrNull(run.checkpointHash)},
                {"consumed_request_id", textOrNull(run.consumedRequestId)},
                {"supersedes_run_id", textOrNull(run.supersedesRunId)},
                {"result", run.result.value_or(Json(nullptr))}};
}

}  // namespace tovera::test
