#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// The field rules every waste record shares.
namespace tovera {

// "base_unit_quantity": 1-14 digits (leading zeros allowed), optionally a point
// and 1-6 digits, else "Exact Waste quantity required"; zero is
// "Positive Waste quantity required".
Quantity wasteQuantity(const Json& object);

// A text, not blank, of at most `maximum` code units: else "Invalid Waste <key>".
std::string wasteText(const Json& object, std::string_view key, std::size_t maximum);

// "notes": absent, null, or text (which may be blank) of at most 2000 code units.
std::optional<std::string> wasteNotes(const Json& object);

// The identifiers that tie a decision to its request, waste, pharmacy, branch
// and user, in that order: else "Foreign Waste decision".
void wasteDecisionScope(const Json& object, std::string_view userId, std::string_view branchId,
                        std::string_view pharmacyId, std::string_view requestId, std::string_view wasteId);

}  // namespace tovera
