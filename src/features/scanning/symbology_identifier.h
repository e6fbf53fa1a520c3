#pragma once

#include <string_view>

#include "protocol/core/shapes.h"

namespace tovera {

// The text without a leading AIM symbology identifier ("]" then an ASCII
// letter and a digit, such as ]C1, ]d2, ]Q3 or ]e0), which scanners may send.
inline std::string_view withoutSymbologyIdentifier(std::string_view text) {
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.size() >= 3 && text[0] == ']' && isAsciiLetter(text[1]) && isAsciiDigit(text[2])) text.remove_prefix(3);
    return text;
}

}  // namespace tovera
