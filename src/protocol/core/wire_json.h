#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// The one writer of protocol JSON text. Both forms put array-index-like keys
// ("0" .. "4294967294" without leading zeros) first in numeric order; then the
// canonical form sorts keys by UTF-16 code units and the insertion-order form
// keeps the map's order. Only null, booleans, text, integers within
// +-(2^53 - 1), lists and objects are written; anything else at any depth
// throws FormatException "Unsafe JSON value; protocol decimals and int64 must be strings".
//
// Text is UTF-8; a lone surrogate arrives in its WTF-8 three-byte form and is
// written as \udxxx. Malformed UTF-8 throws FormatException "Malformed UTF-8 text".
class WireJson {
public:
    WireJson() = delete;

    static std::string canonical(const Json& value);
    static std::string javascript(const Json& value);
    // Appends what javascript writes to `text`, which a refusal leaves part-written.
    static void appendJavascript(std::string& text, const Json& value);
    static std::string canonicalHash(const Json& value);
    static std::string bundleHash(const Json& value);
};

}  // namespace tovera
