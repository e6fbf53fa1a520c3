#pragma once

#include <memory>
#include <optional>

#include "protocol/sales/counter_order_view.h"

namespace tovera {

class CounterScreenState;

// The order a control of the screen acts on when pressed. The shown view's own
// order is shared with the view, not copied: a screen renders many times a
// scan, and an order of many lines is costly to copy each time.
class ShownOrder {
public:
    void keep(const CounterScreenState& state, const CounterOrder& order);
    // None: no order to act on.
    void keep(const CounterScreenState& state, const std::optional<CounterOrder>& order);

    explicit operator bool() const noexcept { return order_ != nullptr; }
    const CounterOrder& operator*() const noexcept { return *order_; }
    const CounterOrder* operator->() const noexcept { return order_.get(); }

private:
    std::shared_ptr<const CounterOrder> order_;
};

}  // namespace tovera
