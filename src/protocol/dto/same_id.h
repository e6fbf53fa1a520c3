#pragma once

#include <string>
#include <string_view>

#include "protocol/json.h"
#include "protocol/text.h"

namespace tovera {

// Identifier equality of the commercial answers: a value that is not a text is
// never the same; texts are the same when equal after lower-casing both.
inline bool sameIdIgnoringCase(const Json& value, std::string_view id) {
    return value.is_string() && lowerAscii(value.get_ref<const std::string&>()) == lowerAscii(id);
}

}  // namespace tovera
