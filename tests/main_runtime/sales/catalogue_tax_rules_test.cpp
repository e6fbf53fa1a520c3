/*
 * Checks which tax rules a sale line gets at a given instant. The snapshot turns a lot and a unit
 * into a line, follows the product's assignments to the installed rules, drops those not in force
 * and returns the rest as JSON texts in the order they are to be applied. The helper resolved runs
 * that path and parses the texts. The tests change the fixture's records before taking a snapshot,
 * then look at count, order, exact text or refusal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

using namespace test;

std::vector<Json> resolved(const SaleCatalogueSnapshot& snapshot, const char* instant,
                           const std::string& stock = kCentralStock, const std::string& unit = kStrip) {
    // The checkpoint is compared here as well, so each test that resolves rules through this
    // helper also proves that the result names the checkpoint its records came from.
    const ResolvedTaxRules rules = snapshot.taxRules(snapshot.line(stock, unit), ProtocolInstant::parse(instant));
    EXPECT_EQ(rules.checkpointId(), sample::kCheckpoint);
    std::vector<Json> objects;
    for (const std::string& text : rules.rules()) objects.push_back(parseJsonText(text));
    return objects;
}

TEST(TaxRuleResolution, BuildsTheEffectiveRulesInCalculationOrder) {
    SaleCatalogueRecords records;
    // Stored last, applied first.
    std::swap(records.kinds["catalog.product_tax_rules"][0], records.kinds["catalog.product_tax_rules"][1]);
    const auto snapshot = records.snapshot();
    // The offset and the half second are there on purpose: 10:00:00.5 at +02:00 has to be reported
    // as 08:00:00.500000Z, in UTC with six decimals.
    const ResolvedTaxRules rules =
        snapshot.taxRules(snapshot.line(kCentralStock, kStrip), ProtocolInstant::parse("2024-03-01T10:00:00.5+02:00"));
    EXPECT_EQ(rules.evaluatedAt(), "2024-03-01T08:00:00.500000Z");
    ASSERT_EQ(rules.rules().size(), 2u);
    // The text is compared as a whole, so key order and number formats count too: the rate stays a
    // string, the order a number, and absent values are written as null instead of being left out.
    EXPECT_EQ(rules.rules()[0],
              "{\"id\":\"" + kVatRule +
                  "\",\"code\":\"VAT\",\"tax_type\":\"VAT\",\"rate\":\"0.14\",\"inclusion_mode\":\"INCLUSIVE\","
                  "\"calculation_order\":1,\"effective_from\":\"2024-01-01T00:00:00.000000Z\",\"effective_to\":null,"
                  "\"source_reference\":null,\"version\":1,\"applicability_snapshot\":{\"calculation_base\":{\"kind\":"
                  "\"NET\"}}}");
    EXPECT_EQ(parseJsonText(rules.rules()[1]).at("id"), kStampRule);
}

TEST(TaxRuleResolution, KeepsOnlyRulesInForceOverAHalfOpenInterval) {
    SaleCatalogueRecords records;
    // 12:00 at +02 is 10:00Z, written with a blank and a short offset to show that this stored
    // form is read as well. The rule is missing one microsecond before that instant, present at
    // it, and gone again exactly at effective_to. The one rule that remains outside the interval
    // is the VAT rule.
    records.record("catalog.tax_rules", kStampRule)["effective_from"] = "2024-05-01 12:00:00+02";
    records.record("catalog.tax_rules", kStampRule)["effective_to"] = "2024-06-01T10:00:00Z";
    const auto snapshot = records.snapshot();
    EXPECT_EQ(resolved(snapshot, "2024-05-01T09:59:59.999999Z").size(), 1u);
    const auto from = resolved(snapshot, "2024-05-01T10:00:00Z");
    ASSERT_EQ(from.size(), 2u);
    EXPECT_EQ(from[1].at("effective_from"), "2024-05-01T10:00:00.000000Z");
    EXPECT_EQ(from[1].at("effective_to"), "2024-06-01T10:00:00.000000Z");
    EXPECT_EQ(resolved(snapshot, "2024-06-01T10:00:00Z").size(), 1u);
}

TEST(TaxRuleResolution, EqualOrdersSortByLowerCaseIdKeepingTheAssignedCase) {
    SaleCatalogueRecords records;
    // With both orders at 1 the id has to decide. The assignments are stored in reverse and name
    // the rules in upper case, yet the rule records are still found, and the result repeats the id
    // as the assignment wrote it.
    records.record("catalog.tax_rules", kStampRule)["calculation_order"] = 1;
    records.kinds["catalog.product_tax_rules"][1]["applicability_snapshot"] = Json::object();
    records.kinds["catalog.product_tax_rules"][1]["tax_rule_id"] = upperAscii(kStampRule);
    records.kinds["catalog.product_tax_rules"][0]["tax_rule_id"] = upperAscii(kVatRule);
    std::swap(records.kinds["catalog.product_tax_rules"][0], records.kinds["catalog.product_tax_rules"][1]);
    const auto rules = resolved(records.snapshot(), "2024-05-01T10:00:00Z");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].at("id"), upperAscii(kVatRule));
    EXPECT_EQ(rules[1].at("id"), upperAscii(kStampRule));
}

TEST(TaxRuleResolution, RefusesFaultyAssignmentsAndRules) {
    auto vat = [](SaleCatalogueRecords& r) -> Json& { return r.record("catalog.tax_rules", kVatRule); };
    // Some faults count even for a rule that is not in force. Duplicates are found regardless of
    // case and date, and an interval whose ends are equal is refused although it starts in 2030.
    // The text of a rate is read later: "fourteen" passes while the rule lies in the future and is
    // refused once it applies.
    const std::vector<CatalogueMutation> cases{
        {"the catalogue", [](auto&) {}, "accepted"},
        {"a rule assigned twice in another case", [](auto& r) { Json again = r.kinds["catalog.product_tax_rules"][0]; again["tax_rule_id"] = upperAscii(kVatRule); r.kinds["catalog.product_tax_rules"].push_back(again); },
         "FormatException: Duplicate assigned tax identity"},
        {"a rule assigned twice, not in force", [&](auto& r) { vat(r)["effective_from"] = "2030-01-01T00:00:00Z"; r.kinds["catalog.product_tax_rules"].push_back(r.kinds["catalog.product_tax_rules"][0]); },
         "FormatException: Duplicate assigned tax identity"},
        {"an assignment naming no UUID", [](auto& r) { r.kinds["catalog.product_tax_rules"][0]["tax_rule_id"] = "vat"; },
         "FormatException: Expected UUID tax_rule_id"},
        {"a missing rule", [](auto& r) { r.kinds["catalog.tax_rules"].erase(r.kinds["catalog.tax_rules"].begin()); },
         "StateError: Exactly one installed catalog.tax_rules record required"},
        {"an empty interval, not in force", [&](auto& r) { vat(r)["effective_from"] = "2030-01-01T00:00:00Z"; vat(r)["effective_to"] = "2030-01-01T00:00:00Z"; },
         "FormatException: Invalid tax effective interval"},
        {"a bad rate, not in force", [&](auto& r) { vat(r)["rate"] = "fourteen"; vat(r)["effective_from"] = "2030-01-01T00:00:00Z"; },
         "accepted"},
        {"a bad rate in force", [&](auto& r) { vat(r)["rate"] = "fourteen"; }, "FormatException: Exact decimal tax input required"},
        {"a numeric rate", [&](auto& r) { vat(r)["rate"] = 14; }, "FormatException: Expected string rate"},
        {"no calculation order", [&](auto& r) { vat(r).erase("calculation_order"); },
         "FormatException: Positive int32 calculation_order required"},
        {"an instant without zone", [&](auto& r) { vat(r)["effective_from"] = "2024-01-01T00:00:00"; },
         "FormatException: Expected zoned protocol instant"},
        {"no applicability", [](auto& r) { r.kinds["catalog.product_tax_rules"][0].erase("applicability_snapshot"); },
         "FormatException: Expected object applicability_snapshot"},
    };
    for (const CatalogueMutation& c : cases) {
        SaleCatalogueRecords records;
        c.mutate(records);
        // The snapshot is taken outside refusalOf, so faulty records must load without complaint
        // and the expected refusal has to come from resolving the rules.
        const auto snapshot = records.snapshot();
        EXPECT_EQ(refusalOf([&] { resolved(snapshot, "2024-05-01T10:00:00Z"); }), c.expected) << c.fault;
    }
}

TEST(TaxRuleResolution, OwnProductsUseThePharmacysAssignments) {
    SaleCatalogueRecords records;
    records.kinds["catalog.pharmacy_product_tax_rules"] = {
        {{"pharmacy_product_id", kOwnProduct}, {"pharmacy_id", sample::kPharmacyId}, {"tax_rule_id", kVatRule},
         {"applicability_snapshot", Json::object()}}};
    EXPECT_EQ(resolved(records.snapshot(), "2024-05-01T10:00:00Z", kOwnStock, kOwnUnit).size(), 1u);
    // The assignment now names another pharmacy and a rule that is not installed. Getting the
    // foreign assignment message proves that ownership is checked before the rule is looked up; in
    // the other order the missing record would be reported.
    records.kinds["catalog.pharmacy_product_tax_rules"][0]["pharmacy_id"] = sample::kOther;
    records.kinds["catalog.pharmacy_product_tax_rules"][0]["tax_rule_id"] = countedId(0xf, 9);  // looked up after the check
    const auto snapshot = records.snapshot();
    EXPECT_EQ(refusalOf([&] { resolved(snapshot, "2024-05-01T10:00:00Z", kOwnStock, kOwnUnit); }),
              "FormatException: Foreign local tax assignment");

    // A product without assignments is taxed by nothing.
    SaleCatalogueRecords untaxed;
    untaxed.kinds["catalog.product_tax_rules"].clear();
    EXPECT_TRUE(resolved(untaxed.snapshot(), "2024-05-01T10:00:00Z").empty());
}

}  // namespace
}  // namespace tovera
