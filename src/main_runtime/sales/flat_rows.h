#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// A stored row's object exactly as syncObject gives it. Most rows are one flat
// object of text, null and boolean members, or lists of those; those are read
// directly, which costs a fraction of the general parser. Any other text takes
// syncObject, which also gives its failures.
Json decodedRow(std::string_view text);

// A member's value in a flat row: a text, null or a boolean.
struct FlatValue {
    enum class Kind { text, null, yes, no };
    Kind kind = Kind::null;
    // The text of a text value, valid until the next member.
    std::string_view text;

    // The value as decoding gives it.
    Json json() const;
};

// Hands each member of a flat row to `member` in the text's order, as decodedRow
// reads them directly (a repeated key included); the key and the value are
// valid until the next member. False for a row holding a list, for any text
// decodedRow leaves to syncObject, or once `member` answers false.
bool walkFlatRow(std::string_view text,
                 const std::function<bool(std::string_view key, const FlatValue& value)>& member);

}  // namespace tovera
