#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

// Member readers that the setup and catalogue answers share.
namespace tovera {

// The member, null when the key is missing. Refers into `object`.
const Json& memberOrNull(const Json& object, std::string_view key);

// The key is missing or holds null.
bool isAbsentOrNull(const Json& object, std::string_view key);

// The member is true or false.
bool isBooleanMember(const Json& object, std::string_view key);

// When the member is present and not null: a response-form instant text.
void checkResponseInstantWhenGiven(const Json& object, std::string_view key);

// When the key is present, null included: a response-form instant text.
void checkResponseInstantWhenPresent(const Json& object, std::string_view key);

// The member, untrimmed, when it is a text that is not blank; else none.
std::optional<std::string> optionalNonBlankText(const Json& object, std::string_view key);

}  // namespace tovera
