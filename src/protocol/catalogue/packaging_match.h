#pragma once

#include "protocol/core/json.h"

namespace tovera {

// A packaging unit as a request asked for it: the same unit code, name and
// flags, and the same factor read as exact six-decimal quantities ("1.0"
// answers "1.000000").
bool answersPackaging(const Json& unit, const Json& request);

}  // namespace tovera
