#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera::test {

// A bearer token as the cloud signs it: base64url header and claims, then the
// HMAC-SHA-256 of both under `key`.
std::string signedToken(const std::string& key, const Json& claims);
// Whether `token` has that form and its signature is the one `key` makes.
bool signedWith(const std::string& token, const std::string& key);

}  // namespace tovera::test
