#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "support/test_seed.h"

namespace tovera::test {

// Runs `rounds` children of a crash test, each killed at a moment drawn from
// the test's seed: `pause` (0 to `maxPause`) ms after its `progress`-th line
// (0 to `lines`). `child(round, progress, pause)` runs one and answers whether
// it closed before its kill; `settle` then checks what it left, drawing from
// the same generator when it chooses. Stops at the first failure; answers how
// many children closed before their kill.
inline int killRounds(int rounds, int lines, int maxPause, const std::function<bool(int, int, int)>& child,
                      const std::function<void(std::mt19937&)>& settle) {
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> progress(0, lines);
    std::uniform_int_distribution<int> pause(0, maxPause);
    int closed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int after = progress(random);
        closed += child(round, after, pause(random)) ? 1 : 0;
        settle(random);
        if (::testing::Test::HasFailure()) break;
    }
    return closed;
}

}  // namespace tovera::test
