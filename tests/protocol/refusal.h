#pragma once

#include <functional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera::test {

// The message of the FormatException the step throws, or "accepted".
inline std::string formatRefusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return "accepted";
}

// One named change of a valid document and what reading it must give.
struct NamedMutation {
    const char* fault;
    std::function<void(Json&)> mutate;
    const char* expected;  // a refusal message, or "accepted"
};

}  // namespace tovera::test
