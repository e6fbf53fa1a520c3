/*
 * Keeps the notification inbox of one login: loads it, marks entries as read and remembers marks
 * whose outcome is open. refresh(), markRead() and recoverReads() check whether they may start,
 * then pass their steps to run(), which raises generation_, sets busy_ and announces changes.
 * Steps compare their generation with generation_ after waiting, so a late answer cannot overwrite
 * the state of a newer selection. fetch() loads the list for these paths and refused() turns a
 * problem answer into state. dispose() ends the activity, and release() also deletes the object
 * once no run is pending.
 */
#include "features/inbox/inbox_controller.h"

#include <algorithm>

#include "platform/clock.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/utc_text.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kTag = "inbox_controller";

bool isRead(const HumanNotification& notification) { return notification.readState() == "READ"; }

}  // namespace

InboxController::InboxController(Setup setup)
    : client_(setup.client),
      login_(std::move(setup.login)),
      isCurrentLogin_(std::move(setup.isCurrentLogin)),
      onAuthProblem_(std::move(setup.onAuthProblem)),
      clock_(setup.clock) {}

bool InboxController::ownLogin() const { return isCurrentLogin_(); }

bool InboxController::active() const { return !disposed_ && ownLogin(); }

// A run is stale once a later run, select() or dispose() has raised generation_, or once the login
// has changed.
bool InboxController::current(int generation) const { return active() && generation == generation_; }

void InboxController::notify() {
    if (!disposed_) emit changed();
}

// An id in either set is refused even if items_ still shows it as unread: a confirmed mark already
// took, and an unconfirmed one has to be settled from a server answer first.
bool InboxController::canMarkRead(const std::string& id) const {
    if (!active() || busy_ || unconfirmedReads_.contains(id) || confirmedReads_.contains(id)) return false;
    return std::any_of(items_.begin(), items_.end(), [&id](const HumanNotification& notification) {
        return notification.id() == id && !isRead(notification);
    });
}

QCoro::Task<void> InboxController::run(std::function<QCoro::Task<void>(int)> steps) {
    const int generation = ++generation_;
    ++running_;
    busy_ = true;
    problem_.reset();
    notify();
    // Held back so that the cleanup below runs on failure too, then rethrown at the end.
    std::exception_ptr escaped;
    try {
        QCoro::Task<void> running = steps(generation);
        co_await std::move(running);
    } catch (...) {
        escaped = std::current_exception();
    }
    // Only the newest run may clear busy_. If run 5 is overtaken by select() (6) and a new refresh
    // (7), the end of run 5 leaves busy_ set for run 7.
    if (current(generation)) {
        busy_ = false;
        notify();
    }
    --running_;
    // running_ counts stale runs as well, since they still use this object when they resume. The
    // last one to finish after release() schedules the deletion.
    if (released_ && running_ == 0) deleteLater();
    if (escaped) std::rethrow_exception(escaped);
}

// Lets failures pass to the caller, which knows whether they concern a plain load or the reload
// after a mark.
QCoro::Task<void> InboxController::fetch(int generation) {
    QCoro::Task<std::vector<HumanNotification>> asking = client_.notificationInbox(*login_, limit_, unreadOnly_);
    std::vector<HumanNotification> answer = co_await std::move(asking);
    if (!current(generation)) co_return;
    // An entry the server reports as READ settles its mark, so neither set needs the id any
    // longer.
    for (const HumanNotification& notification : answer) {
        if (!isRead(notification)) continue;
        unconfirmedReads_.erase(notification.id());
        confirmedReads_.erase(notification.id());
    }
    // Only confirmed ids are dropped for being absent. An unconfirmed id stays until an answer
    // shows it as READ or the controller is disposed.
    if (unreadOnly_) {
        // Gone from the unread list: the read mark took.
        std::erase_if(confirmedReads_, [&answer](const std::string& id) {
            return std::none_of(answer.begin(), answer.end(),
                                [&id](const HumanNotification& notification) { return notification.id() == id; });
        });
    }
    items_ = std::move(answer);
    loadedAt_ = ProtocolInstant::parse(utcIsoText(clock_.now()));
}

QCoro::Task<void> InboxController::refused(const ProblemDetails& problem, int generation) {
    if (!current(generation)) co_return;
    const int status = problem.status();
    // Status 0 and other failures keep the loaded list on display; 401 and 403 remove it, because
    // this login may no longer see it.
    if (status == 0) {
        problem_ = "TRANSPORT_UNAVAILABLE";
    } else if (status == 401 || status == 403) {
        items_.clear();
        loadedAt_.reset();
        problem_ = status == 401 ? "AUTHENTICATION_REQUIRED" : "ACCESS_DENIED";
    } else {
        problem_ = "INBOX_FAILED";
    }
    if (status == 401) {
        // Handed over last, when the state is already set; nothing here touches members after this
        // wait.
        QCoro::Task<void> handing = onAuthProblem_(problem);
        co_await std::move(handing);
    }
}

QCoro::Task<void> InboxController::refresh() {
    // A refresh during another run is dropped, not queued.
    if (disposed_ || !ownLogin() || busy_) co_return;
    QCoro::Task<void> running = run([this](int generation) { return load(generation); });
    co_await std::move(running);
}

QCoro::Task<void> InboxController::load(int generation) {
    // Copied out of the handler because co_await is not allowed inside a catch block.
    std::optional<ProblemDetails> problem;
    try {
        QCoro::Task<void> fetching = fetch(generation);
        co_await std::move(fetching);
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
    } catch (...) {
        logFailure(kTag, std::current_exception());
        if (current(generation)) {
            items_.clear();
            problem_ = "INVALID_INBOX_RESPONSE";
        }
    }
    if (problem) {
        QCoro::Task<void> handling = refused(*problem, generation);
        co_await std::move(handling);
    }
}

QCoro::Task<void> InboxController::markRead(std::string id) {
    if (!canMarkRead(id)) co_return;
    QCoro::Task<void> running = run([this, id](int generation) { return mark(generation, id); });
    co_await std::move(running);
}

QCoro::Task<void> InboxController::mark(int generation, std::string id) {
    std::optional<ProblemDetails> problem;
    bool unknown = false;
    try {
        QCoro::Task<void> marking = client_.markNotificationRead(*login_, id);
        co_await std::move(marking);
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
        // Without an answer, or with a server error, the mark may still have been stored, so it
        // counts as neither done nor refused.
        unknown = problem->status() == 0 || problem->status() >= 500;
    } catch (...) {
        logFailure(kTag, std::current_exception());
        unknown = true;
    }
    // Tests the login but not the generation: a select() during the request does not change what
    // happened to the mark, so the outcome is still recorded.
    if (disposed_ || !ownLogin()) co_return;
    if (unknown) {
        unconfirmedReads_.insert(id);
        if (current(generation)) {
            problem_ = "READ_UNKNOWN";
        } else {
            // run() announces the end of the current run only, so a stale one has to announce this
            // change itself.
            notify();
        }
        co_return;
    }
    if (problem) {
        // Refused: the server did not mark it, so it stays markable.
        QCoro::Task<void> handling = refused(*problem, generation);
        co_await std::move(handling);
        co_return;
    }
    // Recorded before the reload, so a failed reload does not make the same entry markable again.
    confirmedReads_.insert(id);
    if (!current(generation)) {
        notify();
        co_return;
    }
    std::optional<ProblemDetails> reloadProblem;
    try {
        QCoro::Task<void> fetching = fetch(generation);
        co_await std::move(fetching);
    } catch (const ProblemFailure& failure) {
        reloadProblem = failure.problem();
    } catch (...) {
        logFailure(kTag, std::current_exception());
        if (current(generation)) problem_ = "READ_REFRESH_REQUIRED";
    }
    if (reloadProblem) {
        QCoro::Task<void> handling = refused(*reloadProblem, generation);
        co_await std::move(handling);
        const int status = reloadProblem->status();
        // The mark itself took and only the list is out of date, so this code replaces the general
        // one from refused(). Sign-in and access problems keep their own code.
        if (current(generation) && status != 401 && status != 403) problem_ = "READ_REFRESH_REQUIRED";
    }
}

QCoro::Task<void> InboxController::recoverReads() {
    if (!active() || busy_ || unconfirmedReads_.empty()) co_return;
    QCoro::Task<void> running = run([this](int generation) { return recover(generation); });
    co_await std::move(running);
}

QCoro::Task<void> InboxController::recover(int generation) {
    std::optional<ProblemDetails> problem;
    try {
        // Asks for read entries too, whatever the current filter, because an unread-only list
        // could not show that a mark took.
        QCoro::Task<std::vector<HumanNotification>> asking = client_.notificationInbox(*login_, limit_, false);
        const std::vector<HumanNotification> every = co_await std::move(asking);
        if (!current(generation)) co_return;
        for (const HumanNotification& notification : every) {
            if (isRead(notification)) unconfirmedReads_.erase(notification.id());
        }
        QCoro::Task<void> fetching = fetch(generation);
        co_await std::move(fetching);
        // Ids that are still unread, or that the answer did not contain, remain open.
        if (current(generation) && !unconfirmedReads_.empty()) problem_ = "READ_STATE_UNVERIFIED";
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
    } catch (...) {
        logFailure(kTag, std::current_exception());
        if (current(generation)) problem_ = "READ_STATE_UNVERIFIED";
    }
    if (problem) {
        QCoro::Task<void> handling = refused(*problem, generation);
        co_await std::move(handling);
    }
}

void InboxController::select(int limit, bool unreadOnly) {
    // Both ends are allowed, and the range is checked before anything else, so a bad limit throws
    // even after dispose().
    if (limit < 1 || limit > 200) throw FormatException("Inbox limit must be1–200");
    if (disposed_ || !ownLogin()) return;
    if (unreadOnly != unreadOnly_ || limit != limit_) {
        // Makes a pending run stale. Clearing busy_ below lets a refresh() start at once, without
        // waiting for that run; select() itself loads nothing. The mark sets are kept, as they
        // concern ids and not the view.
        ++generation_;
        items_.clear();
        loadedAt_.reset();
        problem_.reset();
        busy_ = false;
    }
    unreadOnly_ = unreadOnly;
    limit_ = limit;
    notify();
}

void InboxController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Turns pending runs stale, so they leave the cleared lists alone when they resume.
    ++generation_;
    items_.clear();
    unconfirmedReads_.clear();
    confirmedReads_.clear();
    loadedAt_.reset();
}

void InboxController::release() {
    dispose();
    released_ = true;
    // With runs pending, deletion is left to run(); deleting now would let them resume on a
    // destroyed object.
    if (running_ == 0) deleteLater();
}

}  // namespace tovera
