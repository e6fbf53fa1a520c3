#include "main_runtime/storage/text_set.h"

#include <algorithm>

#include "protocol/core/json.h"

namespace tovera {
namespace {

// Printable ASCII other than the quote and the backslash stands in JSON as it is.
bool standsAsItIs(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

}  // namespace

std::string textSet(const std::vector<std::string>& texts) {
    // Ids are written straight: a thousand of them built as JSON first cost more than the read.
    std::string set = "[";
    for (const std::string& text : texts) {
        if (set.size() > 1) set += ',';
        if (standsAsItIs(text)) {
            set += '"';
            set += text;
            set += '"';
        } else {
            // Ids that are not UTF-8 match nothing rather than fail every other id's read.
            set += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }
    set += ']';
    return set;
}

}  // namespace tovera
