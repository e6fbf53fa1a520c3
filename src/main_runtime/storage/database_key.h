#pragma once

#include <string>

namespace tovera {

// A new random 256-bit database key as 64 lower-case hexadecimal digits.
std::string newDatabaseKey();

}  // namespace tovera
