#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

// Member readers of the lenient views: a member of the wrong JSON type is a
// TypeError, never a FormatException, so callers that drop malformed input
// catching format errors only still see it.
namespace tovera {

// A text; else TypeError.
std::string lenientText(const Json& object, std::string_view key);

// None for a missing key or null, the text for a text; else TypeError.
std::optional<std::string> lenientNullableText(const Json& object, std::string_view key);

// The object, or nullptr for a missing key or null; else TypeError.
const Json* lenientNullableObject(const Json& object, std::string_view key);

// The list, or nullptr for a missing key or null; else TypeError.
const Json* lenientNullableList(const Json& object, std::string_view key);

}  // namespace tovera
