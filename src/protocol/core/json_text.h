#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// The text form of an answer's value for showing it: a text as it stands,
// any other value as its plain JSON text (42, true, null).
std::string jsonValueText(const Json& value);

}  // namespace tovera
