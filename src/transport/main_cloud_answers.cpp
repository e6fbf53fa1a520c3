/*
 * Turns HTTP answers into typed values, or into an exception when the status, the shape or the
 * identity is wrong. A reader typically holds the status against the one it expects, decodes the
 * body, and then compares the result with the login, request or context the call was made with, so
 * a well-formed answer to something else does not pass. A wrong status ends in fail, which does
 * not return, and a mismatch found here throws FormatException. The checks on a FullSyncRun that
 * return nothing take a run already decoded by fullSyncPost and add what only that particular post
 * can know.
 */
#include "transport/main_cloud_answers.h"

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/counts/count_start_request.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_readers.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/sync/main_login_request.h"
#include "protocol/sync/operation_envelope.h"
#include "transport/answer_kinds.h"
#include "transport/main_session_guards.h"

namespace tovera {
namespace {

// Tests presence only: a key whose value is null counts as held. Anything but an object gives
// false instead of an exception, so upload can go on to build a problem from it.
bool holdsKeys(const Json& value, std::initializer_list<const char*> keys) {
    if (!value.is_object()) return false;
    for (const char* key : keys) {
        if (!value.contains(key)) return false;
    }
    return true;
}

void requireStatus(const HttpAnswer& answer, int expected, bool keepRawText) {
    if (answer.status() != expected) fail(strictProblem(answer.status(), answer.body, keepRawText));
}

// An absent answered sequence is a mismatch, so a run that leaves the field out cannot pass for an
// acknowledgement.
bool sameSequence(const std::optional<ProtocolInt64>& answered, const ProtocolInt64& sent) {
    return answered && *answered == sent;
}

}  // namespace

// Other success statuses are refused as well: a 201 or 204 fails here, so callers can take the
// returned text for the body of a 200.
std::string MainCloudAnswers::text(const HttpAnswer& answer) {
    if (answer.status() != 200) fail(rawProblem(answer.status(), answer.body));
    return answer.body;
}

MainLoginResponse MainCloudAnswers::login(const HttpAnswer& answer, const MainLoginRequest& request) {
    if (answer.status() != 200) fail(decodedProblem(answer));
    const Json body = jsonAnswer(answer);
    if (!body.is_object()) throw FormatException("Expected Main login object");
    MainLoginResponse login = MainLoginResponse::fromJson(body);
    // The echoed ids tie the session to this very request, before its token is used. Case is
    // ignored: "AB12" sent and "ab12" answered match.
    if (lowerAscii(login.session().deviceId()) != lowerAscii(request.deviceId()) ||
        lowerAscii(login.session().requestId()) != lowerAscii(request.requestId())) {
        throw FormatException("Main acquisition response does not match request");
    }
    return login;
}

MainSessionTransitionResult MainCloudAnswers::sessionTransition(const HttpAnswer& answer, const FullSyncRun& run) {
    requireStatus(answer, 200, false);
    return MainSessionTransitionResult(answer.body, syncObject(answer.body), run);
}

MainCloudAnswers::Upload MainCloudAnswers::upload(const HttpAnswer& answer, const OperationEnvelope& envelope) {
    // The body is parsed before the status is looked at, since the choice between receipt and
    // problem needs both.
    const Json body = parseJsonText(answer.body);
    const int status = answer.status();
    // A 422 can be a receipt too: with "id" and "local_sequence" it is read as one, without either
    // of them it is a problem. A 200 is a problem even when it holds both keys.
    if ((status == 201 || status == 422) && holdsKeys(body, {"id", "local_sequence"})) {
        BundleReceipt receipt = BundleReceipt::fromHttp(status, answer.body);
        // A receipt for a different envelope must stop here, before the caller can take this one
        // as delivered.
        receipt.requireMatches(envelope);
        const Json* serverTime = findMember(body, "server_time");
        std::optional<std::string> time;
        // The time is an extra: when it is missing or not a string the receipt still stands and
        // the time stays empty.
        if (serverTime != nullptr && serverTime->is_string()) time = serverTime->get<std::string>();
        return {std::move(receipt), std::move(time)};
    }
    fail(ProblemDetails::fromJson(status, body));
}

BranchFeedPage MainCloudAnswers::changes(const HttpAnswer& answer, const std::string& branchId,
                                         const ProtocolInt64& sinceRevision) {
    requireStatus(answer, 200, false);
    return BranchFeedPage::decode(answer.body, branchId, sinceRevision);
}

TerminalCursor MainCloudAnswers::cursor(const HttpAnswer& answer, const MainLoginResponse& login,
                                        const ProtocolInt64& revision) {
    if (answer.status() != 200) fail(decodedProblem(answer));
    const Json body = jsonAnswer(answer);
    if (!body.is_object()) throw FormatException("Expected direct terminal cursor");
    TerminalCursor cursor = TerminalCursor::fromJson(body);
    // The revision may be ahead of the one acknowledged but not behind it: after sending 40, an
    // answer of 42 passes and 39 throws. The ids are compared exactly, unlike those of a login.
    if (cursor.terminalId() != login.terminal().id() || cursor.branchId() != login.terminal().branchId() ||
        cursor.clientSchemaVersion() != "1" || cursor.lastAppliedRevision().compareTo(revision) < 0) {
        throw FormatException("Foreign or regressed terminal cursor");
    }
    return cursor;
}

void MainCloudAnswers::heartbeat(const HttpAnswer& answer) {
    // Success is 204 alone, so even a 200 is a failure here.
    if (answer.status() != 204) fail(rawProblem(answer.status(), answer.body));
}

ProblemDetails MainCloudAnswers::refusedHints(int status, std::string_view body) {
    // This comes before the UTF-8 check on purpose: a 401 with broken bytes must come out as a
    // refusal, not as a FormatException about its text.
    if (status == 401 || status == 403) return rawProblem(status, textOfBytes(body));
    if (!isValidUtf8(body)) throw FormatException("Malformed UTF-8 text");
    return ProblemDetails::fromJson(status, parseJsonText(body));
}

std::optional<std::string> MainCloudAnswers::catalogue(const HttpAnswer& answer) {
    // Must precede text, which would fail on both statuses. An empty 200 body is something else
    // again: it gives an empty string, not none.
    if (answer.status() == 404 || answer.status() == 400) return std::nullopt;
    return text(answer);
}

Json MainCloudAnswers::mainDisplay(const HttpAnswer& answer, const std::string& branchId) {
    Json display = parseJsonText(text(answer));
    const Json* branch = findMember(display, "branch_id");
    const Json* places = findMember(display, "places");
    const Json* products = findMember(display, "products");
    // The null tests stand before the dereferences they protect, so their order within the
    // condition matters.
    if (!display.is_object() || branch == nullptr || *branch != Json(branchId) || places == nullptr ||
        !places->is_array() || products == nullptr || !products->is_array()) {
        throw FormatException("Main display details required");
    }
    return display;
}

bool MainCloudAnswers::tryPoorerCapture(const HttpAnswer& answer) {
    // Any other status, such as 401 or 500, ends the search at once and is left to manifest to
    // judge.
    return answer.status() == 400 || answer.status() == 409;
}

CheckpointManifest MainCloudAnswers::manifest(const HttpAnswer& answer, const CheckpointContext& context) {
    requireStatus(answer, 201, false);
    CheckpointManifest manifest = CheckpointManifest::fromJson(answer.body, checkpointObject(answer.body));
    manifest.requireContext(context);
    return manifest;
}

CheckpointPage MainCloudAnswers::checkpointPage(const HttpAnswer& answer,
                                                const CheckpointPageDescriptor& descriptor) {
    const std::string body = text(answer);
    CheckpointPage page = CheckpointPage::fromJson(body, checkpointObject(body));
    page.requireDescriptor(descriptor);
    return page;
}

FullSyncRun MainCloudAnswers::fullSyncPost(const HttpAnswer& answer, int expectedStatus,
                                           const FullSyncContext& context) {
    requireStatus(answer, expectedStatus, true);
    FullSyncRun run = FullSyncRun::fromJson(answer.body, syncObject(answer.body));
    // A run that decodes well may still belong to another context, so it is checked before anyone
    // sees it.
    run.requireContext(context);
    return run;
}

FullSyncRun MainCloudAnswers::fullSyncRead(const HttpAnswer& answer, const FullSyncContext& context) {
    const std::string body = text(answer);
    FullSyncRun run = FullSyncRun::fromJson(body, syncObject(body));
    run.requireContext(context);
    return run;
}

std::optional<FullSyncRun> MainCloudAnswers::activeFullSync(const HttpAnswer& answer,
                                                            const MainLoginResponse& login) {
    const std::string body = text(answer);
    // No active run is a normal answer, given as a blank body or as null with or without white
    // space around it. It has to be caught before the text is read as an object.
    if (isBlank(body) || trimWhiteSpace(body) == "null") return std::nullopt;
    FullSyncRun run = FullSyncRun::fromJson(body, syncObject(body));
    // The caller has no context to compare with here, so one is built from the run itself and held
    // against the login.
    main_guard::requireFullSyncBinding(login, FullSyncContext(run.scope(), run.sessionId(), run.id(), run.reason()));
    return run;
}

void MainCloudAnswers::requirePaused(const FullSyncRun& run, const FullSyncPause& pause) {
    if (run.retryCount() != pause.retryCount() || run.pauseHash() != pause.hash() ||
        !sameSequence(run.pauseSequence(), pause.lastCommittedLocalSequence())) {
        throw FormatException("Full Sync pause acknowledgement conflicts");
    }
}

void MainCloudAnswers::requireRetried(const FullSyncRun& run, int retryCount) {
    // The answer must count one more than was sent: 2 sent, 3 expected. Widening before the
    // addition keeps the largest int from overflowing.
    if (run.retryCount() != static_cast<std::int64_t>(retryCount) + 1 || run.state() != "REQUESTED") {
        throw FormatException("Unexpected retry winner");
    }
}

void MainCloudAnswers::requireCompleted(const FullSyncRun& run, const FullSyncCompletion& completion) {
    // Every value reported must come back unchanged, the checkpoint by both id and hash. A
    // sequence or revision missing from the run counts as a conflict.
    if (run.retryCount() != completion.retryCount() || run.completionHash() != completion.hash() ||
        run.completionCheckpointId() != completion.toJson().at("checkpoint_id").get<std::string>() ||
        run.completionCheckpointHash() != completion.checkpointHash() ||
        !sameSequence(run.outgoingSequence(), completion.lastCommittedLocalSequence()) ||
        !sameSequence(run.incomingRevision(), completion.lastAppliedBranchRevision())) {
        throw FormatException("Full Sync completion acknowledgement conflicts");
    }
}

void MainCloudAnswers::requireSuccessor(const FullSyncRun& run, const std::string& currentRunId) {
    // A successor has to name the run it replaces and be unstarted: state REQUESTED with no
    // retries.
    if (run.supersedesRunId() != currentRunId || run.state() != "REQUESTED" || run.retryCount() != 0) {
        throw FormatException("Foreign refresh successor");
    }
}

DayOpeningResult MainCloudAnswers::openDay(const HttpAnswer& answer, const MainLoginResponse& login,
                                           const DayOpeningRequest& request) {
    requireStatus(answer, 200, false);
    DayOpeningResult result =
        DayOpeningResult::decode(answer.body, login.terminal().pharmacyId(), login.terminal().branchId());
    // The dates are compared only when the answer carries a control and the request named a date;
    // otherwise there is nothing to hold them against.
    if (result.control() && request.businessDate() && result.control()->businessDate() != *request.businessDate()) {
        throw FormatException("Opening response differs from requested business date");
    }
    return result;
}

StockCountReadback MainCloudAnswers::startCount(const HttpAnswer& answer, const MainLoginResponse& login,
                                                const CountStartRequest& request) {
    requireStatus(answer, 201, true);
    const MainTerminal& terminal = login.terminal();
    StockCountReadback count(answer.body, terminal.pharmacyId(), terminal.branchId(), terminal.id());
    // The readback is built with the login's pharmacy, branch and terminal; the id and type tie it
    // to the count that was asked for.
    if (count.id() != request.countId() || count.type() != request.countType()) {
        throw FormatException("Count start result identity differs");
    }
    return count;
}

}  // namespace tovera
