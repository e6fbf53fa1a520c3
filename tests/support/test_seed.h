#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace tovera::test {

// The seed of a test that draws random moments or inputs: TOVERA_TEST_SEED when
// set, a fresh one otherwise. It is printed and recorded either way, so that a
// failing run can be replayed with TOVERA_TEST_SEED=<seed>.
inline unsigned testSeed() {
    unsigned seed = 0;
    const char* given = std::getenv("TOVERA_TEST_SEED");
    if (given != nullptr && *given != '\0') {
        const char* end = given + std::strlen(given);
        const auto [stop, failure] = std::from_chars(given, end, seed);
        if (failure != std::errc{} || stop != end) {
            throw std::invalid_argument(std::string("TOVERA_TEST_SEED is no unsigned number: ") + given);
        }
    } else {
        seed = std::random_device{}();
    }
    std::printf("TOVERA_TEST_SEED=%u\n", seed);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

}  // namespace tovera::test
