#pragma once

#include "protocol/core/failures.h"

namespace tovera {

// The host could not make its window or start the app module; the message is
// the reason it prints before it ends with exit code 1.
TOVERA_FAILURE_TYPE(HostStartFailure, ToveraFailure);

}  // namespace tovera
