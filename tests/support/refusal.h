#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera::test {

// The message of the failure of type `Failure` the step throws, or "accepted".
template <typename Failure>
std::string refusalOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return "accepted";
}

// The message of a kept failure, or "none".
inline std::string messageOf(const std::exception_ptr& failure) {
    if (!failure) return "none";
    try {
        std::rethrow_exception(failure);
    } catch (const ToveraFailure& error) {
        return error.message();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The message of the FormatException the step throws, or "accepted".
inline std::string formatRefusal(const std::function<void()>& step) { return refusalOf<FormatException>(step); }

// The one row type of the protocol test tables: a named change of a valid
// document and what reading it must give. A row written without a name is
// named by what it expects.
struct NamedMutation {
    NamedMutation(std::string fault, std::function<void(Json&)> mutate, std::string expected)
        : fault(std::move(fault)), mutate(std::move(mutate)), expected(std::move(expected)) {}
    NamedMutation(std::function<void(Json&)> mutate, std::string expected)
        : fault(expected), mutate(std::move(mutate)), expected(std::move(expected)) {}

    std::string fault;
    std::function<void(Json&)> mutate;
    std::string expected;  // a refusal message, or "accepted"
};

}  // namespace tovera::test
