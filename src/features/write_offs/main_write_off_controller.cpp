/*
 * Runs one log read at a time, keeps its result and emits changed when a read starts and when it
 * ends.
 */
#include "features/write_offs/main_write_off_controller.h"

#include <QPointer>

#include "protocol/core/failure_log.h"

namespace tovera {

MainWriteOffController::MainWriteOffController(ReadLog readLog, std::function<bool()> isCurrent, QObject* parent)
    : QObject(parent), readLog_(std::move(readLog)), isCurrent_(std::move(isCurrent)) {}

QCoro::Task<void> MainWriteOffController::load() {
    if (disposed_ || loading_ || !isCurrent_()) co_return;
    // Set before changed is emitted, so a listener that calls load again is turned away.
    loading_ = true;
    failed_ = false;
    emit changed();
    // Becomes null if the controller is destroyed while the read is suspended. After the co_await,
    // members may be touched only once it has been checked.
    QPointer<MainWriteOffController> self(this);
    try {
        QCoro::Task<std::vector<WriteOffRecord>> reading = readLog_();
        std::vector<WriteOffRecord> records = co_await std::move(reading);
        if (self && !disposed_ && isCurrent_()) records_ = std::move(records);
    } catch (...) {
        // The summary names the failure's type only.
        logFailure("main_write_off_activity", std::current_exception());
        if (self) failed_ = true;
    }
    if (!self) co_return;
    loading_ = false;
    if (!disposed_) emit changed();
}

void MainWriteOffController::dispose() {
    disposed_ = true;
    disconnect(this, &MainWriteOffController::changed, nullptr, nullptr);
}

}  // namespace tovera
