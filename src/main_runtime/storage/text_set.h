#pragma once

#include <string>
#include <vector>

namespace tovera {

// A set of texts bound as one parameter, so a statement over any number of
// ids stays one prepared text and never meets SQLite's parameter limit:
// "... WHERE lot_id " + std::string(kInTextSet), bound to textSet(ids).
inline constexpr const char* kInTextSet = "IN (SELECT value FROM json_each(?))";

// The texts as the JSON array kInTextSet reads.
std::string textSet(const std::vector<std::string>& texts);

}  // namespace tovera
