/*
 * Checks one decoder against a table of faults: each mutation damages its own copy of the valid
 * value, so no case sees another's change, and a failure prints the damaged JSON.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "protocol/core/json.h"
#include "support/refusal.h"

namespace tovera::test {

// The untouched answer is accepted; each mutation gives its message.
template <typename Decode>
void expectRefusals(const Json& valid, Decode decode, std::initializer_list<NamedMutation> mutations) {
    EXPECT_EQ(formatRefusal([&] { decode(valid); }), "accepted");
    for (const NamedMutation& mutation : mutations) {
        Json answer = valid;
        mutation.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { decode(answer); }), mutation.expected) << mutation.fault << ": " << answer.dump();
    }
}

}  // namespace tovera::test
