#pragma once

#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// A stored row's object exactly as syncObject gives it. Most rows are one flat
// object of text, null and boolean members; those are read directly, which
// costs a fraction of the general parser. Any other text takes syncObject,
// which also gives its failures.
Json decodedRow(std::string_view text);

}  // namespace tovera
