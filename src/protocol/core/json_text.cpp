/*
 * Copies a string out unquoted, so "42" and 42 can read alike.
 */
#include "protocol/core/json_text.h"

#include "protocol/core/plain_json.h"

namespace tovera {

std::string jsonValueText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : plainJsonText(value);
}

}  // namespace tovera
