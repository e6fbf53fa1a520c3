/*
 * Keeps the list of recalls for a screen and runs loads and recovery actions one at a time. A load
 * and an action follow the same path: check that the controller is live and idle, set busy,
 * notify, await, then clear busy and notify again. An action also reloads the records when it
 * ends, whether or not it failed. Since the controller may be deleted during a wait, its members
 * are touched afterwards only once a QPointer shows it still exists.
 */
#include "features/recall/main_recall_activity_controller.h"

#include <QPointer>

#include <exception>

#include "protocol/core/failure_log.h"

namespace tovera {

namespace {

constexpr const char* kTag = "main_recall_activity";

}  // namespace

MainRecallActivityController::MainRecallActivityController(Read read, IsCurrent isCurrent, Action recoverActions,
                                                           Action retryRecall, QObject* parent)
    : QObject(parent),
      read_(std::move(read)),
      isCurrent_(std::move(isCurrent)),
      recoverActions_(std::move(recoverActions)),
      retryRecall_(std::move(retryRecall)) {}

QCoro::Task<void> MainRecallActivityController::load() {
    if (!live() || busy_) co_return;
    busy_ = true;
    problem_.reset();
    notify();
    QPointer<MainRecallActivityController> self(this);
    try {
        QCoro::Task<std::vector<MainRecallActivityRecord>> reading = read_();
        std::vector<MainRecallActivityRecord> read = co_await std::move(reading);
        if (!self) co_return;
        // If the runtime changed during the read, the result is dropped and the earlier records
        // stay, but busy is still cleared below.
        if (live()) records_ = std::move(read);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        if (!self) co_return;
        problem_ = "EVIDENCE_UNAVAILABLE";
    }
    busy_ = false;
    notify();
}

QCoro::Task<void> MainRecallActivityController::recover(std::string directiveId) {
    // The action is copied into the coroutine's own parameter, so the callable outlives a
    // controller deleted while it runs.
    return act(recoverActions_, std::move(directiveId));
}

QCoro::Task<void> MainRecallActivityController::retry(std::string directiveId) {
    return act(retryRecall_, std::move(directiveId));
}

QCoro::Task<void> MainRecallActivityController::act(Action action, std::string directiveId) {
    if (!live() || busy_) co_return;
    busy_ = true;
    problem_.reset();
    notify();
    QPointer<MainRecallActivityController> self(this);
    bool failed = false;
    try {
        QCoro::Task<void> acting = action(directiveId);
        co_await std::move(acting);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        failed = true;
    }
    if (!self) co_return;
    if (live()) {
        // Busy must be cleared before the reload, or load would return at its own guard and the
        // records would stay as they were before the action.
        busy_ = false;
        QCoro::Task<void> reading = load();
        co_await std::move(reading);
        if (!self) co_return;
        // After the reload, whose own start clears the problem.
        if (failed && live()) problem_ = "RECOVERY_OUTCOME_UNKNOWN";
    }
    busy_ = false;
    notify();
}

void MainRecallActivityController::dispose() { disposed_ = true; }

void MainRecallActivityController::notify() {
    if (!disposed_) emit changed();
}

}  // namespace tovera
