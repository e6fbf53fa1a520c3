#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/core/text.h"

namespace tovera {

// Whether the text, as given, has minUnits to maxUnits UTF-16 code units.
inline bool hasUnitLength(std::string_view text, std::size_t minUnits, std::size_t maxUnits) {
    const std::size_t units = utf16Length(text);
    return units >= minUnits && units <= maxUnits;
}

// Not blank once trimmed, and at most maxUnits code units untrimmed.
inline bool isBoundedNonBlank(std::string_view text, std::size_t maxUnits) {
    return !isBlank(text) && utf16Length(text) <= maxUnits;
}

}  // namespace tovera
