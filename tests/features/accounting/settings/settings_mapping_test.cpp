/*
 * Gives mappingRows a list of rules, the default accounts and one day, and checks the rows it
 * returns, in order, against a fixed table of key, label and account code. The rules sit on both
 * sides of the edges of that day, and some are narrowed to a payment method, supplier or branch,
 * so a wrongly chosen rule shows up as a wrong or unexpected code.
 */
#include <gtest/gtest.h>

#include "features/accounting/settings/mapping_rows.h"

namespace tovera::settings {
namespace {

Json rule(const char* role, const char* code, const char* from, Json extra = Json::object()) {
    Json made = {{"role", role}, {"accountCode", code}, {"accountName", code}, {"effectiveFrom", from}};
    for (const auto& [key, value] : extra.items()) made[key] = value;
    return made;
}

TEST(MappingRows, CategoryLinesFirstThenRolesEachWithTheRuleInForceToday) {
    // Four rules compete for SALES and MEDICINE on 2026-03-15. 4199 starts on the 20th and is out;
    // 4112 and 4113 both start on the 10th, later than 4111, and the one listed first wins. The
    // COGS rule ends on the 15th and no longer counts that day, while the MONEY_CASH rule that
    // starts that day already does.
    const Json rules = Json::array({
        rule("SALES", "4111", "2026-03-01", {{"category", "MEDICINE"}}),
        rule("SALES", "4112", "2026-03-10", {{"category", "MEDICINE"}}),
        rule("SALES", "4113", "2026-03-10", {{"category", "MEDICINE"}}),
        rule("SALES", "4199", "2026-03-20", {{"category", "MEDICINE"}}),
        rule("COGS", "5111", "2026-01-01", {{"category", "MEDICINE"}, {"effectiveTo", "2026-03-15"}}),
        rule("MONEY_CASH", "1102", "2026-03-15"),
        rule("MONEY_METHOD", "1103", "2026-01-01", {{"paymentMethodId", "pm-1"}}),
        rule("SUPPLIER", "2102", "2026-01-01", {{"supplierId", "s-1"}}),
        rule("DISCOUNTS", "4301", "2026-01-01", {{"branchId", "b-1"}}),
    });
    const MappingData mapping = MappingData::fromJson(
        {{"mode", "CUSTOM"},
         {"rules", rules},
         {"defaults",
          {{"roles", {{"MONEY_CASH", "1101"}, {"MONEY_METHOD", "1120"}, {"SUPPLIER", "2101"}, {"DISCOUNTS", "4300"},
                      {"NEW_ROLE", "9999"}}},
           {"categories", {{"MEDICINE", {{"sales", "4110"}, {"cogs", "5110"}}}, {"SKINCARE", {{"sales", "4120"}, {"cogs", "5120"}}}}}}}});
    const std::vector<MappingRow> rows = mappingRows(mapping, "2026-03-15");
    struct Expected {
        const char* key;
        const char* label;
        std::optional<std::string> code;
    };
    // A rule narrowed to a payment method, supplier or branch does not fill the general row of its
    // role. NEW_ROLE has no wording of its own, so its key stands as the label.
    const std::vector<Expected> expected{
        {"mapping-row-SALES-MEDICINE", "Sales — Medicine", "4112"},
        {"mapping-row-SALES-SKINCARE", "Sales — Skincare", std::nullopt},
        {"mapping-row-COGS-MEDICINE", "Cost of goods sold — Medicine", std::nullopt},
        {"mapping-row-COGS-SKINCARE", "Cost of goods sold — Skincare", std::nullopt},
        {"mapping-row-MONEY_CASH", "Cash payment", "1102"},
        {"mapping-row-MONEY_METHOD", "Card and wallet payments", std::nullopt},
        {"mapping-row-SUPPLIER", "Suppliers (what we owe)", std::nullopt},
        {"mapping-row-DISCOUNTS", "Customer discounts", std::nullopt},
        {"mapping-row-NEW_ROLE", "NEW_ROLE", std::nullopt},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        EXPECT_EQ(rows[at].key(), QString::fromLatin1(expected[at].key));
        EXPECT_EQ(rows[at].label(), QString::fromUtf8(expected[at].label));
        EXPECT_EQ(rows[at].rule ? std::optional(rows[at].rule->accountCode) : std::nullopt, expected[at].code)
            << expected[at].key;
    }
    // The default is filled whether or not a rule is in force: row 0 has one, row 3 has none.
    EXPECT_EQ(rows[0].defaultCode, "4110");
    EXPECT_EQ(rows[3].defaultCode, "5120");
}

}  // namespace
}  // namespace tovera::settings
