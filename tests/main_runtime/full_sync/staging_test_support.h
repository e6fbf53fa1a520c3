#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/refusal.h"

namespace tovera::test {

// "<failure type>: <message>" of what the step throws, or "accepted".
inline std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ToveraFailure& failure) {
        return std::string(failure.typeName()) + ": " + failure.message();
    }
    return "accepted";
}

// The untouched document is accepted; each mutation gives its failureOf text.
inline void expectOutcomes(const Json& valid, const std::function<void(const Json&)>& check,
                           std::initializer_list<NamedMutation> mutations) {
    EXPECT_EQ(failureOf([&] { check(valid); }), "accepted");
    for (const NamedMutation& mutation : mutations) {
        Json changed = valid;
        mutation.mutate(changed);
        EXPECT_EQ(failureOf([&] { check(changed); }), mutation.expected) << mutation.fault;
    }
}

}  // namespace tovera::test
