#include "main_runtime/sales/flat_rows.h"

#include <optional>
#include <string>

#include "protocol/core/decode.h"
#include "protocol/core/strict_json_scanner.h"

namespace tovera {
namespace {

// One member's value; false for any value but text, null or a boolean.
bool flatValue(StrictJsonScanner& json, Json& value) {
    if (json.next('"')) {
        std::string text;
        if (!json.string(text)) return false;
        value = std::move(text);
        return true;
    }
    switch (json.scalar()) {
        case StrictJsonScanner::Scalar::null: value = nullptr; return true;
        case StrictJsonScanner::Scalar::yes: value = true; return true;
        case StrictJsonScanner::Scalar::no: value = false; return true;
        case StrictJsonScanner::Scalar::number:
        case StrictJsonScanner::Scalar::none: break;
    }
    return false;
}

std::size_t memberEstimate(std::string_view text) {
    std::size_t members = 0;
    for (std::size_t at = text.find("\":"); at != std::string_view::npos; at = text.find("\":", at + 2)) ++members;
    return members;
}

// The flat object the text holds; none for any other text.
std::optional<Json> flatObject(std::string_view text) {
    StrictJsonScanner json(text);
    if (!json.take('{')) return std::nullopt;
    Json row = Json::object();
    auto& object = *row.get_ptr<Json::object_t*>();
    // Room for the members up front: growing step by step copies every const
    // key again. A stored key ends in `":`, which a text value seldom holds.
    object.reserve(memberEstimate(text));
    if (!json.take('}')) {
        std::string key;
        do {
            Json value;
            if (!json.string(key) || !json.take(':') || !flatValue(json, value)) return std::nullopt;
            // A repeated key is left to the parser, whose later value wins.
            for (const auto& member : object) {
                if (member.first == key) return std::nullopt;
            }
            // Appended as it is: the map's own emplace copies a key it is given to keep.
            object.emplace_back(std::move(key), std::move(value));
        } while (json.take(','));
        if (!json.take('}')) return std::nullopt;
    }
    if (!json.atEnd()) return std::nullopt;
    return row;
}

}  // namespace

Json decodedRow(std::string_view text) {
    std::optional<Json> row = flatObject(text);
    return row ? std::move(*row) : syncObject(text);
}

}  // namespace tovera
