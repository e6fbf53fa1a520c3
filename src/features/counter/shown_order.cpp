/*
 * Keeps the order a control acts on, sharing the controller's view when the order is the view's
 * own and copying it otherwise.
 */
#include "features/counter/shown_order.h"

#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen_state.h"

namespace tovera {

void ShownOrder::keep(const CounterScreenState& state, const CounterOrder& order) {
    const std::shared_ptr<const CounterView>& view = state.controller().view();
    // Compared by address: an equal order elsewhere is copied.
    if (view && view->order && &*view->order == &order) {
        // Points at the order but counts references to the whole view, which stays alive with it.
        order_ = std::shared_ptr<const CounterOrder>(view, &*view->order);
        return;
    }
    order_ = std::make_shared<const CounterOrder>(order);
}

void ShownOrder::keep(const CounterScreenState& state, const std::optional<CounterOrder>& order) {
    if (order) {
        keep(state, *order);
    } else {
        order_.reset();
    }
}

}  // namespace tovera
