/*
 * Resolves the taxes of a sale line at one instant. taxRules reads the product's assignments,
 * loads the rule behind each, drops those not in force, sorts the rest and hands them on as
 * serialized texts together with the checkpoint and the instant. Broken assignment data fails the
 * whole resolution instead of leaving a tax out.
 */
#include <algorithm>
#include <set>

#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/tax_engine.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

// Which tax rules apply to a sale line at an instant, as the effective rule
// objects the tax engine takes.
namespace tovera {

namespace {

// A missing member becomes an explicit null, so the effective rule keeps the same set of keys
// whatever the record omits.
Json memberOrNull(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member ? *member : Json();
}

// The effective rule object of a rule in force, keys in the engine's order.
Json effectiveRule(const std::string& ruleId, const Json& rule, const Json& assignment, const ProtocolInstant& from,
                   const std::optional<ProtocolInstant>& to) {
    Json object = Json::object();
    object["id"] = ruleId;
    object["code"] = stringField(rule, "code");
    object["tax_type"] = stringField(rule, "tax_type");
    object["rate"] = stringField(rule, "rate");
    object["inclusion_mode"] = stringField(rule, "inclusion_mode");
    object["calculation_order"] = memberOrNull(rule, "calculation_order");
    object["effective_from"] = canonicalTaxInstant(from);
    object["effective_to"] = to ? Json(canonicalTaxInstant(*to)) : Json();
    const auto source = nullableString(rule, "source_reference");
    object["source_reference"] = source ? Json(*source) : Json();
    object["version"] = memberOrNull(rule, "version");
    // Unlike the other fields, this one belongs to the assignment, so two products under the same
    // rule can carry different snapshots.
    object["applicability_snapshot"] = objectField(assignment, "applicability_snapshot");
    return object;
}

}  // namespace

// The pharmacy, duplicate and interval checks run before the test for being in force, so a faulty
// assignment is refused even when its rule has expired or not yet begun.
ResolvedTaxRules SaleCatalogueSnapshot::taxRules(const SaleCatalogueLine& line, const ProtocolInstant& instant) const {
    requireOwnView(line);
    const std::optional<std::string>& centralId = line.centralProductId();
    std::vector<Json> assignments;
    if (centralId) {
        assignments = recordsByMember("catalog.product_tax_rules", RowMember::productId, {*centralId});
    } else {
        assignments = recordsByMember("catalog.pharmacy_product_tax_rules", RowMember::pharmacyProductId,
                                      {line.pharmacyProductId()});
    }

    std::set<std::string> seen;
    std::vector<std::pair<EffectiveTaxRule, Json>> inForce;
    for (const Json& assignment : assignments) {
        // Local assignments were looked up by product only, so the pharmacy is checked here for
        // each one.
        if (!centralId && !memberIs(assignment, "pharmacy_id", scope_.pharmacyId())) {
            throw FormatException("Foreign local tax assignment");
        }
        const std::string ruleId = uuidField(assignment, "tax_rule_id");
        // Ids are compared in lower case, so the same rule assigned twice in different letter case
        // counts as a duplicate and is not taxed twice.
        if (!seen.insert(lowerAscii(ruleId)).second) {
            throw FormatException("Duplicate assigned tax identity");
        }
        const Json rule = *one("catalog.tax_rules", ruleId);
        const ProtocolInstant from = ProtocolInstant::parseResponse(stringField(rule, "effective_from"));
        const auto toText = nullableString(rule, "effective_to");
        const std::optional<ProtocolInstant> to =
            toText ? std::optional(ProtocolInstant::parseResponse(*toText)) : std::nullopt;
        if (to && to->compareTo(from) <= 0) {
            throw FormatException("Invalid tax effective interval");
        }
        // The interval includes its start and excludes its end. When one rule ends at the instant
        // the next begins, only the next applies at that instant. Without an end the rule stays in
        // force.
        if (from.compareTo(instant) > 0 || (to && instant.compareTo(*to) >= 0)) {
            continue;
        }
        Json object = effectiveRule(ruleId, rule, assignment, from, to);
        // The rule is read from the object before the object is moved into the list; the move must
        // stay last.
        EffectiveTaxRule effective = EffectiveTaxRule::fromJson(object);
        inForce.emplace_back(std::move(effective), std::move(object));
    }
    // Ties in calculation order are settled by lower-cased id, which is unique after the duplicate
    // check, so the result does not depend on the order the records were read in.
    std::sort(inForce.begin(), inForce.end(), [](const auto& left, const auto& right) {
        return left.first.order() != right.first.order() ? left.first.order() < right.first.order()
                                                         : left.first.lowerId() < right.first.lowerId();
    });
    // With no rule in force the list stays empty, which is a valid result and not a failure.
    std::vector<std::string> texts;
    for (const auto& [rule, object] : inForce) {
        texts.push_back(WireJson::javascript(object));
    }
    return ResolvedTaxRules(checkpointId_, canonicalTaxInstant(instant), std::move(texts));
}

}  // namespace tovera
