/*
 * Lets a page leave while a step runs: change signals stop at once, and deletion waits for the
 * step's end.
 */
#include "features/main/step_controller.h"

namespace tovera {

void StepController::dispose() {
    disposed_ = true;
    disconnect(this, &StepController::changed, nullptr, nullptr);
}

void StepController::release() {
    dispose();
    if (busy_) {
        deleteWhenIdle_ = true;
    } else {
        deleteLater();
    }
}

void StepController::notify() {
    if (!disposed_) emit changed();
}

void StepController::setBusy(bool busy) {
    busy_ = busy;
    notify();
    // deleteLater() lets the calling step return first.
    if (!busy_ && deleteWhenIdle_) deleteLater();
}

}  // namespace tovera
