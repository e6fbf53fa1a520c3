/*
 * Supplies the rule and line objects that the tax tests start from and then mutate, with defaults
 * the engine accepts as they stand. A separate helper runs a step and reports its failure as text.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "support/test_seed.h"

namespace tovera::test {

// The ids ascend from A to C, and tests of equal calculation orders rely on A being the lowest.
inline const std::string kRuleA = "aaaaaaaa-0000-4000-8000-000000000001";
inline const std::string kRuleB = "bbbbbbbb-0000-4000-8000-000000000002";
inline const std::string kRuleC = "cccccccc-0000-4000-8000-000000000003";

// A tax rule object as the engine takes it; `dependsOn` makes its base NET_PLUS_TAXES.
inline Json taxRule(const std::string& id, int order, const std::string& rate, const std::string& inclusion,
                    const std::vector<std::string>& dependsOn = {}) {
    // The NET base carries no rule_ids at all, because the engine refuses that member there even
    // when the list is empty.
    Json base = dependsOn.empty() ? Json{{"kind", "NET"}} : Json{{"kind", "NET_PLUS_TAXES"}, {"rule_ids", dependsOn}};
    return Json{{"id", id},
                {"code", "VAT-" + std::to_string(order)},
                {"tax_type", "VAT"},
                {"rate", rate},
                {"inclusion_mode", inclusion},
                {"calculation_order", order},
                {"effective_from", "2024-01-01T00:00:00.000000Z"},
                {"effective_to", nullptr},
                {"source_reference", nullptr},
                {"version", 1},
                {"applicability_snapshot", {{"calculation_base", base}}}};
}

inline Json taxInput(const std::string& quantity, const std::string& price, const std::string& discount,
                     const Json& rules, const std::string& basis = "RULE_DEFINED") {
    // Under RULE_DEFINED each rule's own inclusion_mode decides; the other bases override it.
    return Json{{"price_basis", basis},
                {"quantity", quantity},
                {"unit_price", price},
                {"discount_amount", discount},
                {"effective_rules", rules}};
}

// "<failure type>: <message>" of what the step throws, or "accepted".
inline std::string refusalOf(const std::function<void()>& step) {
    // Only a ToveraFailure becomes text. Any other exception passes through to the test.
    try {
        step();
    } catch (const ToveraFailure& failure) {
        return std::string(failure.typeName()) + ": " + failure.message();
    }
    return "accepted";
}

}  // namespace tovera::test
