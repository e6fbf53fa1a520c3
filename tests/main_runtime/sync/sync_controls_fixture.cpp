/*
 * Plays the branch service for tests of the Main's sync controls, over two channels that share one
 * set of runs. FakeRunService answers the coordinator's calls and moves each run's JSON record on,
 * while serveCloud answers the controls' own HTTP requests from those same records. A run
 * completed through the coordinator can thus be spent by a count start or a day opening over HTTP.
 * AttemptCheckpoints writes the checkpoint rows for an attempt, and the remaining helpers build
 * controls and read back what they stored.
 */
#include "main_runtime/sync/sync_controls_fixture.h"

#include <utility>

#include "main_runtime/main_login_sample.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "transport/http_exchange.h"

namespace tovera::test {

namespace {

// Goes through the wire text so that the fake's records must pass the same decoder as text from a
// service.
FullSyncRun decoded(const Json& run) { return FullSyncRun::decode(WireJson::javascript(run)); }

}  // namespace

// Only builds the record; request and refresh put it into runs. The gate starts out held, and
// complete, refresh and consumed decide later whether it stays so.
Json FakeRunService::made(const FullSyncContext& context) {
    return Json{{"id", context.runId()},
                {"pharmacy_id", scope_.pharmacyId()},
                {"branch_id", scope_.branchId()},
                {"main_terminal_id", scope_.terminalId()},
                {"session_id", context.sessionId()},
                {"reason", std::string(fullSyncReasonText(context.reason()))},
                {"state", "REQUESTED"},
                {"retry_count", 0},
                {"gate_held", true}};
}

FullSyncRun FakeRunService::run(const std::string& runId) const {
    const auto found = runs.find(runId);
    // An unknown run is a 404 problem here, while the calls that change a run use runs.at and
    // throw out_of_range instead.
    if (found == runs.end()) throw ProblemFailure(ProblemDetails::fromJson(404, Json{{"detail", "Run not found"}}));
    return decoded(found->second);
}

QCoro::Task<FullSyncRun> FakeRunService::request(FullSyncContext context) {
    // Recorded before the refusal, so a refused request still shows in calls.
    calls.push_back("request " + context.runId());
    if (refusal) throw ProblemFailure(*refusal);
    // Asking again for a known run keeps its record: a run already paused comes back as
    // RECONCILING, not REQUESTED.
    if (!runs.contains(context.runId())) runs[context.runId()] = made(context);
    co_return run(context.runId());
}

QCoro::Task<FullSyncRun> FakeRunService::get(FullSyncContext context) {
    calls.push_back("get " + context.runId());
    co_return run(context.runId());
}

QCoro::Task<FullSyncRun> FakeRunService::pause(FullSyncContext context, FullSyncPause pause) {
    calls.push_back("pause " + context.runId());
    // A reference into the map, so the changes are in place when run() decodes the record below.
    Json& record = runs.at(context.runId());
    record["state"] = "RECONCILING";
    record["pause_sequence"] = pause.lastCommittedLocalSequence().toWire();
    record["pause_hash"] = pause.hash();
    co_return run(context.runId());
}

QCoro::Task<FullSyncRun> FakeRunService::retry(FullSyncContext context, std::string, int) {
    calls.push_back("retry " + context.runId());
    // Without a co_return this is an ordinary function, so the error leaves the call itself and
    // not the awaiting of its task.
    throw StateError("No retry is scripted");
}

QCoro::Task<FullSyncRun> FakeRunService::fail(FullSyncContext context, std::string, int) {
    calls.push_back("fail " + context.runId());
    throw StateError("No failure report is scripted");
}

QCoro::Task<FullSyncRun> FakeRunService::complete(FullSyncContext context, FullSyncCompletion completion) {
    calls.push_back("complete " + context.runId());
    Json& record = runs.at(context.runId());
    const std::string reason(fullSyncReasonText(context.reason()));
    record["state"] = "SUCCEEDED";
    // Whether success frees the gate depends on the reason; where it stays held, consumed releases
    // it later.
    record["gate_held"] = holdsGateWhenSucceeded(context.reason());
    record["outgoing_sequence"] = completion.lastCommittedLocalSequence().toWire();
    record["incoming_revision"] = completion.lastAppliedBranchRevision().toWire();
    record["completion_hash"] = completion.hash();
    record["completion_checkpoint_id"] = completion.checkpointId();
    record["completion_checkpoint_hash"] = completion.checkpointHash();
    // This is the run's proof. The logout and bootstrap answers in serveCloud hand out the same
    // object, so it must agree with the fields set above.
    record["result"] = Json{{"run_id", context.runId()},
                            {"pharmacy_id", scope_.pharmacyId()},
                            {"branch_id", scope_.branchId()},
                            {"main_terminal_id", scope_.terminalId()},
                            {"session_id", context.sessionId()},
                            {"reason", reason},
                            {"outgoing_sequence", completion.lastCommittedLocalSequence().toWire()},
                            {"incoming_revision", completion.lastAppliedBranchRevision().toWire()},
                            {"checkpoint_id", completion.checkpointId()},
                            {"checkpoint_hash", completion.checkpointHash()},
                            {"completed_at", "2025-03-01T09:00:00Z"}};
    // Thrown only after the record is SUCCEEDED, so a later get finds the run completed although
    // the caller saw a timeout. The exchange clears the flag, so just one answer is lost.
    if (std::exchange(loseNextCompletion, false)) throw TransportFailure(TransportFailure::Kind::timedOut, true);
    co_return run(context.runId());
}

// Replaces a run by a new one with the same session and reason. Refreshing A into B leaves A
// SUPERSEDED with its gate free, and B REQUESTED with the gate held and naming A as the run it
// supersedes.
QCoro::Task<FullSyncRun> FakeRunService::refresh(FullSyncContext context, std::string, int,
                                                 std::string successorRunId) {
    calls.push_back("refresh " + context.runId());
    runs.at(context.runId())["state"] = "SUPERSEDED";
    runs.at(context.runId())["gate_held"] = false;
    Json successor = made(FullSyncContext(context.scope(), context.sessionId(), successorRunId, context.reason()));
    successor["supersedes_run_id"] = context.runId();
    runs[successorRunId] = successor;
    co_return run(successorRunId);
}

// Called by serveCloud when a count start or an opened day names the run. The run must exist, but
// its state is not checked.
void FakeRunService::consumed(const std::string& runId, const std::string& consumerId) {
    Json& record = runs.at(runId);
    record["state"] = "CONSUMED";
    record["gate_held"] = false;
    record["consumed_request_id"] = consumerId;
}

QCoro::Task<InstalledCheckpoint> AttemptCheckpoints::obtain(FullSyncEntry entry) {
    // Each call takes a new id, so obtaining twice installs two checkpoints and leaves the
    // metadata on the later one.
    const std::string checkpointId = ids_();
    const Json manifest = sealedManifest(entry.context.scope(), checkpointId, entry.context.runId(),
                                         entry.context.sessionId(), entry.attempt, "0");
    // One text serves both the stored row and the returned manifest, so the two can't differ.
    const std::string text = WireJson::javascript(manifest);
    // Captures by value, so the work does not depend on this coroutine's locals once it is handed
    // to the storage.
    auto install = [checkpointId, text](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
            .bindText(1, checkpointId)
            .bindText(2, text)
            .run();
        db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
            .bindText(1, checkpointId)
            .bindText(2, "2025-03-01T05:00:00Z")
            .run();
        // Done in the same transaction as the two inserts, so the metadata can't name a checkpoint
        // whose rows are absent.
        db.prepare("UPDATE main_metadata SET checkpoint_id=? WHERE id=1").bindText(1, checkpointId).run();
    };
    co_await storage_.serialized(std::move(install));
    co_return InstalledCheckpoint{CheckpointManifest::decode(text), ProtocolInstant::parse("2025-03-01T05:00:00Z")};
}

void SyncControlsTest::SetUp() {
    WritePathTest::SetUp();
    // Both revisions start equal, so no applied change is waiting to be acknowledged.
    exec("UPDATE local_sync_state SET applied_revision='900',acknowledged_revision='900' WHERE id=1");
    snapshot_.bootstrapReady = true;
    service_ = std::make_unique<FakeRunService>(scope());
    // Draws on the same counter as nextId(), so ids made by the coordinator, the checkpoints and
    // the controls don't collide. Ids queued in ids_ reach only the controls.
    const IdMaker counted = [this] { return testUuid(nextId_++); };
    checkpoints_ = std::make_unique<AttemptCheckpoints>(*storage_, counted);
    coordinator_ = std::make_unique<FullSyncCoordinator>(
        *storage_, *service_, work_, *checkpoints_, [](FullSyncContext) -> QCoro::Task<void> { co_return; }, counted);
    // Reads snapshot_ at the time of each call, so a test can release the session or withdraw the
    // bootstrap after set-up.
    links_.session = [this] {
        return MainSessionState{.released = snapshot_.released, .bootstrapReady = snapshot_.bootstrapReady};
    };
    routine_.synchronize = []() -> QCoro::Task<RoutineReport> { co_return RoutineReport{}; };
    serveCloud();
}

// The handler reads the fixture's fields on each request, so tests may change a status or queue an
// answer after SetUp.
void SyncControlsTest::serveCloud() {
    cloud_.handleWith([this](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        const auto refused = [](int status) {
            return FakeAnswer::json(status, WireJson::javascript(Json{{"status", status}, {"detail", "Refused"}}));
        };
        if (request.target.starts_with("/api/v1/sync/full-sync/active")) {
            // No active run is a 200 with a JSON null, not a 404.
            return FakeAnswer::json(200, activeRun_ ? WireJson::javascript(*activeRun_) : "null");
        }
        if (request.target == "/api/v1/inventory/counts/start") {
            // Any status but 201 becomes a refusal, and the run's proof is then left unspent.
            if (countStartStatus_ != 201) return refused(countStartStatus_);
            const Json body = parseJsonText(request.body);
            service_->consumed(body.at("sync_run_id"), body.at("count_id"));
            return FakeAnswer::json(201, WireJson::javascript(countAnswer(body.at("count_id"), body.at("count_type"))));
        }
        // With no answer queued, the request falls through to the end and is not handled here.
        if (request.target.ends_with("/open-day") && !openDayAnswers_.empty()) {
            const Json answer = openDayAnswers_.front();
            openDayAnswers_.pop_front();
            const Json body = parseJsonText(request.body);
            // Only an OPEN answer spends the proof; after any other state the same run can still
            // be used.
            if (answer.value("state", "") == "OPEN") service_->consumed(body.at("sync_run_id"), body.at("request_id"));
            return FakeAnswer::json(200, WireJson::javascript(answer));
        }
        const bool logout = request.target == "/api/v1/identity/auth/main-logout";
        if (logout || request.target == "/api/v1/identity/auth/main-bootstrap") {
            const Json body = parseJsonText(request.body);
            // The result is filled in by complete, so the named run has to be completed first for
            // the answer to carry a proof.
            Json answer{{"session_id", session()}, {"sync_result", service_->runs.at(body.at("sync_run_id"))["result"]}};
            // The two calls differ only in this field: a logout answers state RELEASED, a
            // bootstrap answers bootstrap_state READY.
            answer[logout ? "state" : "bootstrap_state"] = logout ? "RELEASED" : "READY";
            return FakeAnswer::json(200, WireJson::javascript(answer));
        }
        const std::string runs = "/api/v1/sync/full-sync/runs/";
        if (request.method == "GET" && request.target.starts_with(runs)) {
            // Affects only reads over HTTP; the coordinator's own get still succeeds.
            if (runReadStatus_ != 200) return refused(runReadStatus_);
            return FakeAnswer::json(200, WireJson::javascript(service_->runs.at(request.target.substr(runs.size()))));
        }
        return std::nullopt;
    });
}

void SyncControlsTest::TearDown() {
    // The coordinator refers to the storage, so it must go before the base class tears that down.
    coordinator_.reset();
    WritePathTest::TearDown();
}

std::string SyncControlsTest::nextId() {
    // Queued ids come first. With one id queued, the first call returns it and the next takes the
    // counter's current number, 5000 if nothing else has drawn on it.
    if (ids_.empty()) return testUuid(nextId_++);
    std::string id = ids_.front();
    ids_.pop_front();
    return id;
}

// Each call builds new controls over the same storage and coordinator, so what one helper call
// leaves for the next must lie in those and not in the controls.
std::unique_ptr<MainSyncControls> SyncControlsTest::controls() {
    return std::make_unique<MainSyncControls>(*storage_, login_, client_, [this] { return nextId(); }, clock_,
                                              *coordinator_,
                                              MainExecutionAuthority(*storage_, login_, clock_, lanSessions_),
                                              routine_, links_);
}

void SyncControlsTest::synchronize(FullSyncReason reason, const std::string& requestId,
                                   std::optional<std::string> countType) {
    // Kept in a local so that the controls outlive the task running on them.
    auto made = controls();
    runTask(made->synchronize(reason, requestId, std::move(countType)));
}

std::string SyncControlsTest::refusalOfSynchronize(FullSyncReason reason, const std::string& requestId,
                                                   std::optional<std::string> countType) {
    return refusalOf([&] { synchronize(reason, requestId, countType); });
}

std::string SyncControlsTest::refusalOfPass() {
    return refusalOf([&] {
        auto made = controls();
        runTask(made->routinePass());
    });
}

std::optional<MainSyncControl> SyncControlsTest::pending() {
    auto made = controls();
    return runTask(made->pendingControl());
}

std::string SyncControlsTest::gates() {
    // The inner query sorts by name so that the text can be compared whole: gates B owned by r2
    // and A owned by r1 give "A=r1,B=r2". Over no rows group_concat yields NULL, which becomes an
    // empty string.
    return scalar("SELECT ifnull(group_concat(name||'='||owner,','),'') FROM "
                  "(SELECT name,owner FROM local_business_gates ORDER BY name)")
        .value_or("");
}

std::int64_t SyncControlsTest::controlRows() {
    return count("SELECT count(*) FROM local_runtime_state WHERE state_key LIKE 'MAIN_CONTROL/%'");
}

std::string SyncControlsTest::stageOf(const std::string& runId) {
    // A run without a local row reads as "none", so a test can tell it from any stored stage.
    return scalar("SELECT stage FROM local_full_sync_runs WHERE run_id='" + runId + "'").value_or("none");
}

std::vector<std::string> SyncControlsTest::cloudRequests() const {
    std::vector<std::string> sent;
    for (const RecordedRequest& request : cloud_.requests()) sent.push_back(request.method + " " + request.target);
    return sent;
}

// Repeats the id and type it is given, under this Main's own scope; the other fields are fixed and
// describe a new draft.
Json SyncControlsTest::countAnswer(const std::string& countId, const std::string& type) const {
    return Json{{"id", countId},
                {"pharmacy_id", scope().pharmacyId()},
                {"branch_id", scope().branchId()},
                {"terminal_id", scope().terminalId()},
                {"count_type", type},
                {"status", "DRAFT"},
                {"business_date", "2025-03-01"},
                {"row_version", "1"},
                {"workflow_version", 2}};
}

}  // namespace tovera::test
