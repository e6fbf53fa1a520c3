#pragma once

#include <exception>
#include <string>

#include "main_runtime/storage_child.h"
#include "support/refusal.h"

namespace tovera::test {

// A crash-test child's report of a controller step to its parent: the step
// (and what it made) when it went through, else "failed <step> <failure>".
// Answers whether it went through.
inline bool toldStep(const std::exception_ptr& failure, const std::string& step, const std::string& what = {}) {
    if (failure) {
        tellParent("failed " + step + " " + messageOf(failure));
        return false;
    }
    tellParent(what.empty() ? step : step + " " + what);
    return true;
}

}  // namespace tovera::test
