#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

// A stored value counts when it is a text with something besides white space;
// it is then used trimmed.
std::optional<std::string> countedText(const std::optional<std::string>& text);
std::optional<std::string> countedText(const Json& record, std::string_view key);

}  // namespace tovera
