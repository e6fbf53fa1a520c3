#pragma once

#include <string_view>

#include "protocol/core/json.h"

// The strict reader of JSON text.
namespace tovera {

// Strict JSON text: refuses a leading byte-order mark, malformed JSON or UTF-8
// and nesting deeper than kMaxJsonDepth with FormatException; keeps member order.
inline constexpr int kMaxJsonDepth = 512;
Json parseJsonText(std::string_view text);

// JSON text whose top value is an object; else "Expected direct Full Sync object".
Json syncObject(std::string_view text);

}  // namespace tovera
