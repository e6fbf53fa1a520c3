#pragma once

#include <exception>
#include <string>
#include <utility>

#include "features/counter/counter_controller.h"
#include "main_runtime/storage_child.h"
#include "support/run_task.h"

namespace tovera::test {

inline std::string failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// Runs a counter child's step and tells the parent how it ended; false when it failed.
inline bool step(CounterController& counter, CounterStep request) {
    const std::string kind = request.kind;
    runTask(counter.perform(std::move(request)));
    if (counter.error()) {
        tellParent("failed " + kind + " " + failureOf(counter.error()));
        return false;
    }
    tellParent("done " + kind + " " + *counter.orderId());
    return true;
}

}  // namespace tovera::test
