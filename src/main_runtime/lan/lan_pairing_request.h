#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// A terminal's pairing body: exactly its role ("SECONDARY" or "PAYMENT"), a
// 32-digit nonce and a 64-digit proof, both lower-case hexadecimal.
struct LanPairingRequest {
    std::string role;
    std::string nonce;
    std::string proof;
};

// The pairing body read; LanProblem 400 "INVALID_REQUEST" for any other body.
LanPairingRequest lanPairingRequest(const Json& body);

}  // namespace tovera
