#pragma once

#include <string>

#include "protocol/core/failures.h"

namespace tovera {

// A checkpoint record that differs from the one already kept under its
// identity, or content that disagrees with the Main's own evidence. It
// carries no message.
class CheckpointRecordConflict : public ToveraFailure {
public:
    CheckpointRecordConflict() : ToveraFailure(std::string()) {}
    const char* typeName() const noexcept override { return "CheckpointRecordConflict"; }
};

}  // namespace tovera
