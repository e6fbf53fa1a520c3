/*
 * Holds the field checks that the waste records share, so that they accept the same quantities,
 * texts and notes. Each function reads from the JSON object it is given, throws FormatException on
 * a value outside its rule, and keeps no state between calls.
 */
#include "protocol/waste/waste_fields.h"

#include <array>
#include <utility>

#include "protocol/core/bounded_text.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::size_t kMaxNotesUnits = 2000;

}  // namespace

Quantity wasteQuantity(const Json& object) {
    const Json* value = findMember(object, "base_unit_quantity");
    // The quantity must be a JSON string; the number 1.5 is refused where "1.5" passes.
    if (value == nullptr || !value->is_string() ||
        !matchDecimal(value->get_ref<const std::string&>(), {.integerDigits = 14, .fractionDigits = 6})) {
        throw FormatException("Exact Waste quantity required");
    }
    Quantity quantity(value->get_ref<const std::string&>());
    // The shape check lets "0" and "0.000000" through, so zero is caught here on the parsed value.
    // The smallest quantity accepted is "0.000001".
    if (quantity.units() == 0) {
        throw FormatException("Positive Waste quantity required");
    }
    return quantity;
}

std::string wasteText(const Json& object, std::string_view key, std::size_t maximum) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string() || !isBoundedNonBlank(value->get_ref<const std::string&>(), maximum)) {
        throw FormatException("Invalid Waste " + std::string(key));
    }
    // The text is returned as received, with surrounding blanks kept.
    return value->get<std::string>();
}

std::optional<std::string> wasteNotes(const Json& object) {
    std::optional<std::string> notes = nullableString(object, "notes");
    // Counted in UTF-16 units, not bytes or characters: an emoji outside the basic plane takes
    // two. A length of 2000 passes, 2001 throws.
    if (notes && utf16Length(*notes) > kMaxNotesUnits) {
        throw FormatException("Waste notes exceed2000");
    }
    return notes;
}

void wasteDecisionScope(const Json& object, std::string_view userId, std::string_view branchId,
                        std::string_view pharmacyId, std::string_view requestId, std::string_view wasteId) {
    const std::array<std::pair<std::string_view, std::string_view>, 5> expected{{
        {"id", requestId},
        {"waste_id", wasteId},
        {"pharmacy_id", pharmacyId},
        {"branch_id", branchId},
        {"requested_by_user_id", userId},
    }};
    // uuidField runs before the comparison, so a malformed identifier fails by its own rule and a
    // well-formed one of another record as "Foreign Waste decision". The first entry that fails
    // decides the error.
    for (const auto& [key, identifier] : expected) {
        if (!sameIdIgnoringCase(Json(uuidField(object, key)), identifier)) {
            throw FormatException("Foreign Waste decision");
        }
    }
}

}  // namespace tovera
