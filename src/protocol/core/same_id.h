#pragma once

#include <string>
#include <string_view>

#include "protocol/core/json.h"
#include "protocol/core/text.h"

namespace tovera {

// Identifier texts are the same when equal after lower-casing both.
inline bool sameIdText(std::string_view left, std::string_view right) {
    return lowerAscii(left) == lowerAscii(right);
}

// Identifier equality of the commercial answers: a value that is not a text is
// never the same.
inline bool sameIdIgnoringCase(const Json& value, std::string_view id) {
    return value.is_string() && sameIdText(value.get_ref<const std::string&>(), id);
}

}  // namespace tovera
