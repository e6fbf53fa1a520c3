#pragma once

#include <string_view>

#include "protocol/core/json.h"

// Two more forms of the strict reader of decode.h, refusing what it refuses.
namespace tovera {

// parseJsonText nesting at most `depth` levels: for a stored document that
// holds entries, each nesting as deep as its own text may.
Json parseJsonText(std::string_view text, int depth);

// parseJsonText's value, or a discarded value where it refuses the text.
Json parseJsonTextOrDiscarded(std::string_view text);

}  // namespace tovera
