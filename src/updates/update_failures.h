#pragma once

#include "protocol/core/failures.h"

namespace tovera {

// An installer that may not run: its address is not on the updates host, or
// the downloaded file does not match its checksum. Nothing was started.
class UpdateFileRefused : public ToveraFailure {
public:
    UpdateFileRefused() : ToveraFailure("The update file was refused") {}
    const char* typeName() const noexcept override { return "UpdateFileRefused"; }
};

// The updates host could not be reached, or did not answer with a success.
TOVERA_FAILURE_TYPE(UpdateHttpFailure, ToveraFailure);

}  // namespace tovera
