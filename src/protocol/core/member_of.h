#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// Whether the text is one of the members of a fixed set of wire texts.
inline bool isMemberOf(std::string_view text, std::span<const std::string_view> members) {
    for (const std::string_view member : members) {
        if (text == member) {
            return true;
        }
    }
    return false;
}

inline bool isMemberOf(std::string_view text, std::initializer_list<std::string_view> members) {
    return isMemberOf(text, std::span<const std::string_view>(members.begin(), members.size()));
}

// Whether the JSON value is a text and one of the members.
inline bool isMemberOf(const Json* value, std::initializer_list<std::string_view> members) {
    return value != nullptr && value->is_string() && isMemberOf(value->get_ref<const std::string&>(), members);
}

}  // namespace tovera
