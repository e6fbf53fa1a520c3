#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace tovera {

// Runs `workers` loops at once over `items`. They share one cursor and one
// failure slot: each loop takes the item at the cursor while the slot is
// empty, runs `step` on it and goes on; a step that fails fills the slot if it
// is still empty and ends its loop. A step already running when another fails
// still finishes. Waits for every loop, then rethrows the first failure stored.
template <typename Item, typename Step>
QCoro::Task<void> runPageWorkers(std::vector<Item> items, int workers, Step step) {
    struct Shared {
        std::vector<Item> items;
        std::size_t cursor = 0;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>(Shared{std::move(items), 0, nullptr});
    auto loop = [](std::shared_ptr<Shared> state, Step work) -> QCoro::Task<void> {
        while (!state->failure && state->cursor < state->items.size()) {
            Item item = state->items[state->cursor++];
            try {
                // Named: GCC 12 destroys temporaries of a co_await expression twice.
                QCoro::Task<void> running = work(std::move(item));
                co_await std::move(running);
            } catch (...) {
                if (!state->failure) state->failure = std::current_exception();
                co_return;
            }
        }
    };
    // Tasks start at once and run up to their first wait.
    std::vector<QCoro::Task<void>> running;
    running.reserve(static_cast<std::size_t>(workers));
    for (int worker = 0; worker < workers; ++worker) running.push_back(loop(shared, step));
    for (QCoro::Task<void>& task : running) co_await std::move(task);
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace tovera
