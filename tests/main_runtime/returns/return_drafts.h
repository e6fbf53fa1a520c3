#pragma once

#include <optional>
#include <string>

#include "main_runtime/returns/return_draft_builder.h"
#include "protocol/core/json.h"

namespace tovera {
class OriginalReturnSale;
}

namespace tovera::test {

// The draft that takes back `quantity` of the sale's one line, over its lot allocations in order.
ReturnDraft returnDraftOf(const OriginalReturnSale& sale, const std::string& quantity,
                          std::optional<Json> note = std::nullopt);

}  // namespace tovera::test
