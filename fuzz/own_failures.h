#pragma once

#include <cstdlib>

#include "protocol/core/failures.h"

namespace tovera::fuzz {

// Runs one reader: a refusal is the expected outcome for most bytes, but only
// the project's own failures may come out; anything else ends the run.
template <typename Step>
void ownFailuresOnly(Step step) {
    try {
        step();
    } catch (const ToveraFailure&) {
    } catch (...) {
        std::abort();
    }
}

}  // namespace tovera::fuzz
