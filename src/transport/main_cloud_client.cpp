/*
 * Carries the Main's calls to the cloud service as coroutines. A call checks its login and
 * arguments first, builds the path and JSON body, sends them through one shared helper that turns
 * transport failures into problems, and hands the answer to MainCloudAnswers for judging. The
 * posts about a Full Sync run go through fullSyncPost, and several of them then check the returned
 * run against what they reported. The state shared between calls is the server clock, fed by a
 * header on answers and by upload receipts. Arguments are taken by value so that they live in the
 * coroutine's frame across each wait.
 */
#include "transport/main_cloud_client.h"

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_start_request.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/sync/main_heartbeat_report.h"
#include "protocol/sync/main_login_request.h"
#include "protocol/sync/operation_envelope.h"
#include "transport/answer_kinds.h"
#include "transport/cancel_signal.h"
#include "transport/main_cloud_answers.h"
#include "transport/main_session_guards.h"
#include "transport/request_language.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

// After a failed exchange a post may or may not have been carried out, so the text tells the
// caller to keep the request's identity for a repeat.
constexpr char kPostUnknown[] = "Main cloud response is unknown; retain the original request identity";
constexpr char kGetUnknown[] = "Main checkpoint response is unknown; retain its identity";
constexpr char kFullSyncRuns[] = "/api/v1/sync/full-sync/runs/";
constexpr std::size_t kRefusedHintLimit = 65536;

// Only the branch id is encoded. The rest is appended as it stands, so it must bring its own
// leading slash and already be fit for a URL.
std::string branchPath(const MainLoginResponse& login, const std::string& rest) {
    return "/api/v1/inventory/branches/" + encodePathComponent(login.terminal().branchId()) + rest;
}

// The constant ends in a slash, so run "r1" with "/pause" gives
// /api/v1/sync/full-sync/runs/r1/pause, and an empty rest gives the run itself.
std::string runPath(const std::string& runId, const std::string& rest) {
    return kFullSyncRuns + encodePathComponent(runId) + rest;
}

// The capture requests, richest first.
std::vector<CheckpointCaptureSwitches> captureSteps(bool catalogueReady) {
    // Gives seven requests when the catalogue is ready and six otherwise. The order is the rule
    // here: captureCheckpoint takes the first one that is not turned down, so a poorer request
    // placed earlier would hide a richer one.
    std::vector<CheckpointCaptureSwitches> steps;
    if (catalogueReady) {
        // The one step that asks for a separate catalogue, and it leaves out productNames, which
        // the next step sets instead.
        steps.push_back({.creditSnapshot = true, .lotDiscounts = true, .loyalty = true, .managementPayouts = true,
                         .separateCatalogue = true});
    }
    steps.push_back({.creditSnapshot = true, .lotDiscounts = true, .loyalty = true, .managementPayouts = true,
                     .productNames = true});
    // From here each step drops one more switch: loyalty, then lotDiscounts, managementPayouts,
    // productNames and finally creditSnapshot.
    steps.push_back({.creditSnapshot = true, .lotDiscounts = true, .managementPayouts = true, .productNames = true});
    steps.push_back({.creditSnapshot = true, .managementPayouts = true, .productNames = true});
    steps.push_back({.creditSnapshot = true, .productNames = true});
    steps.push_back({.creditSnapshot = true});
    // The last resort sets no switch at all. It also keeps the list from ever being empty, which
    // captureCheckpoint relies on.
    steps.push_back({});
    return steps;
}

FullSyncContext contextOf(const FullSyncRun& run) {
    return FullSyncContext(run.scope(), run.sessionId(), run.id(), run.reason());
}

}  // namespace

MainCloudClient::MainCloudClient(std::string origin, CloudTransport::Settings settings)
    : origin_(std::move(origin)), transport_(std::make_unique<CloudTransport>(std::move(settings))) {
    RequestLanguage::attach(*transport_);
    // The observer keeps a bare pointer to this client, so the client must stay at its address for
    // as long as the transport can call it. An answer without the header leaves the clock as it
    // was.
    transport_->setAnswerObserver([this](const HttpAnswerHead& head) {
        if (const std::optional<std::string> time = head.header("x-server-time")) {
            observeServerTime(*time, head.sentAt);
        }
    });
}

void MainCloudClient::observeServerTime(const std::string& value, WallTime sentAt) {
    // The clock gets the present moment as well as the sending time, so the server's value can be
    // placed between the two.
    serverClock_.observe(value, transport_->clock().now(), sentAt);
}

HttpRequest MainCloudClient::request(std::string method, const std::string& path,
                                     const std::optional<std::string>& token, std::optional<std::string> body) const {
    // Origin and path are joined as they are, so the path has to start with a slash.
    HttpRequest built{std::move(method), origin_ + path, {}, std::move(body)};
    if (token) built.headers.emplace_back("Authorization", "Bearer " + *token);
    // The test is for a body being present, not for it having content: an empty string still gets
    // the content type.
    if (built.body) built.headers.emplace_back("Content-Type", "application/json");
    return built;
}

QCoro::Task<HttpAnswer> MainCloudClient::send(HttpRequest request, std::string transportDetail) {
    try {
        // The await has to stand inside the try: handing back the transport's task unawaited would
        // let its failure pass the catch. An answer with an error status is no transport failure
        // and returns normally, for the answer readers to judge.
        co_return co_await transport_->exchange(std::move(request));
    } catch (const TransportFailure&) {
        fail(transportProblem(transportDetail));
    }
}

QCoro::Task<HttpAnswer> MainCloudClient::post(std::string path, std::string body, std::optional<std::string> token) {
    // Not a coroutine itself. The request built here holds its own copies of the path and token,
    // so the returned task does not depend on these parameters.
    return send(request("POST", path, token, std::move(body)), kPostUnknown);
}

QCoro::Task<HttpAnswer> MainCloudClient::getText(std::string path, std::string token) {
    return send(request("GET", path, token, std::nullopt), kGetUnknown);
}

QCoro::Task<std::string> MainCloudClient::getRaw(std::string path, std::string token) {
    const HttpAnswer answer = co_await getText(std::move(path), std::move(token));
    // Fails for any status but 200, so the caller gets only the text of a successful read.
    co_return MainCloudAnswers::text(answer);
}

QCoro::Task<MainLoginResponse> MainCloudClient::login(MainLoginRequest request) {
    const std::string body = WireJson::javascript(request.toJson());
    // Sent without a token, since this is the call that yields one. The request stays in the frame
    // so that the answer's ids can be compared with it.
    const HttpAnswer answer = co_await post("/api/v1/identity/auth/terminal-login", body, std::nullopt);
    co_return MainCloudAnswers::login(answer, request);
}

QCoro::Task<MainSessionTransitionResult> MainCloudClient::consumeMainSession(MainLoginResponse login,
                                                                             FullSyncRun run, std::string requestId) {
    // Both checks run before the post, so a run of another session or a malformed request id never
    // reaches the service.
    main_guard::requireFullSyncBinding(login, contextOf(run));
    main_guard::validatedId(requestId);
    const bool bootstrap = run.reason() == FullSyncReason::bootstrap;
    // Only bootstrap and logout runs change the session, and only once they have succeeded.
    // CONSUMED is let through too, so the call can be repeated for a run already used. A bootstrap
    // run still in REQUESTED throws.
    if ((!bootstrap && run.reason() != FullSyncReason::logout) ||
        (run.state() != "SUCCEEDED" && run.state() != "CONSUMED")) {
        throw StateError("Main session consumer requires its held successful proof");
    }
    const std::string path = bootstrap ? "/api/v1/identity/auth/main-bootstrap" : "/api/v1/identity/auth/main-logout";
    const Json body = {{"sync_run_id", run.id()}, {"request_id", requestId}};
    const HttpAnswer answer = co_await post(path, WireJson::javascript(body), login.token());
    co_return MainCloudAnswers::sessionTransition(answer, run);
}

QCoro::Task<BundleReceipt> MainCloudClient::upload(OperationEnvelope envelope, MainLoginResponse login) {
    // A session in any state but ACTIVE is stopped here, and so is an envelope that differs in
    // terminal, branch or pharmacy: work recorded under one scope must not go out under another's
    // token.
    if (login.session().state() != "ACTIVE") throw StateError("Released Main cannot upload");
    const MainTerminal& terminal = login.terminal();
    if (envelope.terminalId() != terminal.id() || envelope.branchId() != terminal.branchId() ||
        envelope.pharmacyId() != terminal.pharmacyId()) {
        throw StateError("Envelope belongs to another Main scope");
    }
    // The envelope's own bytes are sent rather than JSON written anew, so what arrives is exactly
    // what the envelope holds.
    const HttpAnswer answer = co_await post("/api/v1/sync/bundles", envelope.wireBytes(), login.token());
    MainCloudAnswers::Upload upload = MainCloudAnswers::upload(answer, envelope);
    // The receipt's time is paired with the moment this request was sent, taken from the same
    // answer, as the header observer does.
    if (upload.serverTime) observeServerTime(*upload.serverTime, answer.head.sentAt);
    // The receipt is a member of a local, which co_return would copy; the explicit move avoids
    // that.
    co_return std::move(upload.receipt);
}

QCoro::Task<BranchFeedPage> MainCloudClient::pullChanges(MainLoginResponse login, ProtocolInt64 sinceRevision) {
    main_guard::requireActive(login);
    // The reference stays valid across the wait because login is held by value in the coroutine's
    // frame.
    const std::string& branch = login.terminal().branchId();
    // One call fetches one page, asking for at most 100 changes. Going on to later pages is up to
    // the caller, with a newer revision.
    const std::string path = "/api/v1/sync/changes" + queryString({{"branch_id", branch},
                                                                   {"since_revision", sinceRevision.toWire()},
                                                                   {"limit", "100"}});
    const HttpAnswer answer = co_await send(request("GET", path, login.token(), std::nullopt),
                                            "Main change feed is unavailable");
    co_return MainCloudAnswers::changes(answer, branch, sinceRevision);
}

QCoro::Task<TerminalCursor> MainCloudClient::acknowledgeCursor(MainLoginResponse login, ProtocolInt64 revision) {
    main_guard::requireActive(login);
    // The cursor reader demands the same client_schema_version back, so the literal here and the
    // one there have to change together.
    const Json body = {{"terminal_id", login.terminal().id()},
                       {"branch_id", login.terminal().branchId()},
                       {"last_applied_revision", revision.toWire()},
                       {"client_schema_version", "1"}};
    const HttpAnswer answer = co_await post("/api/v1/sync/cursors", WireJson::javascript(body), login.token());
    co_return MainCloudAnswers::cursor(answer, login, revision);
}

QCoro::Task<void> MainCloudClient::heartbeat(MainLoginResponse login, MainHeartbeatReport report) {
    main_guard::requireActive(login);
    const HttpAnswer answer =
        co_await post("/api/v1/sync/heartbeat", WireJson::javascript(report.toJson()), login.token());
    MainCloudAnswers::heartbeat(answer);
}

QCoro::Task<std::unique_ptr<MainHintStream>> MainCloudClient::hints(MainLoginResponse login,
                                                                    std::shared_ptr<CancelSignal> cancel) {
    main_guard::requireActive(login);
    HttpRequest events = request("GET", "/api/v1/realtime/events", login.token(), std::nullopt);
    events.headers.emplace_back("Accept", "text/event-stream");
    // An event stream may stay silent for long stretches, and a receive timeout would end it as
    // though it had failed.
    events.receiveTimeOut = false;
    std::unique_ptr<HttpStream> stream;
    try {
        // The signal goes to the transport and is read again below on the refused path, so it must
        // not be null.
        stream = co_await transport_->openStream(std::move(events), cancel);
    } catch (const TransportFailure&) {
        fail(transportProblem("Main cloud hints unavailable; recover durable state"));
    }
    const int status = stream->head().status;
    if (status == 200) {
        // Case is ignored and only the start compared, so "Text/Event-Stream; charset=utf-8"
        // passes. A missing header becomes an empty string and is refused. The stream is cancelled
        // before throwing because nobody will read it.
        if (!lowerAscii(stream->head().header("content-type").value_or("")).starts_with("text/event-stream")) {
            stream->cancel();
            throw FormatException("Expected cloud event stream");
        }
        // Ownership of the open stream passes to the hint stream, which the caller then holds.
        co_return std::make_unique<MainHintStream>(std::move(stream));
    }
    std::string body;
    // With any other status the stream carries a problem body, gathered here piece by piece until
    // it ends.
    while (std::optional<std::string> chunk = co_await stream->next()) {
        body += *chunk;
        // The size is tested after each piece is added: a body of exactly 65,536 bytes passes, and
        // one byte more cancels the stream. This bounds what a refused answer can make the client
        // hold.
        if (body.size() > kRefusedHintLimit) {
            stream->cancel();
            throw FormatException("Cloud problem response exceeds limit");
        }
    }
    // A problem cut short by the caller is no problem of the service.
    if (cancel->raised()) fail(transportProblem("Main cloud hints unavailable; recover durable state"));
    fail(MainCloudAnswers::refusedHints(status, body));
}

QCoro::Task<std::optional<std::string>> MainCloudClient::catalogue(MainLoginResponse login,
                                                                   std::optional<std::string> after,
                                                                   std::optional<std::string> cursor,
                                                                   std::optional<std::string> since) {
    main_guard::requireActive(login);
    std::vector<std::pair<std::string, std::string>> query;
    // Only the values given are put in the query, so an absent one is left out rather than sent
    // empty.
    if (since) query.emplace_back("since", *since);
    if (after) query.emplace_back("after", *after);
    if (cursor) query.emplace_back("cursor", *cursor);
    const HttpAnswer answer =
        co_await getText("/api/v1/sync/retail-directives/catalogue" + queryString(query), login.token());
    // An empty result means the service offers no such directive, which callers must tell apart
    // from a failure.
    co_return MainCloudAnswers::catalogue(answer);
}

QCoro::Task<Json> MainCloudClient::mainDisplay(MainLoginResponse login) {
    main_guard::requireActive(login);
    const HttpAnswer answer = co_await getText(branchPath(login, "/main-display"), login.token());
    // The branch is in the path and is checked again in the answer, so the display of another
    // branch is not taken for this one's.
    co_return MainCloudAnswers::mainDisplay(answer, login.terminal().branchId());
}

QCoro::Task<CheckpointManifest> MainCloudClient::captureCheckpoint(MainLoginResponse login,
                                                                   CheckpointContext context, bool catalogueReady) {
    main_guard::requireCheckpointBinding(login, context);
    std::optional<HttpAnswer> answer;
    // Each round writes the body anew for its step and stops at the first answer that is neither
    // 400 nor 409. With the catalogue not ready, 409, 400, 201 means three posts and the third
    // step's checkpoint. A transport failure leaves the loop at once instead of trying a poorer
    // step.
    for (const CheckpointCaptureSwitches& step : captureSteps(catalogueReady)) {
        const std::string body = WireJson::javascript(context.captureRequest(step));
        answer = co_await post("/api/v1/sync/replica/checkpoints", body, login.token());
        if (!MainCloudAnswers::tryPoorerCapture(*answer)) break;
    }
    // The list has at least one step, so an answer is there. When every step was turned down, it
    // is the last refusal, and the manifest reader turns it into the problem.
    co_return MainCloudAnswers::manifest(*answer, context);
}

QCoro::Task<CheckpointPage> MainCloudClient::checkpointPage(MainLoginResponse login, CheckpointContext context,
                                                            CheckpointPageDescriptor descriptor) {
    main_guard::requireCheckpointBinding(login, context);
    // Checkpoint and page number name the page; the answer is then checked against the full
    // descriptor, not just the number.
    const std::string path = "/api/v1/sync/replica/checkpoints/" + encodePathComponent(context.checkpointId()) +
                             "/pages/" + std::to_string(descriptor.number());
    const HttpAnswer answer = co_await getText(path, login.token());
    co_return MainCloudAnswers::checkpointPage(answer, descriptor);
}

QCoro::Task<FullSyncRun> MainCloudClient::fullSyncPost(MainLoginResponse login, FullSyncContext context,
                                                       std::string path, Json body, int expectedStatus) {
    // The context is the one the answered run must match, which need not be the run in the path:
    // refreshFullSync passes the successor's.
    main_guard::requireFullSyncBinding(login, context);
    const HttpAnswer answer = co_await post(path, WireJson::javascript(body), login.token());
    co_return MainCloudAnswers::fullSyncPost(answer, expectedStatus, context);
}

QCoro::Task<FullSyncRun> MainCloudClient::requestFullSync(MainLoginResponse login, FullSyncContext context) {
    const Json body = context.request();
    // Creating a run is answered with 201, while the reports on an existing one expect 200.
    co_return co_await fullSyncPost(login, context, "/api/v1/sync/full-sync/runs", body, 201);
}

QCoro::Task<FullSyncRun> MainCloudClient::fullSyncRun(MainLoginResponse login, FullSyncContext context) {
    main_guard::requireFullSyncBinding(login, context);
    const HttpAnswer answer = co_await getText(runPath(context.runId(), ""), login.token());
    co_return MainCloudAnswers::fullSyncRead(answer, context);
}

QCoro::Task<std::optional<FullSyncRun>> MainCloudClient::activeFullSync(MainLoginResponse login) {
    main_guard::requireActive(login);
    // Only the branch is sent, because the caller does not know yet whether a run exists or what
    // its id is.
    const std::string path = "/api/v1/sync/full-sync/active" + queryString({{"branch_id", login.terminal().branchId()}});
    const HttpAnswer answer = co_await getText(path, login.token());
    co_return MainCloudAnswers::activeFullSync(answer, login);
}

QCoro::Task<FullSyncRun> MainCloudClient::pauseFullSync(MainLoginResponse login, FullSyncContext context,
                                                        FullSyncPause pause) {
    const std::string path = runPath(context.runId(), "/pause");
    FullSyncRun run = co_await fullSyncPost(login, context, path, pause.toJson(), 200);
    // The context check in fullSyncPost proves only whose run it is. This one proves that the
    // service recorded this very pause.
    MainCloudAnswers::requirePaused(run, pause);
    co_return run;
}

QCoro::Task<FullSyncRun> MainCloudClient::retryFullSync(MainLoginResponse login, FullSyncContext context,
                                                        std::string requestId, std::int64_t retryCount) {
    main_guard::validatedId(requestId);
    // The count is checked and narrowed to int before the post, and the same value is used for the
    // body and for judging the answer, so the two cannot differ.
    const int attempt = main_guard::retryCount(retryCount);
    const std::string path = runPath(context.runId(), "/retry");
    const Json body = {{"request_id", requestId}, {"retry_count", attempt}};
    FullSyncRun run = co_await fullSyncPost(login, context, path, body, 200);
    MainCloudAnswers::requireRetried(run, attempt);
    co_return run;
}

QCoro::Task<FullSyncRun> MainCloudClient::failFullSync(MainLoginResponse login, FullSyncContext context,
                                                       std::string requestId, std::int64_t retryCount) {
    main_guard::validatedId(requestId);
    const int attempt = main_guard::retryCount(retryCount);
    const std::string path = runPath(context.runId(), "/failure");
    const Json body = {{"request_id", requestId},
                       {"retry_count", attempt},
                       {"code", "NEW_ATTEMPT_REQUIRED"},
                       {"message", "Owner work generated after the pause must drain under a fresh pause"}};
    // The code and message are fixed, so this reports just one kind of failure. The answer is held
    // to the context alone, with no further check on the run's state.
    co_return co_await fullSyncPost(login, context, path, body, 200);
}

QCoro::Task<FullSyncRun> MainCloudClient::completeFullSync(MainLoginResponse login, FullSyncContext context,
                                                           FullSyncCompletion completion) {
    const std::string path = runPath(context.runId(), "/complete");
    FullSyncRun run = co_await fullSyncPost(login, context, path, completion.toJson(), 200);
    // Without this check a run completed with another checkpoint or other sequences would pass for
    // an acknowledgement of this completion.
    MainCloudAnswers::requireCompleted(run, completion);
    co_return run;
}

QCoro::Task<FullSyncRun> MainCloudClient::refreshFullSync(MainLoginResponse login, FullSyncContext context,
                                                          std::string requestId, std::int64_t retryCount,
                                                          std::string successorRunId) {
    // The current run is checked here because fullSyncPost below sees only the successor's
    // context.
    main_guard::requireFullSyncBinding(login, context);
    main_guard::validatedId(requestId);
    main_guard::validatedId(successorRunId);
    const int attempt = main_guard::retryCount(retryCount);
    // A run cannot succeed itself: with the same id the answer could not be told from the run
    // being replaced.
    if (successorRunId == context.runId()) throw FormatException("Fresh successor required");
    // Scope, session and reason carry over and only the run id changes, so the answer must be the
    // new run within the same session.
    const FullSyncContext successor(context.scope(), context.sessionId(), successorRunId, context.reason());
    const Json body = {{"run_id", successorRunId}, {"request_id", requestId}, {"retry_count", attempt}};
    // The path names the run being replaced and the body the new one. The service creates a run,
    // hence 201.
    FullSyncRun run = co_await fullSyncPost(login, successor, runPath(context.runId(), "/refresh"), body, 201);
    MainCloudAnswers::requireSuccessor(run, context.runId());
    co_return run;
}

QCoro::Task<DayOpeningResult> MainCloudClient::openDay(MainLoginResponse login, DayOpeningRequest request) {
    // The scope guard comes before the post, so a login it refuses opens no day.
    main_guard::workScope(login);
    const HttpAnswer answer =
        co_await post(branchPath(login, "/open-day"), WireJson::javascript(request.toJson()), login.token());
    co_return MainCloudAnswers::openDay(answer, login, request);
}

QCoro::Task<StockCountReadback> MainCloudClient::startCount(MainLoginResponse login, CountStartRequest request) {
    main_guard::workScope(login);
    // The path names no branch, so the request's own is held against the login's before anything
    // is sent.
    if (request.branchId() != login.terminal().branchId()) throw FormatException("Foreign Count start branch");
    const HttpAnswer answer =
        co_await post("/api/v1/inventory/counts/start", WireJson::javascript(request.toJson()), login.token());
    co_return MainCloudAnswers::startCount(answer, login, request);
}

}  // namespace tovera
