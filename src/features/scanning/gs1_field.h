#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovera {

// A GS1 application identifier as the scan reader knows it: its 2 to 4
// digits and the length of its value.
struct Gs1Field {
    std::string ai;
    // Set for a fixed-length value; a variable-length value has maxLength only.
    std::optional<std::size_t> fixedLength;
    std::size_t maxLength = 0;
};

// The AI starting at byte `at` of the text, or none when no known AI starts there.
std::optional<Gs1Field> gs1FieldAt(std::string_view text, std::size_t at);

}  // namespace tovera
