#pragma once

#include "protocol/core/json.h"

namespace tovera {

// Attempt numbers, retry counts and payload versions of sync work: a JSON
// integer 0 ..= 2147483647 (floats such as 1.0 refused); else
// "Invalid Full Sync attempt".
int syncAttempt(const Json& value);

}  // namespace tovera
