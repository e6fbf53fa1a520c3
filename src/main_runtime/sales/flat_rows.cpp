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

// Hands each member's key to `value`, which reads the value from the scanner, in the text's order;
// false when the text is not an object or `value` answers false.
template <typename Value>
bool walkMembers(std::string_view text, Value value) {
    StrictJsonScanner json(text);
    if (!json.take('{')) return false;
    if (!json.take('}')) {
        std::string_view key;
        // Where an escaped key is decoded; it keeps its room from member to member.
        std::string decodedKey;
        do {
            if (!json.string(key, decodedKey) || !json.take(':') || !value(key, json)) return false;
        } while (json.take(','));
        if (!json.take('}')) return false;
    }
    return json.atEnd();
}

// A list of flat values as decoding gives it; none for any other value.
std::optional<Json> flatList(StrictJsonScanner& json, std::string& decoded) {
    if (!json.take('[')) return std::nullopt;
    Json list = Json::array();
    if (json.take(']')) return list;
    FlatValue item;
    do {
        if (!flatValue(json, item, decoded)) return std::nullopt;
        list.push_back(item.json());
    } while (json.take(','));
    if (!json.take(']')) return std::nullopt;
    return list;
}

// The flat object the text holds; none for any other text.
std::optional<Json> flatObject(std::string_view text) {
    Json row = Json::object();
    auto& object = *row.get_ptr<Json::object_t*>();
    // Room for the members up front: growing step by step copies every const
    // key again. A stored key ends in `":`, which a text value seldom holds.
    object.reserve(memberEstimate(text));
    std::string decoded;
    FlatValue value;
    const bool flat = walkMembers(text, [&](std::string_view key, StrictJsonScanner& json) {
        // A repeated key is left to the parser, whose later value wins.
        for (const auto& member : object) {
            if (member.first == key) return false;
        }
        std::optional<Json> list;
        if (json.next('[')) {
            list = flatList(json, decoded);
            if (!list) return false;
        } else if (!flatValue(json, value, decoded)) {
            return false;
        }
        // Appended as it is: the map's own emplace copies a key it is given to keep.
        object.emplace_back(std::string(key), list ? std::move(*list) : value.json());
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
    FlatValue value;
    // Where an escaped value is decoded; it keeps its room from member to member.
    std::string decoded;
    return walkMembers(text, [&](std::string_view key, StrictJsonScanner& json) {
        return flatValue(json, value, decoded) && member(key, value);
    });
}

Json decodedRow(std::string_view text) {
    std::optional<Json> row = flatObject(text);
    return row ? std::move(*row) : syncObject(text);
}

}  // namespace tovera
