/*
 * Issues and recovers recall requests for one login, one command at a time. issue() and recover()
 * wrap their work in a command for run(), which sets the busy flag, turns a failure into a code,
 * reads the saved requests again and signals the change. The journal gets send() as a callback, so
 * requests reach the cloud only through it. A load has to succeed before issue() does anything,
 * since ready() requires the history. The owner ends the object's life with release(), which waits
 * for a running command.
 */
#include "features/recall/recall_controller.h"

#include <algorithm>

#include "features/journals/journal_document.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kTag = "recall_controller";

// Only a 401 fills authentication, and its presence is what makes run() call the authentication
// handler.
struct Classified {
    std::string code;
    std::optional<ProblemDetails> authentication;
};

Classified classify(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        const ProblemDetails& problem = refused.problem();
        // These statuses are settled before the paused branch is looked at, so a 403 is told as a
        // denied permission whatever else the problem says.
        if (problem.status() == 401) return {"AUTHENTICATION_REQUIRED", problem};
        if (problem.status() == 403) return {"PERMISSION_DENIED", std::nullopt};
        if (problem.status() == 0) return {"SERVICE_UNAVAILABLE", std::nullopt};
        if (const std::optional<std::string> paused = problem.branchPausedReason()) return {*paused, std::nullopt};
        // Told as the journal saves it: only a plain refusal is a rejection, any other answer leaves the outcome unknown.
        return {refusedOutright(problem.status()) ? "REQUEST_REJECTED" : "UNKNOWN_OR_CONFLICT", std::nullopt};
    } catch (const FormatException&) {
        return {"INVALID_DATA", std::nullopt};
    } catch (...) {
        // Logged because the code given to the page is too general to tell what happened.
        logFailure(kTag, failure);
        return {"UNKNOWN_OR_CONFLICT", std::nullopt};
    }
}

}  // namespace

HumanRecallController::HumanRecallController(Setup setup)
    : client_(setup.client),
      journal_(setup.journal),
      login_(std::move(setup.login)),
      isCurrent_(std::move(setup.isCurrent)),
      onAuthentication_(std::move(setup.onAuthentication)),
      newId_(std::move(setup.newId)) {}

// Asked again after each wait that matters, since the login can stop being current or the object
// be disposed while a task is suspended.
bool HumanRecallController::active() const { return !disposed_ && isCurrent_(); }

bool HumanRecallController::ready() const { return active() && historyLoaded_ && !busy_; }

void HumanRecallController::notify() {
    if (!disposed_) emit changed();
}

QCoro::Task<void> HumanRecallController::run(std::function<QCoro::Task<void>()> command) {
    // A command that arrives during another is dropped, not queued. busy_ is set before the first
    // wait, so two cannot both pass.
    if (!active() || busy_) co_return;
    busy_ = true;
    failure_.reset();
    notify();
    std::exception_ptr failure;
    try {
        // The command lives in this coroutine's frame until the end, which keeps the captures of
        // the lambda valid while its task is suspended.
        QCoro::Task<void> running = command();
        co_await std::move(running);
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch block, and the
        // authentication hand-off has to be awaited.
        failure = std::current_exception();
    }
    std::exception_ptr handOff;
    if (failure) {
        Classified classified = classify(failure);
        failure_ = classified.code;
        if (classified.authentication) {
            try {
                QCoro::Task<void> handing = onAuthentication_(*classified.authentication);
                co_await std::move(handing);
            } catch (...) {
                handOff = std::current_exception();
            }
        }
    }
    // The list is read after a failure as well, because the journal may have saved or changed an
    // entry before the command failed.
    if (active()) {
        std::exception_ptr unread;
        try {
            QCoro::Task<std::vector<StoredRecallIssue>> listing = journal_.list(*login_);
            std::vector<StoredRecallIssue> issues = co_await std::move(listing);
            if (active()) {
                issues_ = std::move(issues);
                historyLoaded_ = true;
            }
        } catch (...) {
            unread = std::current_exception();
        }
        // This code replaces the one of the command itself. The old issues stay in place, but
        // issue() is blocked until a later read succeeds.
        if (unread) {
            logFailure(kTag, unread);
            historyLoaded_ = false;
            failure_ = "HISTORY_UNAVAILABLE";
        }
    }
    // Cleared before the signal, so a listener that starts the next command from it is not turned
    // away.
    busy_ = false;
    notify();
    // release() leaves the deletion to this point when a command is running; deleteLater() lets
    // the coroutine finish first.
    if (released_) deleteLater();
    if (handOff) std::rethrow_exception(handOff);
}

// The command is empty: the work is the reading of the journal that run() does after every
// command.
QCoro::Task<void> HumanRecallController::load() {
    QCoro::Task<void> running = run([]() -> QCoro::Task<void> { co_return; });
    co_await std::move(running);
}

QCoro::Task<void> HumanRecallController::issue(std::string batchId, std::string batchLabel, std::string reason,
                                               bool reviewed, std::string sourceNotice) {
    if (!ready() || !reviewed) co_return;
    QCoro::Task<void> running = run([this, batchId, batchLabel, reason, sourceNotice]() -> QCoro::Task<void> {
        // A batch with any saved request blocks a new one unless that request is REJECTED or
        // NOT_SENT. This keeps a request of unknown outcome from being doubled under a new id; it
        // has to go through recover().
        const bool held = std::any_of(issues_.begin(), issues_.end(), [&](const StoredRecallIssue& saved) {
            return sameIdText(saved.request().manufacturingBatchId(), batchId) &&
                   !isOneOf(saved.state(), {"REJECTED", "NOT_SENT"});
        });
        if (held) throw StateError("Recover original batch request");
        Json fields = Json::object();
        fields["request_id"] = newId_();
        fields["pharmacy_id"] = login_->user().pharmacyId();
        fields["manufacturing_batch_id"] = batchId;
        fields["reason"] = reason;
        // Left out when empty, so the request carries no blank reference.
        if (!sourceNotice.empty()) fields["source_reference"] = sourceNotice;
        RecallIssueRequest request(fields);
        QCoro::Task<StoredRecallIssue> issuing = journal_.issue(
            *login_, std::move(request), batchLabel,
            [this](RecallIssueRequest sent) { return send(std::move(sent)); });
        co_await std::move(issuing);
    });
    co_await std::move(running);
}

// Needs no loaded history, unlike issue(): run() only asks that the controller is active and idle.
QCoro::Task<void> HumanRecallController::recover(std::string entryId) {
    QCoro::Task<void> running = run([this, entryId]() -> QCoro::Task<void> {
        QCoro::Task<StoredRecallIssue> recovering =
            journal_.recover(*login_, entryId, [this](RecallIssueRequest sent) { return send(std::move(sent)); });
        co_await std::move(recovering);
    });
    co_await std::move(running);
}

QCoro::Task<RecallIssueResponse> HumanRecallController::send(RecallIssueRequest request) {
    // The login may have lapsed while the journal was preparing, so this is checked just before
    // the call. Throwing here means that nothing was sent.
    if (!active()) throw RecallIssueNotSent();
    QCoro::Task<RecallIssueResponse> sending = client_.issueRecall(*login_, std::move(request));
    RecallIssueResponse answer = co_await std::move(sending);
    co_return answer;
}

void HumanRecallController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Drops every receiver of the signal, so a page that is closing hears nothing from a command
    // still running.
    disconnect(this, &HumanRecallController::changed, nullptr, nullptr);
}

void HumanRecallController::release() {
    dispose();
    released_ = true;
    if (!busy_) deleteLater();
}

}  // namespace tovera
