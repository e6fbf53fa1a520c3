#include "main_runtime/sales/flat_rows.h"

#include <optional>
#include <string>

#include "protocol/core/decode.h"
#include "protocol/core/strict_json_scanner.h"

namespace tovera {
namespace {

// One member's value; false for any value but text, null or a boolean. An escaped text is decoded into `decoded`.
bool flatValue(StrictJsonScanner& json, FlatValue& value, std::string& decoded) {
    if (json.next('"')) {
        value.kind = FlatValue::Kind::text;
        return json.string(value.text, decoded);
    }
    switch (json.scalar()) {
        case StrictJsonScanner::Scalar::null: value.kind = FlatValue::Kind::null; return true;
        case StrictJsonScanner::Scalar::yes: value.kind = FlatValue::Kind::yes; return true;
        case StrictJsonScanner::Scalar::no: value.kind = FlatValue::Kind::no; return true;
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
    Json row = Json::object();
    auto& object = *row.get_ptr<Json::object_t*>();
    // Room for the members up front: growing step by step copies every const
    // key again. A stored key ends in `":`, which a text value seldom holds.
    object.reserve(memberEstimate(text));
    const bool flat = walkFlatRow(text, [&object](std::string_view key, const FlatValue& value) {
        // A repeated key is left to the parser, whose later value wins.
        for (const auto& member : object) {
            if (member.first == key) return false;
        }
        // Appended as it is: the map's own emplace copies a key it is given to keep.
        object.emplace_back(std::string(key), value.json());
        return true;
    });
    if (!flat) return std::nullopt;
    return row;
}

}  // namespace

Json FlatValue::json() const {
    switch (kind) {
        case Kind::text: return std::string(text);
        case Kind::null: return nullptr;
        case Kind::yes: return true;
        case Kind::no: return false;
    }
    return nullptr;
}

bool walkFlatRow(std::string_view text,
                 const std::function<bool(std::string_view key, const FlatValue& value)>& member) {
    StrictJsonScanner json(text);
    if (!json.take('{')) return false;
    if (!json.take('}')) {
        std::string_view key;
        FlatValue value;
        // Where an escaped key or value is decoded; each keeps its room from member to member.
        std::string decodedKey;
        std::string decodedValue;
        do {
            if (!json.string(key, decodedKey) || !json.take(':') || !flatValue(json, value, decodedValue) ||
                !member(key, value)) {
                return false;
            }
        } while (json.take(','));
        if (!json.take('}')) return false;
    }
    return json.atEnd();
}

Json decodedRow(std::string_view text) {
    std::optional<Json> row = flatObject(text);
    return row ? std::move(*row) : syncObject(text);
}

}  // namespace tovera
