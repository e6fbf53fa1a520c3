/*
 * Checks the stored evidence of a line's taxes: a calculated result is encoded with its context as
 * a summary entry followed by one entry per rule, and decoding must prove those entries again.
 * Decoding recalculates the figures from the entries, compares them with what is written, and then
 * holds them against the total, quantity and unit price of the owning line. A snapshot read
 * earlier may be passed in as known, and the tests demand the same answers with and without it.
 * The last test covers the single text form that instants must have.
 */
#include "main_runtime/sales/tax_snapshot.h"

#include <gtest/gtest.h>

#include <functional>

#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::kRuleA;
using test::kRuleB;
using test::taxInput;
using test::taxRule;

// The instant lies after the 2024-01-01 start of the fixture rules, which have no end, so they are
// in force unless a test moves one of the dates.
const Json kContext = {{"evaluated_at", "2024-05-01T09:30:00.000000Z"}, {"price_source", "BRANCH_PRICE"}};

// Quantity 3 and discount 1 are fixed. At price 10 with mixedRules the line total is 30.4500,
// which decodeRefusal takes as its default.
TaxSnapshot snapshotAt(const std::string& price, const Json& rules) {
    return TaxSnapshot::encode(ExactTaxEngine::calculate(TaxLineInput::fromJson(taxInput("3", price, "1.0000", rules))),
                               kContext);
}

// Rule B is charged on the net plus A's tax, so a snapshot of these rules also carries a
// dependency between its entries.
Json mixedRules() {
    return {taxRule(kRuleA, 1, "0.14", "INCLUSIVE"), taxRule(kRuleB, 2, "0.05", "EXCLUSIVE", {kRuleA})};
}

// The decoded value is dropped, so "accepted" means only that nothing was thrown. Entries for
// which decode returns no snapshot would read as accepted too.
std::string decodeRefusal(const Json& entries, const std::string& lineTotal = "30.4500",
                          const std::string& quantity = "3", const std::string& price = "10.0000",
                          const TaxSnapshot* known = nullptr) {
    return formatRefusal([&] { TaxSnapshot::decode(entries, lineTotal, quantity, price, known); });
}

// The two rules give three entries, the summary first. The 1.4500 in the last one is 5% of
// 29.0000, the net plus rule A's tax.
TEST(TaxSnapshot, EncodesSummaryAndRulesAndReadsThemBack) {
    const TaxSnapshot snapshot = snapshotAt("10.0000", mixedRules());
    const Json entries = snapshot.toJson();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].at("kind"), "TAX_LINE_SUMMARY");
    EXPECT_EQ(entries[0].at("context"), kContext);
    EXPECT_FALSE(entries[0].contains("applied_rules"));
    EXPECT_EQ(entries[1].at("kind"), "TAX_RULE");
    EXPECT_EQ(entries[1].at("schema_version"), 1);
    EXPECT_EQ(entries[2].at("tax_amount"), "1.4500");

    // The anchors compare by value: 3 is 3.000000.
    const auto again = TaxSnapshot::decode(entries, "30.45", "3.000000", "10");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text(), snapshot.text());
    EXPECT_EQ(again->result().text(), snapshot.result().text());

    // Without rules the summary stands alone, and it must still count as versioned evidence. The
    // total is 3 x 10 - 1 = 29.
    const TaxSnapshot untaxed = snapshotAt("10.0000", Json::array());
    EXPECT_TRUE(TaxSnapshot::decode(untaxed.toJson(), "29.0000", "3", "10").has_value());
}

// A fresh result is proven as its entries would read back from their text:
// the same entries and text as reading that text gives, and the same refusals.
TEST(TaxSnapshot, EncodingReadsItsEntriesAsTheirTextReadsBack) {
    const TaxLineResult result =
        ExactTaxEngine::calculate(TaxLineInput::fromJson(taxInput("3", "10.0000", "1.0000", mixedRules())));
    const TaxSnapshot snapshot = TaxSnapshot::encode(result, kContext);
    EXPECT_EQ(snapshot.text(), WireJson::javascript(snapshot.toJson()));
    EXPECT_EQ(snapshot.toJson(), parseJsonText(snapshot.text()));
    const auto read = TaxSnapshot::decode(parseJsonText(snapshot.text()), "30.4500", "3", "10.0000");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text(), snapshot.text());
    EXPECT_EQ(read->toJson(), snapshot.toJson());
    EXPECT_EQ(read->result().text(), snapshot.result().text());

    // Each context goes through encode and, placed in entries that are otherwise valid, through
    // decode, and both must give the same message. The 2023 instant is well formed but falls
    // before the fixture rules start, so it is refused for the interval and not for its form.
    const std::vector<std::pair<Json, std::string>> contexts{
        {kContext, "accepted"},
        {{{"evaluated_at", "2024-05-01T09:30:00.000000Z"}, {"price_source", "PRINTED_PRICE"}}, "accepted"},
        {{{"evaluated_at", "2024-05-01T09:30:00Z"}, {"price_source", "BRANCH_PRICE"}},
         "Canonical UTC microsecond tax instant required"},
        {{{"evaluated_at", "2024-05-01T09:30:00.000000Z"}, {"price_source", "LIST_PRICE"}}, "Unknown tax price source"},
        {{{"evaluated_at", "2023-05-01T09:30:00.000000Z"}, {"price_source", "BRANCH_PRICE"}},
         "Tax rule outside original half-open evaluation interval"},
        {"BRANCH_PRICE", "Expected object context"},
    };
    for (const auto& [context, expected] : contexts) {
        Json entries = snapshot.toJson();
        entries[0]["context"] = context;
        EXPECT_EQ(formatRefusal([&] { TaxSnapshot::encode(result, context); }), expected) << context.dump();
        EXPECT_EQ(decodeRefusal(entries), expected) << context.dump();
    }
}

// An empty list, or an object with neither kind nor schema_version, gives an empty optional
// instead of a failure. An entry that is no object is still refused.
TEST(TaxSnapshot, LegacyEvidenceIsLeftToTheCaller) {
    EXPECT_FALSE(TaxSnapshot::decode(Json::array(), "1", "1", "1").has_value());
    EXPECT_FALSE(TaxSnapshot::decode(Json::array({{{"amount", "1.0000"}}}), "1", "1", "1").has_value());
    EXPECT_EQ(decodeRefusal(Json::array({"1.0000"})), "Tax snapshot entries must be objects");
}

// Recalculation uses the stored inputs, so the message names the first figure that no longer
// follows from them. A unit price of 11 makes the subtotal 33 instead of 30. A discount of 2
// leaves the net subtotal alone but makes the net discount 1.7544 instead of 0.8772. Figures are
// compared as text, so 30.45 is not 30.4500. The rule interval includes its start and excludes its
// end.
TEST(TaxSnapshot, RefusesTamperedEvidenceWithTheFirstDifference) {
    const std::vector<test::NamedMutation> cases{
        {"the snapshot as written", [](Json&) {}, "accepted"},
        {"the summary second", [](Json& e) { std::swap(e[0], e[1]); }, "Version1 tax summary required at index0"},
        {"a summary of version 2", [](Json& e) { e[0]["schema_version"] = 2; }, "Version1 tax summary required at index0"},
        {"a summary with applied rules", [](Json& e) { e[0]["applied_rules"] = Json::array(); },
         "Version1 tax summary required at index0"},
        {"no context", [](Json& e) { e[0].erase("context"); }, "Expected object context"},
        {"an instant of three fraction digits", [](Json& e) { e[0]["context"]["evaluated_at"] = "2024-05-01T09:30:00.000Z"; },
         "Canonical UTC microsecond tax instant required"},
        {"an instant with an offset", [](Json& e) { e[0]["context"]["evaluated_at"] = "2024-05-01T09:30:00.000000+02:00"; },
         "Canonical UTC microsecond tax instant required"},
        {"an impossible date", [](Json& e) { e[0]["context"]["evaluated_at"] = "2024-02-30T09:30:00.000000Z"; },
         "Invalid calendar date"},
        {"an impossible time", [](Json& e) { e[0]["context"]["evaluated_at"] = "2024-05-01T24:30:00.000000Z"; },
         "Invalid calendar instant"},
        {"a rule starting at second 60", [](Json& e) { e[1]["effective_from"] = "2024-01-01T00:00:60.000000Z"; },
         "Invalid calendar instant"},
        {"another price source", [](Json& e) { e[0]["context"]["price_source"] = "LIST_PRICE"; }, "Unknown tax price source"},
        {"an untagged rule", [](Json& e) { e[1].erase("kind"); }, "Tagged version1 tax rule required"},
        {"a rule ending at the evaluation", [](Json& e) { e[1]["effective_to"] = "2024-05-01T09:30:00.000000Z"; },
         "Tax rule outside original half-open evaluation interval"},
        {"a rule starting at the evaluation", [](Json& e) { e[1]["effective_from"] = "2024-05-01T09:30:00.000000Z"; },
         "accepted"},
        {"a rule starting later", [](Json& e) { e[1]["effective_from"] = "2024-05-01T09:30:00.000001Z"; },
         "Tax rule outside original half-open evaluation interval"},
        {"a rule without effective_to", [](Json& e) { e[1].erase("effective_to"); }, "Explicit nullable tax provenance required"},
        {"a rule instant in another form", [](Json& e) { e[1]["effective_from"] = "2024-01-01 00:00:00+00"; },
         "Canonical UTC microsecond tax instant required"},
        {"net amount one unit off", [](Json& e) { e[0]["net_amount"] = "25.4387"; },
         "Versioned tax net_amount differs from exact calculation"},
        {"a total of two decimals", [](Json& e) { e[0]["line_total"] = "30.45"; },
         "Versioned tax line_total differs from exact calculation"},
        {"a unit price changed alone", [](Json& e) { e[0]["unit_price"] = "11.0000"; },
         "Versioned tax quoted_subtotal differs from exact calculation"},
        {"a changed quoted discount", [](Json& e) { e[0]["quoted_discount"] = "2.0000"; },
         "Versioned tax net_discount differs from exact calculation"},
        {"a schema version as text", [](Json& e) { e[0]["schema_version"] = "1"; }, "Version1 tax summary required at index0"},
        {"a schema version as a float", [](Json& e) { e[0]["schema_version"] = 1.0; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"a schema version as an unsigned integer", [](Json& e) { e[0]["schema_version"] = 1u; }, "accepted"},
        {"a rule's tax changed", [](Json& e) { e[2]["tax_amount"] = "1.4501"; },
         "Tax rule snapshots differ from exact original calculation"},
        {"rule entries swapped", [](Json& e) { std::swap(e[1], e[2]); },
         "Tax rule snapshots differ from exact original calculation"},
    };
    // Entries already read answer only for the very text they were read from.
    const TaxSnapshot written = snapshotAt("10.0000", mixedRules());
    const Json valid = written.toJson();
    // The cast gives both list elements one pointer type, which the braced list needs. The second
    // pass repeats the table with a known snapshot, which must not let a changed entry through.
    for (const TaxSnapshot* known : {static_cast<const TaxSnapshot*>(nullptr), &written}) {
        for (const test::NamedMutation& c : cases) {
            Json entries = valid;
            c.mutate(entries);
            EXPECT_EQ(decodeRefusal(entries, "30.4500", "3", "10.0000", known), c.expected) << c.fault;
        }
    }
}

// Both snapshots are consistent in themselves, so what is refused here is the mismatch with the
// line that owns them. A known snapshot does not shorten this check.
TEST(TaxSnapshot, AConsistentSnapshotMustStillMatchItsOwningLine) {
    const TaxSnapshot written = snapshotAt("10.0000", mixedRules());
    const TaxSnapshot rewritten = snapshotAt("11.0000", mixedRules());
    const Json valid = written.toJson();
    const Json repriced = rewritten.toJson();
    // Read before or not, the anchors are checked again.
    for (const bool read : {false, true}) {
        const TaxSnapshot* known = read ? &written : nullptr;
        EXPECT_EQ(decodeRefusal(valid, "30.4501", "3", "10.0000", known), "Tax snapshot differs from owning line anchors");
        EXPECT_EQ(decodeRefusal(valid, "30.4500", "3.000001", "10.0000", known),
                  "Tax snapshot differs from owning line anchors");
        // An anchor that is no decimal fails while being read, with a message of its own, and is
        // not reported as a difference.
        EXPECT_EQ(decodeRefusal(valid, "30.4500", "3", "ten", known), "Expected decimal text");
        // Re-priced evidence that agrees with itself answers to the line's unit price.
        EXPECT_EQ(decodeRefusal(repriced, repriced[0].at("line_total"), "3", "10.0000", read ? &rewritten : nullptr),
                  "Tax snapshot differs from owning line anchors");
        // The anchors compare by value, unlike the stored figures, so shorter or longer forms of
        // the same numbers pass.
        EXPECT_EQ(decodeRefusal(valid, "30.45", "3.000000", "10", known), "accepted");
    }
}

// Shorter fractions are padded and offsets are folded into UTC, which can change the date: half
// past midnight on 1 March at +01:00 is 23:30 on 29 February in the leap year 2024.
TEST(CanonicalTaxInstant, WritesUtcWithSixFractionDigits) {
    EXPECT_EQ(canonicalTaxInstant(ProtocolInstant::parse("2024-03-01T10:00:00Z")), "2024-03-01T10:00:00.000000Z");
    EXPECT_EQ(canonicalTaxInstant(ProtocolInstant::parse("2024-03-01T10:00:00.5+02:00")), "2024-03-01T08:00:00.500000Z");
    EXPECT_EQ(canonicalTaxInstant(ProtocolInstant::parse("2024-03-01T00:30:00.000123+01:00")),
              "2024-02-29T23:30:00.000123Z");
    // The last microsecond before the Unix epoch. Splitting a negative count into seconds and
    // fraction by truncation would go wrong here, so the split has to round down.
    EXPECT_EQ(canonicalTaxInstant(ProtocolInstant::parse("1969-12-31T23:59:59.999999Z")), "1969-12-31T23:59:59.999999Z");
}

}  // namespace
}  // namespace tovera
