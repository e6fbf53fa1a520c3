/*
 * Runs a load as a coroutine: it announces the start, waits for a sync pass when one is asked for,
 * reads the records in a serialized storage job, then keeps either the rows or the failure and
 * announces the end. Disposal can come during either wait, so the state is checked again after
 * each one.
 */
#include "features/waste/main_waste_activity_controller.h"

#include <QPointer>

#include <exception>

#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"

namespace tovera {

MainWasteActivityController::MainWasteActivityController(MainStorage& storage, IsCurrent isCurrent,
                                                         Synchronize synchronizeRuntime, QObject* parent)
    : QObject(parent),
      storage_(storage),
      isCurrent_(std::move(isCurrent)),
      synchronizeRuntime_(std::move(synchronizeRuntime)) {}

QCoro::Task<void> MainWasteActivityController::load(bool synchronize) {
    if (disposed_ || loading_ || !isCurrent_()) co_return;
    loading_ = true;
    error_.reset();
    failure_ = nullptr;
    emit changed();
    // The controller may be deleted during a wait, so the guard is tested before any member is
    // touched again. The storage reference is taken out now so that the job does not reach it
    // through `this`.
    QPointer<MainWasteActivityController> self(this);
    MainStorage& storage = storage_;
    std::vector<MainWasteActivityRecord> read;
    std::exception_ptr failure;
    try {
        if (synchronize) {
            QCoro::Task<void> pass = synchronizeRuntime_();
            co_await std::move(pass);
        }
        if (self && !disposed_) {
            auto job = [&storage](StorageTransaction& transaction) { return readMainWasteActivity(storage, transaction); };
            QCoro::Task<std::vector<MainWasteActivityRecord>> reading = storage.serialized(std::move(job));
            read = co_await std::move(reading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the guard is tested, so a failure is recorded even when the controller is
    // already gone.
    if (failure) logFailure("main_waste_activity", failure);
    if (!self) co_return;
    if (!disposed_) {
        if (failure) {
            error_ = "ACTIVITY_UNAVAILABLE";
            failure_ = failure;
            records_.clear();
        } else if (isCurrent_()) {
            // When the runtime is no longer current, the result is dropped and the earlier rows
            // stay.
            records_ = std::move(read);
        }
    }
    // Cleared before the signal, because listeners read loading() while they redraw and would
    // otherwise leave their buttons disabled.
    loading_ = false;
    if (!disposed_) emit changed();
}

void MainWasteActivityController::dispose() {
    disposed_ = true;
    records_.clear();
}

}  // namespace tovera
