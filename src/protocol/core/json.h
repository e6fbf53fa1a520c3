#pragma once

#include <nlohmann/json.hpp>

namespace tovera {

// Member order is part of the protocol (stored texts keep insertion order), so
// every protocol document is an ordered_json.
using Json = nlohmann::ordered_json;

}  // namespace tovera
