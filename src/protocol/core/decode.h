#pragma once

#include <string_view>

#include "protocol/core/json.h"

// The strict reader of JSON text.
namespace tovera {

// Strict JSON text: refuses a leading byte-order mark, malformed JSON or UTF-8
// and nesting deeper than kMaxJsonDepth with FormatException; keeps member order.
inline constexpr int kMaxJsonDepth = 512;
Json parseJsonText(std::string_view text);

// What a reader of JSON text is told, value by value, in place of a whole document.
using JsonEvents = nlohmann::json_sax<Json>;

// parseJsonText's text, refused as it refuses it, told to `events` as it is
// read, texts and keys as parseJsonText would hold them; no document is built.
void readJsonEvents(std::string_view text, JsonEvents& events);

// JSON text whose top value is an object; else "Expected direct Full Sync object".
Json syncObject(std::string_view text);

}  // namespace tovera
