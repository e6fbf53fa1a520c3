#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "protocol/core/json.h"
#include "protocol/refusal.h"

namespace tovera::test {

// One change of a valid answer and the refusal it must give.
struct Mutation {
    std::function<void(Json&)> change;
    const char* message;
};

// The untouched answer is accepted; each mutation gives its message.
template <typename Decode>
void expectRefusals(const Json& valid, Decode decode, std::initializer_list<Mutation> mutations) {
    EXPECT_EQ(formatRefusal([&] { decode(valid); }), "accepted");
    for (const Mutation& mutation : mutations) {
        Json answer = valid;
        mutation.change(answer);
        EXPECT_EQ(formatRefusal([&] { decode(answer); }), mutation.message) << answer.dump();
    }
}

}  // namespace tovera::test
