#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/json.h"
#include "support/refusal.h"

namespace tovera::test {

// The untouched document is accepted; each mutation gives its refusalOf text.
inline void expectOutcomes(const Json& valid, const std::function<void(const Json&)>& check,
                           std::initializer_list<NamedMutation> mutations) {
    EXPECT_EQ(refusalOf([&] { check(valid); }), "accepted");
    for (const NamedMutation& mutation : mutations) {
        Json changed = valid;
        mutation.mutate(changed);
        EXPECT_EQ(refusalOf([&] { check(changed); }), mutation.expected) << mutation.fault;
    }
}

}  // namespace tovera::test
