/*
 * Loads the call-centre activity with at most one run in flight and one follow-up queued behind
 * it. load starts run or joins the follow-up, then waits on a promise; run repeats loadOnce until
 * nothing is queued, finishing each promise in turn. loadOnce refreshes if asked, reads the
 * records and then the status, and signals a change at its start and end. The controller may be
 * destroyed during a wait, so a QPointer is tested before members are used again.
 */
#include "features/call_center/main_call_center_activity_controller.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>

#include "protocol/core/failure_log.h"

namespace tovera {

namespace {

std::shared_ptr<QPromise<void>> started() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

void finish(const std::shared_ptr<QPromise<void>>& promise) {
    // Null stands for no run or no follow-up, which lets callers pass either one untested.
    if (promise) promise->finish();
}

}  // namespace

MainCallCenterActivityController::MainCallCenterActivityController(Activity activity, Status status,
                                                                   IsCurrent isCurrent, Refresh refresh,
                                                                   QObject* parent)
    : QObject(parent),
      activity_(std::move(activity)),
      status_(std::move(status)),
      isCurrent_(std::move(isCurrent)),
      refresh_(std::move(refresh)) {}

// Whoever waits on a load still in flight is let go.
MainCallCenterActivityController::~MainCallCenterActivityController() {
    finish(running_);
    finish(queued_);
}

QCoro::Task<void> MainCallCenterActivityController::load(bool synchronize) {
    if (disposed_ || !isCurrent_()) co_return;
    Done waited;
    if (!running_) {
        running_ = started();
        // Copied before run starts, because run resets running_ and may do so before it returns
        // here.
        waited = running_;
        static_cast<void>(run(synchronize, running_));
    } else {
        // Requests merge: load(false) and then load(true) during a run give one follow-up, and it
        // synchronizes.
        queuedSynchronize_ = queuedSynchronize_ || synchronize;
        if (!queued_) queued_ = started();
        waited = queued_;
    }
    QFuture<void> done = waited->future();
    // Nothing of the controller is used after this wait, since its destructor also releases
    // waiters.
    co_await done;
}

QCoro::Task<void> MainCallCenterActivityController::run(bool synchronize, Done done) {
    QPointer<MainCallCenterActivityController> self(this);
    for (;;) {
        QCoro::Task<void> once = loadOnce(synchronize);
        co_await std::move(once);
        // The destructor has already finished both promises.
        if (!self) co_return;
        running_.reset();
        finish(done);
        if (!queued_ || disposed_ || !isCurrent_()) break;
        // The one follow-up: it now runs, and whoever waited on it waits on this run.
        done = std::exchange(queued_, nullptr);
        synchronize = std::exchange(queuedSynchronize_, false);
        running_ = done;
    }
    // Releases those waiting on a follow-up that will not run because the controller was disposed
    // or is no longer current.
    finish(std::exchange(queued_, nullptr));
    queuedSynchronize_ = false;
}

QCoro::Task<void> MainCallCenterActivityController::loadOnce(bool synchronize) {
    loading_ = true;
    problem_.reset();
    notify();
    QPointer<MainCallCenterActivityController> self(this);
    try {
        if (synchronize) {
            QCoro::Task<void> pass = refresh_();
            co_await std::move(pass);
            if (!self) co_return;
        }
        QCoro::Task<std::vector<CallCenterOrderRecord>> reading = activity_();
        std::vector<CallCenterOrderRecord> records = co_await std::move(reading);
        if (!self) co_return;
        QCoro::Task<std::optional<CallCenterActivity>> asking = status_();
        const std::optional<CallCenterActivity> status = co_await std::move(asking);
        if (!self) co_return;
        // Results that arrive after disposal or a change of login are dropped, yet loading_ is
        // still cleared below.
        if (!disposed_ && isCurrent_()) {
            // Plain text order, so B-999 comes before B-1000.
            std::stable_sort(records.begin(), records.end(), [](const auto& left, const auto& right) {
                return left.orderNumber > right.orderNumber;
            });
            records_ = std::move(records);
            // Without a status nothing counts as unresolved, deferred or failed.
            unresolved_ = status && status->unresolved;
            waitingForSync_ = status ? status->orderDeferred : std::vector<std::string>{};
            failedLastTry_.clear();
            if (status) {
                for (const auto& [key, failure] : status->errors) failedLastTry_.push_back(key);
            }
        }
    } catch (...) {
        logFailure("main_call_center_activity", std::current_exception());
        if (!self) co_return;
        if (!disposed_) {
            problem_ = "ACTIVITY_UNAVAILABLE";
            // The lists are emptied so that old rows do not stand beside the problem.
            records_.clear();
            waitingForSync_.clear();
            failedLastTry_.clear();
        }
    }
    loading_ = false;
    notify();
}

void MainCallCenterActivityController::dispose() {
    // A load in flight is not cancelled; this flag makes it discard its results and keeps notify
    // silent.
    disposed_ = true;
    records_.clear();
}

void MainCallCenterActivityController::notify() {
    if (!disposed_) emit changed();
}

}  // namespace tovera
