#pragma once

#include <functional>
#include <vector>

namespace tovera {

// A caller's signal that ends the exchanges it was handed to: raising it
// aborts each of them, and one bound after the raise is aborted at once.
class CancelSignal {
public:
    void raise();
    bool raised() const noexcept { return raised_; }
    // `abort` runs once, when the signal is raised.
    void onRaise(std::function<void()> abort);

private:
    bool raised_ = false;
    std::vector<std::function<void()>> aborts_;
};

}  // namespace tovera
