/*
 * Decides whether a packaging unit answers a request by comparing four members as serialised JSON
 * and the factor as an exact number.
 */
#include "protocol/catalogue/packaging_match.h"

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// A missing key reads as null, so it matches an explicit null.
bool sameMember(const Json& left, const Json& right, std::string_view key) {
    return WireJson::javascript(memberOrNull(left, key)) == WireJson::javascript(memberOrNull(right, key));
}

// Both factors must be present, so two missing ones do not match; "1.0" and "1.000000" both become
// 1000000 units.
bool sameFactor(const Json& left, const Json& right) {
    const std::optional<std::string> a = textOrNone(left, "base_unit_factor");
    const std::optional<std::string> b = textOrNone(right, "base_unit_factor");
    return a && b && ExactDecimal::parseUnits(*a, 6, 20) == ExactDecimal::parseUnits(*b, 6, 20);
}

}  // namespace

bool answersPackaging(const Json& unit, const Json& request) {
    return sameMember(unit, request, "unit_code") && sameMember(unit, request, "display_name") &&
           sameMember(unit, request, "is_base_unit") && sameMember(unit, request, "is_sellable") &&
           sameFactor(unit, request);
}

}  // namespace tovera
