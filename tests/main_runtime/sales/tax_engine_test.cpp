/*
 * Checks the tax arithmetic of a sale line from JSON input to JSON result, comparing the figures
 * as exact decimal text. Worked examples fix the rounding and the tie-breaks, a table fixes the
 * message of each refusal, and random lines check the sums that must hold for whatever figures are
 * drawn. Amounts count in units of 0.0001, and the rule behind most figures is that the net amount
 * plus the inclusive taxes equals the discounted gross exactly. Further tests compare the figures
 * with their own text read back and probe the limits of the fraction type.
 */
#include "main_runtime/sales/tax_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::kRuleA;
using test::kRuleB;
using test::kRuleC;
using test::taxInput;
using test::taxRule;

// Parsing and calculation share one call, so a refusal from either step comes out here and the
// refusal table can cover both.
Json calculate(const Json& input) { return ExactTaxEngine::calculate(TaxLineInput::fromJson(input)).toJson(); }

// The gross is 3 x 10 - 1 = 29.0000. The net is 29 / 1.14 = 25.43859..., rounded to 25.4386, and
// rule A takes the remaining 3.5614. Rule B is charged on the net plus A's tax, 29.0000 again, so
// its 5% adds 1.4500 and the line ends at 30.4500.
TEST(ExactTaxEngine, MixedInclusiveAndDependentExclusiveRules) {
    const Json result = calculate(taxInput(
        "3", "10.0000", "1.0000",
        {taxRule(kRuleA, 1, "0.140000", "INCLUSIVE"), taxRule(kRuleB, 2, "0.050000", "EXCLUSIVE", {kRuleA})}));

    EXPECT_EQ(result.at("quantity"), "3.000000");
    EXPECT_EQ(result.at("quoted_subtotal"), "30.0000");
    EXPECT_EQ(result.at("quoted_discount"), "1.0000");
    // 30 / 1.14 = 26.31578... gives the net subtotal, and 26.3158 - 25.4386 = 0.8772 is the net
    // discount, so the three net figures still agree after rounding.
    EXPECT_EQ(result.at("net_subtotal"), "26.3158");
    EXPECT_EQ(result.at("net_discount"), "0.8772");
    EXPECT_EQ(result.at("net_amount"), "25.4386");
    EXPECT_EQ(result.at("tax_total"), "5.0114");
    EXPECT_EQ(result.at("line_total"), "30.4500");
    const Json& a = result.at("applied_rules").at(0);
    const Json& b = result.at("applied_rules").at(1);
    EXPECT_EQ(a.at("taxable_base"), "25.4386");
    EXPECT_EQ(a.at("tax_amount"), "3.5614");
    EXPECT_EQ(a.at("rounding_adjustment"), "0.0000");
    EXPECT_EQ(b.at("taxable_base"), "29.0000");
    EXPECT_EQ(b.at("tax_amount"), "1.4500");
    EXPECT_EQ(b.at("applied_inclusion_mode"), "EXCLUSIVE");
    EXPECT_EQ(b.at("calculation_base"), (Json{{"kind", "NET_PLUS_TAXES"}, {"rule_ids", Json::array({kRuleA})}}));
}

// The net is 10 / 1.19 = 8.4034, which leaves 15966 units of tax to share. The exact taxes are
// 11764.71 and 4201.68 units. Their floors make 15965, and the missing unit goes to rule A, whose
// remainder .71 is the larger one.
TEST(ExactTaxEngine, InclusiveResidueGoesToTheLargestRemainder) {
    const Json result = calculate(taxInput(
        "1", "10.0000", "0", {taxRule(kRuleA, 1, "0.14", "INCLUSIVE"), taxRule(kRuleB, 2, "0.05", "INCLUSIVE")}));

    EXPECT_EQ(result.at("net_amount"), "8.4034");
    EXPECT_EQ(result.at("applied_rules").at(0).at("tax_amount"), "1.1765");
    EXPECT_EQ(result.at("applied_rules").at(0).at("rounding_adjustment"), "0.0000");
    EXPECT_EQ(result.at("applied_rules").at(0).at("rate"), "0.140000");
    EXPECT_EQ(result.at("applied_rules").at(1).at("tax_amount"), "0.4201");
    // Rounded half up on its own, 4201.68 would become 4202 units. The rule stays at 4201, so it
    // reports one unit down, while rule A's 11765 equals its own half-up value and reports zero.
    EXPECT_EQ(result.at("applied_rules").at(1).at("rounding_adjustment"), "-0.0001");
    EXPECT_EQ(result.at("tax_total"), "1.5966");
    EXPECT_EQ(result.at("line_total"), "10.0000");
}

// With 5% each the net is 10 / 1.10 = 9.0909 and each tax is 4545.45 units. The floors make 9090
// of the 9091 units needed, so one rule is raised to 4546, a unit above its half-up value of 4545.
TEST(ExactTaxEngine, EqualRemaindersFavourTheEarlierOrderThenTheLowerId) {
    // Two equal inclusive rates leave equal remainders; one unit is left over.
    for (const auto& [firstOrder, secondOrder, winner] :
         {std::tuple{1, 2, kRuleB}, std::tuple{2, 1, kRuleA}, std::tuple{1, 1, kRuleA}}) {
        // Rule B is listed first in each round, so when the orders are equal, rule A can win by
        // its lower id but not by its place in the list.
        const Json result = calculate(taxInput("1", "10.0000", "0",
                                               {taxRule(kRuleB, firstOrder, "0.05", "INCLUSIVE"),
                                                taxRule(kRuleA, secondOrder, "0.05", "INCLUSIVE")}));
        for (const Json& rule : result.at("applied_rules")) {
            // Comparing the two conditions with each other checks both sides: the winner must
            // carry the extra unit and the other rule must not.
            EXPECT_EQ(rule.at("rounding_adjustment") == "0.0001", rule.at("id") == winner) << result.dump();
        }
        EXPECT_EQ(result.at("line_total"), "10.0000");
    }
}

// The two rules are defined with different modes, yet a basis other than RULE_DEFINED applies one
// mode to both. EXCLUSIVE adds 14 and 5 on top of 100. INCLUSIVE takes both out of 119, and 119 /
// 1.19 = 100. Neither rule builds on the other, so the rates simply add up.
TEST(ExactTaxEngine, BasisOverridesEachRulesOwnInclusion) {
    const Json rules = {taxRule(kRuleA, 1, "0.14", "INCLUSIVE"), taxRule(kRuleB, 2, "0.05", "EXCLUSIVE")};
    const Json exclusive = calculate(taxInput("1", "100", "0", rules, "EXCLUSIVE"));
    EXPECT_EQ(exclusive.at("net_amount"), "100.0000");
    EXPECT_EQ(exclusive.at("tax_total"), "19.0000");
    EXPECT_EQ(exclusive.at("applied_rules").at(0).at("applied_inclusion_mode"), "EXCLUSIVE");

    const Json inclusive = calculate(taxInput("1", "119", "0", rules, "INCLUSIVE"));
    EXPECT_EQ(inclusive.at("net_amount"), "100.0000");
    EXPECT_EQ(inclusive.at("line_total"), "119.0000");
    EXPECT_EQ(inclusive.at("applied_rules").at(1).at("applied_inclusion_mode"), "INCLUSIVE");
}

// 2.5 x 4 = 10, less 1.5, leaves 8.5. With no tax to take out, the net figures equal the quoted
// ones, and applied_rules is an empty array rather than null.
TEST(ExactTaxEngine, NoRulesLeaveTheGrossAmountUntaxed) {
    const Json result = calculate(taxInput("2.5", "4.0000", "1.5", Json::array()));
    EXPECT_EQ(result.at("net_subtotal"), "10.0000");
    EXPECT_EQ(result.at("net_discount"), "1.5000");
    EXPECT_EQ(result.at("net_amount"), "8.5000");
    EXPECT_EQ(result.at("tax_total"), "0.0000");
    EXPECT_EQ(result.at("line_total"), "8.5000");
    EXPECT_EQ(result.at("applied_rules"), Json::array());
}

TEST(ExactTaxEngine, SameRulesInAnyOrderOrCaseGiveTheSameResult) {
    const Json a = taxRule(kRuleA, 1, "0.14", "INCLUSIVE");
    const Json b = taxRule(kRuleB, 2, "0.05", "EXCLUSIVE", {kRuleA});
    // Compares the whole text of the result, so the sequence of applied rules may not depend on
    // how the input lists them.
    auto text = [](const Json& rules) {
        return ExactTaxEngine::calculate(TaxLineInput::fromJson(taxInput("3", "9.99", "0", rules))).text();
    };
    EXPECT_EQ(text({a, b}), text({b, a}));

    // A dependency named in upper case is the same rule.
    const Json upperDependency = taxRule(kRuleB, 2, "0.05", "EXCLUSIVE", {"AAAAAAAA-0000-4000-8000-000000000001"});
    EXPECT_EQ(calculate(taxInput("3", "9.99", "0", {upperDependency, a})).at("tax_total"),
              calculate(taxInput("3", "9.99", "0", {a, b})).at("tax_total"));

    // Starts as rule B and then takes rule A's id in upper case. Comparing ids as raw text would
    // let this duplicate through.
    Json upper = taxRule(kRuleB, 1, "0.1", "INCLUSIVE");
    upper["id"] = "AAAAAAAA-0000-4000-8000-000000000001";
    EXPECT_EQ(formatRefusal([&] { TaxLineInput::fromJson(taxInput("1", "1", "0", {a, upper})); }),
              "Duplicate effective tax rule");
}

// Each row makes its change to an accepted input and expects the exact message. Where a change
// breaks more than one rule, the row also fixes which check speaks first.
TEST(ExactTaxEngine, RefusesInputsAndRulesWithTheirMessages) {
    // The return type is spelled out because a plain auto return would give a copy, and the
    // mutations below would then leave the input unchanged.
    auto rule = [](Json& input) -> Json& { return input["effective_rules"][0]; };
    // A discount of 30 equals 3 x 10 and passes, while 30.0001 does not. Trailing zeros count as
    // scale, so 12.50000 is refused. An absent discount is accepted but a null one is not, and the
    // zero price needs a zero discount with it, or the discount of 1 would exceed the subtotal.
    // The repeated dependency names a rule that is not in the input, so repeats are found before
    // dependencies are resolved. A 1.5 in source_reference meets the float message, not the one
    // about strings.
    const std::vector<test::NamedMutation> cases{
        {"the fixture", [](Json&) {}, "accepted"},
        {"another basis", [](Json& i) { i["price_basis"] = "GROSS"; }, "Invalid tax price basis"},
        {"a numeric basis", [](Json& i) { i["price_basis"] = 1; }, "Expected string price_basis"},
        {"quantity zero", [](Json& i) { i["quantity"] = "0.000"; }, "Positive tax quantity required"},
        {"numeric quantity", [](Json& i) { i["quantity"] = 3; }, "Exact decimal tax input required"},
        {"signed quantity", [](Json& i) { i["quantity"] = "-3"; }, "Exact decimal tax input required"},
        {"blank quantity", [](Json& i) { i["quantity"] = "  "; }, "Exact decimal tax input required"},
        {"price of five decimals", [](Json& i) { i["unit_price"] = "12.50000"; }, "Excess decimal scale"},
        {"price with blanks around", [](Json& i) { i["unit_price"] = " 12.5 "; }, "accepted"},
        {"price of zero", [](Json& i) { i["unit_price"] = "0"; i["discount_amount"] = "0"; }, "accepted"},
        {"price of sixteen digits", [](Json& i) { i["unit_price"] = "1000000000000000"; }, "Excess decimal precision"},
        {"null discount", [](Json& i) { i["discount_amount"] = nullptr; }, "Exact decimal tax input required"},
        {"no discount", [](Json& i) { i.erase("discount_amount"); }, "accepted"},
        {"discount equal to the subtotal", [](Json& i) { i["discount_amount"] = "30"; }, "accepted"},
        {"discount one unit above", [](Json& i) { i["discount_amount"] = "30.0001"; }, "Discount exceeds quoted subtotal"},
        {"no rules list", [](Json& i) { i.erase("effective_rules"); }, "Effective rules array required"},
        {"a rule that is no object", [](Json& i) { i["effective_rules"][0] = "VAT"; }, "Effective tax rule object required"},
        {"rule id not a UUID", [&](Json& i) { rule(i)["id"] = "vat"; }, "Expected UUID id"},
        {"blank code", [&](Json& i) { rule(i)["code"] = " "; }, "Tax rule identity and effective interval metadata required"},
        {"blank effective_from", [&](Json& i) { rule(i)["effective_from"] = ""; }, "Tax rule identity and effective interval metadata required"},
        {"version zero", [&](Json& i) { rule(i)["version"] = 0; }, "Positive int32 version required"},
        {"order as a float", [&](Json& i) { rule(i)["calculation_order"] = "1"; }, "Positive int32 calculation_order required"},
        {"order above int32", [&](Json& i) { rule(i)["calculation_order"] = 2147483648LL; }, "Positive int32 calculation_order required"},
        {"no effective_to", [&](Json& i) { rule(i).erase("effective_to"); }, "Explicit nullable tax provenance required"},
        {"no source_reference", [&](Json& i) { rule(i).erase("source_reference"); }, "Explicit nullable tax provenance required"},
        {"numeric source_reference", [&](Json& i) { rule(i)["source_reference"] = 7; }, "Expected nullable string source_reference"},
        {"blank effective_to", [&](Json& i) { rule(i)["effective_to"] = " "; }, "Nonempty tax interval required"},
        {"another inclusion mode", [&](Json& i) { rule(i)["inclusion_mode"] = "MIXED"; }, "Invalid tax inclusion mode"},
        {"rate of seven decimals", [&](Json& i) { rule(i)["rate"] = "0.1400000"; }, "Excess decimal scale"},
        {"rate of 1000", [&](Json& i) { rule(i)["rate"] = "1000"; }, "Excess decimal precision"},
        {"exemption with a rate", [&](Json& i) { rule(i)["tax_type"] = "EXEMPT"; }, "Exemption must have zero rate"},
        {"no applicability", [&](Json& i) { rule(i).erase("applicability_snapshot"); }, "Expected object applicability_snapshot"},
        {"no calculation base", [&](Json& i) { rule(i)["applicability_snapshot"] = Json::object(); }, "accepted"},
        {"NET with rule ids", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"]["rule_ids"] = Json::array(); }, "Invalid tax calculation base"},
        {"base of another kind", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"]["kind"] = "GROSS"; }, "Invalid tax calculation base"},
        {"base that is no object", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"] = "NET"; }, "Expected object calculation_base"},
        {"taxes over nothing", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"] = {{"kind", "NET_PLUS_TAXES"}, {"rule_ids", Json::array()}}; }, "Invalid tax calculation base"},
        {"a numeric dependency", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"] = {{"kind", "NET_PLUS_TAXES"}, {"rule_ids", Json::array({1})}}; }, "Expected string id"},
        {"a dependency twice", [&](Json& i) { rule(i)["applicability_snapshot"]["calculation_base"] = {{"kind", "NET_PLUS_TAXES"}, {"rule_ids", {kRuleB, "BBBBBBBB-0000-4000-8000-000000000002"}}}; }, "Duplicate tax dependency"},
        {"a dependency of the same order", [](Json& i) { i["effective_rules"] = {taxRule(kRuleA, 1, "0.1", "INCLUSIVE"), taxRule(kRuleB, 1, "0.1", "EXCLUSIVE", {kRuleA})}; }, "Tax dependency requires strictly earlier effective rule"},
        {"a dependency on a later rule", [](Json& i) { i["effective_rules"] = {taxRule(kRuleA, 1, "0.1", "INCLUSIVE", {kRuleB}), taxRule(kRuleB, 2, "0.1", "EXCLUSIVE")}; }, "Tax dependency requires strictly earlier effective rule"},
        {"a dependency on itself", [](Json& i) { i["effective_rules"] = Json::array({taxRule(kRuleA, 1, "0.1", "INCLUSIVE", {kRuleA})}); }, "Tax dependency requires strictly earlier effective rule"},
        {"a dependency not given", [](Json& i) { i["effective_rules"] = Json::array({taxRule(kRuleA, 2, "0.1", "INCLUSIVE", {kRuleC})}); }, "Tax dependency requires strictly earlier effective rule"},
        {"a subtotal beyond numeric(19,4)", [](Json& i) { i["quantity"] = "99999999999999"; i["unit_price"] = "999999999999999"; }, "Tax amount exceeds numeric(19,4)"},
        {"a float anywhere", [&](Json& i) { rule(i)["source_reference"] = 1.5; }, "Unsafe JSON value; protocol decimals and int64 must be strings"},
    };
    for (const test::NamedMutation& c : cases) {
        // Built anew for each row, so that one mutation cannot carry over into the next.
        Json input = taxInput("3", "10.0000", "1.0000", Json::array({taxRule(kRuleA, 1, "0.140000", "INCLUSIVE")}));
        c.mutate(input);
        EXPECT_EQ(formatRefusal([&] { calculate(input); }), c.expected) << c.fault;
    }
}

// Turns money text into a whole number of 0.0001 units, so that sums compare without rounding. A
// rounding adjustment of -0.0001 has to read as -1.
BigInteger unitsOf(const Json& value) { return Money(value.get<std::string>()).units(); }

// Whatever the figures, the parts add up: inclusive taxes and the net amount
// make the gross amount, the rule taxes make the tax total, and every
// inclusive tax is its exact value floored or one unit above.
TEST(ExactTaxEngine, FiguresAlwaysAddUp) {
    std::mt19937_64 random(test::testSeed());
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        // The digits after the point are not padded, so a draw of 5 makes .5 and not .000005. They
        // stay within six places here and four in the price, which keeps the input clear of the
        // scale refusals.
        const std::string quantity = std::to_string(draw(1, 5000)) + "." + std::to_string(draw(0, 999999));
        const std::string price = std::to_string(draw(0, 900)) + "." + std::to_string(draw(0, 9999));
        const std::string basis = std::vector<std::string>{"RULE_DEFINED", "INCLUSIVE", "EXCLUSIVE"}[draw(0, 2)];
        Json rules = Json::array();
        const std::vector<std::string> ids{kRuleA, kRuleB, kRuleC};
        const int count = draw(0, 3);
        for (int at = 0; at < count; ++at) {
            std::vector<std::string> dependsOn;
            // Only the first rule is ever depended on. Its order is 1 and this rule's is at + 1,
            // so the dependency is strictly earlier, as the engine demands.
            if (at > 0 && draw(0, 1) == 1) dependsOn.push_back(ids[0]);
            // Unpadded here too: a draw of 9 makes 0.9, so the rates reach from zero to just below
            // one and are not capped at 0.3.
            rules.push_back(taxRule(ids[at], at + 1, "0." + std::to_string(draw(0, 300000)),
                                    draw(0, 1) == 1 ? "INCLUSIVE" : "EXCLUSIVE", dependsOn));
        }
        // The discount is zero, so quoted_subtotal is itself the gross amount that net and
        // inclusive taxes must add up to.
        const Json result = calculate(taxInput(quantity, price, "0", rules, basis));
        BigInteger taxes = 0;
        BigInteger inclusive = 0;
        for (const Json& rule : result.at("applied_rules")) {
            taxes += unitsOf(rule.at("tax_amount"));
            if (rule.at("applied_inclusion_mode") == "INCLUSIVE") inclusive += unitsOf(rule.at("tax_amount"));
            const BigInteger adjustment = unitsOf(rule.at("rounding_adjustment"));
            // An inclusive tax is the floor of its exact value or one unit more, and half-up
            // rounding picks one of the same two, so the two can differ by one unit at most.
            EXPECT_TRUE(adjustment >= -1 && adjustment <= 1) << result.dump();
        }
        // Three sums are checked: the rule taxes make the total, net plus all taxes makes the line
        // total, and net plus the inclusive taxes alone makes the quoted subtotal.
        EXPECT_EQ(taxes, unitsOf(result.at("tax_total"))) << result.dump();
        EXPECT_EQ(unitsOf(result.at("net_amount")) + taxes, unitsOf(result.at("line_total"))) << result.dump();
        EXPECT_EQ(unitsOf(result.at("net_amount")) + inclusive, unitsOf(result.at("quoted_subtotal"))) << result.dump();
    }
}

// Equal values of the same JSON kinds all the way down: an unsigned integer
// is not a signed one, as a strict reader of the figures tells them apart.
bool sameKinds(const Json& left, const Json& right) {
    // The type is compared first because plain Json equality takes a signed 1 and an unsigned 1 as
    // equal. The size check keeps the paired iterators and the indexes below inside both values.
    if (left.type() != right.type() || left.size() != right.size()) return false;
    if (left.is_object()) {
        for (auto member = left.begin(), other = right.begin(); member != left.end(); ++member, ++other) {
            if (member.key() != other.key() || !sameKinds(*member, *other)) return false;
        }
        return true;
    }
    if (left.is_array()) {
        for (std::size_t at = 0; at < left.size(); ++at) {
            if (!sameKinds(left[at], right[at])) return false;
        }
        return true;
    }
    // Reached by scalars alone, whose kinds already match, so plain equality is strict enough
    // here.
    return left == right;
}

// The figures handed out are what their text reads back as.
TEST(ExactTaxEngine, FiguresReadAsTheirText) {
    // One input has a dependent rule and the other has none, so nested objects and an empty rule
    // list are both compared.
    const std::vector<Json> inputs{
        taxInput("3", "10.0000", "1.0000",
                 {taxRule(kRuleA, 1, "0.140000", "INCLUSIVE"), taxRule(kRuleB, 2, "0.050000", "EXCLUSIVE", {kRuleA})}),
        taxInput("1", "10.0000", "0", Json::array()),
    };
    for (const Json& input : inputs) {
        const TaxLineResult result = ExactTaxEngine::calculate(TaxLineInput::fromJson(input));
        EXPECT_TRUE(sameKinds(result.toJson(), parseJsonText(result.text()))) << result.text();
    }
}

// Fractions are kept in lowest terms, so 6/4 becomes 3/2 and reports the denominator 2. Zero is
// refused both as a denominator and as a divisor, and a negative value is refused on the way to
// rounding. The text form pads to six places, zero included.
TEST(TaxFraction, GuardsItsDenominatorAndDivisor) {
    EXPECT_EQ(formatRefusal([] { TaxFraction(1, 0); }), "Positive tax denominator required");
    EXPECT_EQ(formatRefusal([] { TaxFraction::one().divide(TaxFraction::zero()); }), "Positive tax divisor required");
    EXPECT_EQ(formatRefusal([] { TaxFraction(-1, 3).halfUp(); }), "Negative tax component");
    EXPECT_EQ(TaxFraction(6, 4).denominator(), 2);
    EXPECT_EQ(sixDecimalText(TaxFraction(14, 1)), "14.000000");
    EXPECT_EQ(sixDecimalText(TaxFraction::zero()), "0.000000");
}

}  // namespace
}  // namespace tovera
