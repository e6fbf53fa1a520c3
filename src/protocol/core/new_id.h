#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tovera {

// A new client identifier: a random version-4 UUID from the secure random
// source, in lower-case 8-4-4-4-12 groups. The acquisition records and the
// Main sign-in and the Main engine make every identifier they write with it.
std::string newId();

// The given number of bytes from the secure random source.
std::string secureRandomBytes(std::size_t count);

// What a service is given to make its identifiers: newId, or a test's counter.
using IdMaker = std::function<std::string()>;

}  // namespace tovera
