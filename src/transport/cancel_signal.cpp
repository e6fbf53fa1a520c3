/*
 * Runs the bound abort callbacks once, on the first raise; later raises do nothing.
 */
#include "transport/cancel_signal.h"

#include <utility>

namespace tovera {

void CancelSignal::raise() {
    if (raised_) return;
    raised_ = true;
    // The list is emptied before the callbacks run, so a callback that raises or binds again
    // cannot disturb the loop.
    for (const std::function<void()>& abort : std::exchange(aborts_, {})) abort();
}

void CancelSignal::onRaise(std::function<void()> abort) {
    if (raised_) {
        abort();
        return;
    }
    aborts_.push_back(std::move(abort));
}

}  // namespace tovera
