#pragma once

#include <string>

#include "protocol/core/failures.h"

namespace tovera {

// A checkpoint asked to install while not every declared page is staged. It
// carries no message.
class IncompleteCheckpoint : public ToveraFailure {
public:
    IncompleteCheckpoint() : ToveraFailure(std::string()) {}
    const char* typeName() const noexcept override { return "IncompleteCheckpoint"; }
};

}  // namespace tovera
