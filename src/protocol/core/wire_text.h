#pragma once

#include <string>
#include <string_view>

namespace tovera {

// Appends `text` as WireJson writes a text value, in both its forms, quotes
// included, so that text written piece by piece keeps the writer's bytes.
// Throws FormatException "Malformed UTF-8 text" as the writer does.
void appendWireText(std::string& out, std::string_view text);

}  // namespace tovera
