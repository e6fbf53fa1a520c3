#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// A JSON number as the service's clients print it: an integer as its digits; a
// floating number in its shortest round-trip digits, positional for decimal
// exponents -7 < e < 21 (a whole value keeping ".0") and in exponent form
// otherwise ("1e+21", "1e-07"), which no decimal text matches.
std::string jsonNumberText(const Json& number);

}  // namespace tovera
