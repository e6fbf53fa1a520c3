#include "protocol/core/decode.h"

#include "protocol/core/failures.h"

namespace tovera {

namespace {

// nlohmann parses without recursion, but copying, comparing and writing a
// document recurse, so a hostile nesting depth is refused before parsing.
bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parseJsonText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        throw FormatException("Invalid JSON text: byte-order mark");
    }
    if (nestsTooDeeply(text)) {
        throw FormatException("Invalid JSON text: nested too deeply");
    }
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw FormatException("Invalid JSON text at byte " + std::to_string(error.byte));
    } catch (const nlohmann::json::exception&) {
        throw FormatException("Invalid JSON text");
    }
}

Json syncObject(std::string_view text) {
    Json value = parseJsonText(text);
    if (!value.is_object()) {
        throw FormatException("Expected direct Full Sync object");
    }
    return value;
}

}  // namespace tovera
