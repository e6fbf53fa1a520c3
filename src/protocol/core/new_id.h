#pragma once

#include <string>

namespace tovera {

// A new client identifier: a random version-4 UUID from the secure random
// source, in lower-case 8-4-4-4-12 groups. The acquisition records and the
// Main sign-in and the Main engine make every identifier they write with it.
std::string newId();

}  // namespace tovera
