#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

// Strict readers of decoded JSON objects. A missing key reads as null; a value
// that is not an object reads as an object without keys.
namespace tovera {

// Strict JSON text: refuses a leading byte-order mark, malformed JSON or UTF-8
// and nesting deeper than kMaxJsonDepth with FormatException; keeps member order.
inline constexpr int kMaxJsonDepth = 512;
Json parseJsonText(std::string_view text);

// The member under key, or nullptr when missing (or the value is not an object).
const Json* findMember(const Json& object, std::string_view key);

// A text, including the empty one; else "Expected string <key>".
std::string stringField(const Json& object, std::string_view key);

// A text of UUID shape, letter case kept; else "Expected UUID <key>".
std::string uuidField(const Json& object, std::string_view key);

// An object member; else "Expected object <key>". Refers into `object`.
const Json& objectField(const Json& object, std::string_view key);

// None for a missing key or null, the text for a text; else "Expected nullable string <key>".
std::optional<std::string> nullableString(const Json& object, std::string_view key);

// JSON text whose top value is an object; else "Expected direct Full Sync object".
Json syncObject(std::string_view text);

}  // namespace tovera
