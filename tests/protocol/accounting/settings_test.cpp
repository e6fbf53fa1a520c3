/*
 * Checks the decoding of accounting settings, taxes, account mappings, the chart of accounts and
 * opening balances, and the conversion of percentages and money that a user types. The record
 * tests parse literal JSON and compare the result. Scalars are read leniently and fall back to
 * defaults, but a wrongly typed object or list element inside the tax, mapping, chart and opening
 * records throws TypeError. The converter tests work on plain text, where a blank gives no value
 * and malformed typed input throws FormatException. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/settings.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

// An empty object must already give usable settings, since each missing member has its own
// default. Note that supplierAccounts defaults to true, whereas the other two flags default to
// false.
TEST(AccountingSettings, DefaultsAndTheReadingOfEachKind) {
    const AccountingSettings empty = AccountingSettings::fromJson(parseJsonText("{}"));
    EXPECT_EQ(empty.mode, "AUTOMATIC");
    EXPECT_EQ(empty.salesEntries, "PER_DAY");
    EXPECT_EQ(empty.fiscalYearStartMonth, 1);
    EXPECT_TRUE(empty.supplierAccounts);
    EXPECT_FALSE(empty.vatRegistered || empty.branchAccounts);
    EXPECT_EQ(empty.accountingStartDate, "");
    EXPECT_FALSE(empty.vatNumber || empty.vatSince || empty.salesEntriesNext || empty.salesEntriesNextFrom ||
                 empty.approvalLimit || empty.withholdingSupplies || empty.withholdingServices ||
                 empty.withholdingCommissions || empty.withholdingFloor || empty.supplierAccountsBasis);
    // raw holds the JSON the settings were read from, so for an empty answer it must be an empty
    // object and not null.
    EXPECT_TRUE(empty.raw.is_object() && empty.raw.empty());

    const struct {
        const char* json;
        const char* mode;
        std::int64_t month;
        bool supplierAccounts;
        bool hasApprovalLimit;
    } cases[] = {{R"({"mode": "custom", "fiscalYearStartMonth": "4"})", "AUTOMATIC", 1, true, false},
                 {R"({"mode": "CUSTOM", "fiscalYearStartMonth": 4.0, "supplierAccounts": false})", "CUSTOM", 1, false,
                  false},
                 {R"({"fiscalYearStartMonth": 13, "supplierAccounts": null, "approvalLimit": ""})", "AUTOMATIC", 13,
                  true, false},
                 {R"({"fiscalYearStartMonth": 7, "supplierAccounts": 0, "approvalLimit": "5000"})", "AUTOMATIC", 7,
                  true, true}};
    // The mode is case sensitive, so "custom" falls back to AUTOMATIC. The month must be a JSON
    // integer: "4" and 4.0 give 1, while 13 is read as it stands because no range is applied.
    // Neither null nor 0 is a boolean, so supplierAccounts keeps its default of true.
    for (const auto& c : cases) {
        const AccountingSettings settings = AccountingSettings::fromJson(parseJsonText(c.json));
        EXPECT_EQ(settings.mode, c.mode) << c.json;
        EXPECT_EQ(settings.fiscalYearStartMonth, c.month) << c.json;
        EXPECT_EQ(settings.supplierAccounts, c.supplierAccounts) << c.json;
        EXPECT_EQ(settings.approvalLimit.has_value(), c.hasApprovalLimit) << c.json;
    }

    const AccountingSettings full = AccountingSettings::fromJson(parseJsonText(R"({
        "mode": "CUSTOM", "vatRegistered": true, "vatNumber": "", "vatSince": "2024-01-01",
        "salesEntries": "PER_ORDER", "salesEntriesNext": "PER_DAY", "withholdingSupplies": "0.01",
        "withholdingFloor": "300", "extra": {"kept": 1}})"));
    // An empty vatNumber counts as absent, the same rule that left approvalLimit without a value
    // above.
    EXPECT_FALSE(full.vatNumber);
    EXPECT_EQ(full.vatSince, "2024-01-01");
    EXPECT_EQ(full.salesEntries, "PER_ORDER");
    EXPECT_EQ(full.withholdingSupplies, "0.01");
    // Members that have no field of their own survive in raw, nested values included.
    EXPECT_EQ(full.raw["extra"]["kept"], 1);

    // maybe() looks for an object under the settings key. A missing key or a plain text gives no
    // value instead of a set of defaults, so a caller can tell the cases apart.
    EXPECT_FALSE(AccountingSettings::maybe(parseJsonText(R"({})")));
    EXPECT_FALSE(AccountingSettings::maybe(parseJsonText(R"({"settings": "x"})")));
    EXPECT_EQ(AccountingSettings::maybe(parseJsonText(R"({"settings": {"mode": "CUSTOM"}})"))->mode, "CUSTOM");
}

// nextRate is an object in the answer but a single optional text in the record. An object without
// a rate gives empty text, which still counts as present, while the plain text "0.1" gives no
// value.
TEST(TaxRecords, NextRatesTotalsAndStrictLists) {
    const TaxList list = TaxList::fromJson(parseJsonText(R"({"calculated": true, "items": [
        {"id": "t1", "rate": "0.14", "productsCount": 12.7, "nextRate": {"rate": "0.15"}},
        {"id": "t2", "nextRate": {}}, {"id": "t3", "nextRate": "0.1", "archived": true}]})"));
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_TRUE(list.calculated);
    EXPECT_EQ(list.items[0].nextRate, "0.15");
    // This count accepts a fractional number and cuts it, so 12.7 becomes 12 instead of falling
    // back to zero.
    EXPECT_EQ(list.items[0].productsCount, 12);
    EXPECT_EQ(list.items[1].nextRate, "");
    EXPECT_FALSE(list.items[2].nextRate);
    EXPECT_TRUE(list.items[2].archived);

    const struct {
        const char* json;
        std::size_t items;
        std::int64_t total;
    } pages[] = {{R"({"items": [{"productKey": "p1"}, {"productKey": "p2"}]})", 2, 2},
                 {R"({"items": [{"productKey": "p1"}], "total": 40})", 1, 40},
                 {R"({"items": [{"productKey": "p1"}], "total": 40.0})", 1, 1},
                 {R"({"items": {"productKey": "p1"}, "total": "9"})", 0, 0}};
    // The total falls back to the number of items read unless it is a JSON integer. One item with
    // 40 gives 40, but with 40.0 it gives 1. In the last row items is not an array, so there are
    // no items and "9" is ignored too.
    for (const auto& c : pages) {
        const TaxProductsPage page = TaxProductsPage::fromJson(parseJsonText(c.json));
        EXPECT_EQ(page.items.size(), c.items) << c.json;
        EXPECT_EQ(page.total, c.total) << c.json;
    }
    const TaxProduct product = TaxProduct::fromJson(parseJsonText(R"({"currentTax": {"name": "VAT 14"}})"));
    EXPECT_EQ(product.currentTax, "VAT 14");
    // The tax name is read from inside an object; a bare text in its place is not taken as the
    // name.
    EXPECT_FALSE(TaxProduct::fromJson(parseJsonText(R"({"currentTax": "VAT 14"})")).currentTax);

    const RecommendedTaxes recommended = RecommendedTaxes::fromJson(
        parseJsonText(R"({"basis": "law", "items": [{"category": "MEDICINE", "rate": null}, {"rate": "0.14"}]})"));
    EXPECT_FALSE(recommended.items[0].rate);
    EXPECT_EQ(recommended.items[1].rate, "0.14");

    const AssignSummary summary = AssignSummary::fromJson(parseJsonText(
        R"({"appliesFrom": "2026-04-01", "willUse": 3, "alreadyUse": 1.5,
            "replaced": [{"name": "Old", "count": 2}]})"));
    // As with productsCount, the fraction is cut: 1.5 becomes 1.
    EXPECT_EQ(summary.alreadyUse, 1);
    ASSERT_EQ(summary.replaced.size(), 1u);
    EXPECT_EQ(summary.replaced[0].name, "Old");
    EXPECT_EQ(summary.replaced[0].count, 2);

    // These lists are strict where the payment lists are not. One number or null among the items
    // rejects the whole answer, even when the elements before it are good.
    for (const char* answer : {R"({"items": [{"id": "t1"}, 5]})", R"({"items": [null]})"}) {
        EXPECT_THROW(TaxList::fromJson(parseJsonText(answer)), TypeError) << answer;
        EXPECT_THROW(RecommendedTaxes::fromJson(parseJsonText(answer)), TypeError) << answer;
        EXPECT_THROW(TaxProductsPage::fromJson(parseJsonText(answer)), TypeError) << answer;
    }
    EXPECT_THROW(AssignSummary::fromJson(parseJsonText(R"({"replaced": ["Old"]})")), TypeError);
}

// Empty texts in a rule, such as category "", are read as absent. The account codes among the
// defaults may be numbers and are turned into text, so 1101 becomes "1101" and 5110 becomes
// "5110".
TEST(MappingRecords, RulesDefaultsPreviewsAndStrictObjects) {
    const MappingData data = MappingData::fromJson(parseJsonText(R"({"mode": "CUSTOM",
        "rules": [{"role": "SALES", "category": "", "branchId": "b1", "accountCode": "4100",
                   "accountNameAr": "", "effectiveFrom": "2026-01-01", "effectiveTo": null}],
        "defaults": {"roles": {"SALES": "4100", "CASH": 1101, "NONE": null},
                     "categories": {"MEDICINE": {"sales": "4110", "cogs": 5110}, "OTHER": {}}}})"));
    EXPECT_EQ(data.mode, "CUSTOM");
    ASSERT_EQ(data.rules.size(), 1u);
    EXPECT_FALSE(data.rules[0].category);
    EXPECT_EQ(data.rules[0].branchId, "b1");
    EXPECT_FALSE(data.rules[0].accountNameAr || data.rules[0].effectiveTo);
    // Both maps keep the answer's order.
    ASSERT_EQ(data.roles.size(), 3u);
    EXPECT_EQ(data.roles[0].first, "SALES");
    EXPECT_EQ(data.roles[1], (std::pair<std::string, std::string>("CASH", "1101")));
    // A null code keeps its role in the list with an empty text, so the size stays at 3.
    EXPECT_EQ(data.roles[2].second, "");
    ASSERT_EQ(data.categories.size(), 2u);
    EXPECT_EQ(data.categories[0].first, "MEDICINE");
    EXPECT_EQ(data.categories[0].second.cogs, "5110");
    // An empty category object is accepted and gives empty codes; only its members are missing,
    // not the object.
    EXPECT_EQ(data.categories[1].second.sales, "");
    // A null defaults member and a rules member that is not an array are tolerated. The loop below
    // shows the limit: an array, text or number standing where an object is expected throws.
    EXPECT_TRUE(MappingData::fromJson(parseJsonText(R"({"defaults": null, "rules": {}})")).roles.empty());
    for (const char* answer :
         {R"({"defaults": []})", R"({"defaults": {"roles": "x"}})", R"({"defaults": {"categories": {"A": "4110"}}})",
          R"({"rules": [1]})"}) {
        EXPECT_THROW(MappingData::fromJson(parseJsonText(answer)), TypeError) << answer;
    }

    const struct {
        const char* json;
        const char* number;
    } documents[] = {{R"({"sourceRef": "INV-9", "number": "JE-1"})", "INV-9"},
                     {R"({"sourceRef": "", "number": "JE-1"})", "JE-1"},
                     {R"({"sourceRef": 9, "number": "JE-1"})", "JE-1"},
                     {R"({})", ""}};
    // sourceRef is preferred, and number is used when it is empty, missing or not text. A
    // sourceRef of 9 is therefore not converted, and the result is "JE-1".
    for (const auto& c : documents) {
        EXPECT_EQ(PreviewDocument::fromJson(parseJsonText(c.json)).number, c.number) << c.json;
    }

    const EntryPreview preview = EntryPreview::fromJson(parseJsonText(R"({"needsAttention": {"reason": "No account"},
        "lines": [{"accountCode": "1101", "debit": "5.0000", "credit": ""}]})"));
    EXPECT_EQ(preview.reason, "No account");
    EXPECT_EQ(preview.lines[0].debit, "5.0000");
    // The reason is read only from an object, so a plain text leaves it without a value. The lines
    // are stricter, and a text among them throws.
    EXPECT_FALSE(EntryPreview::fromJson(parseJsonText(R"({"needsAttention": "x"})")).reason);
    EXPECT_THROW(EntryPreview::fromJson(parseJsonText(R"({"lines": ["x"]})")), TypeError);
}

// The tree mixes depths, types, archived accounts and unsorted siblings, so that each selection
// rule decides about at least one account.
TEST(AccountChoice, WalksTheChartForPostingAndExpenseAccounts) {
    const Json chart = parseJsonText(R"({"items": [
        {"id": "5", "code": "5", "level": 1, "type": "EXPENSE", "children": [
            {"id": "52", "code": "52", "level": 2, "type": "EXPENSE", "nameAr": ""},
            {"id": "51", "code": "51", "level": 2, "type": "EXPENSE", "children": [
                {"id": "5120", "code": "5120", "level": 3, "type": "EXPENSE", "nameAr": "إيجار"},
                {"id": "5110", "code": "5110", "level": 3, "type": "EXPENSE", "archived": true},
                {"id": "5105", "code": "5105", "level": 3.0, "type": "EXPENSE", "archived": "true"},
                {"id": "5100", "code": "5100", "level": 3, "type": "EXPENSE", "children": [
                    {"id": "5101", "code": "5101", "level": 4, "type": "ASSET"}]}]}]}]})");
    // Joins the codes in list order, each followed by a space, so that one comparison covers both
    // the selection and the sorting.
    const auto codes = [](const std::vector<AccountChoice>& choices) {
        std::string text;
        for (const AccountChoice& choice : choices) text += choice.code + " ";
        return text;
    };
    // This walk keeps accounts at level 3 or deeper that are not archived, whatever their type.
    // 5101 is an ASSET and stays, 5110 is archived and goes, and 5105 goes because its level 3.0
    // is not an integer. The result is sorted by code, not left in tree order.
    EXPECT_EQ(codes(AccountChoice::fromTree(chart)), "5100 5101 5120 ");
    // Here the level does not matter: an account must be an EXPENSE, have no children and not be
    // archived. 5105 stays because its archived member is the text "true", and 5100 goes because
    // it has a child. Codes sort as text, which puts 52 after 5120.
    EXPECT_EQ(codes(AccountChoice::expenseLeaves(chart)), "5105 5120 52 ");
    EXPECT_FALSE(AccountChoice::expenseLeaves(chart)[2].nameAr);
    EXPECT_EQ(AccountChoice::fromTree(chart)[2].nameAr, "إيجار");
    EXPECT_TRUE(AccountChoice::fromTree(parseJsonText(R"({"items": {}})")).empty());
    // A child that is not an object throws, although an items member that is not an array simply
    // gives an empty list.
    EXPECT_THROW(AccountChoice::fromTree(parseJsonText(R"({"items": [{"children": [1]}]})")), TypeError);
}

// With nothing in the answer, posting is allowed and the next attempt is 1. Code that reads
// canPost must therefore expect true when the server sends no verdict.
TEST(OpeningRecords, PreviewDefaultsPostedCashAndStrictObjects) {
    const OpeningPreview empty = OpeningPreview::fromJson(parseJsonText(R"({"receivablesTotal": ""})"));
    EXPECT_EQ(empty.receivablesTotal, "0");
    EXPECT_TRUE(empty.canPost);
    EXPECT_EQ(empty.canPostBasis, "");
    EXPECT_EQ(empty.nextAttempt, 1);
    EXPECT_FALSE(empty.posted);
    EXPECT_EQ(empty.loyalty.total, "0");
    EXPECT_TRUE(empty.loyalty.customers.empty());

    const OpeningPreview preview = OpeningPreview::fromJson(parseJsonText(R"({"startDate": "2026-01-01",
        "inventory": [{"branchName": "Downtown", "value": "900.0000", "lotsWithoutCost": 2.5}],
        "moneyAccounts": [{"id": "m1", "kind": "BANK"}],
        "openingBills": [{"supplier": {"name": "Delta"}, "total": "5"}],
        "receivables": [{"kind": "CUSTOMER", "name": "Sara", "amount": ""}], "receivablesTotal": "12.0000",
        "loyalty": {"customers": [{"name": "Sara", "points": "40", "amount": "4.0000"}], "total": "4.0000"},
        "posted": {"number": "JE-1", "capital": "100", "cash": [
            {"moneyAccountId": "m1", "amount": "1.0000"}, {"moneyAccountId": "m1", "amount": "2.0000"}]},
        "nextAttempt": 3, "canPost": {"allowed": false, "basis": "Already posted"}})"));
    // This count is strict: 2.5 gives 0 and is not cut to 2, unlike the product count of a tax.
    EXPECT_EQ(preview.inventory[0].lotsWithoutCost, 0);
    EXPECT_EQ(preview.openingBills[0].supplierName, "Delta");
    EXPECT_EQ(preview.receivables[0].amount, "0");
    EXPECT_EQ(preview.loyalty.customers[0].points, "40");
    // Fatal, because the lines below dereference posted, which has no value when the answer lacks
    // it.
    ASSERT_TRUE(preview.posted);
    // The cash is kept in a map by money account id. The second entry for m1 replaces the first,
    // giving "2.0000" and not a sum of 3.
    EXPECT_EQ(preview.posted->cash.at("m1"), "2.0000");
    EXPECT_EQ(preview.posted->capital, "100");
    EXPECT_FALSE(preview.posted->retainedEarnings);
    EXPECT_EQ(preview.nextAttempt, 3);
    // canPost arrives as an object, and its allowed and basis members are split into two fields of
    // the preview.
    EXPECT_FALSE(preview.canPost);
    EXPECT_EQ(preview.canPostBasis, "Already posted");

    // Each answer puts a wrong type where an object belongs, at various depths, and a single one
    // is enough to reject the whole preview.
    for (const char* answer : {R"({"canPost": "no"})", R"({"openingBills": [{"supplier": "Delta"}]})",
                               R"({"inventory": [3]})", R"({"posted": {"cash": ["m1"]}})",
                               R"({"loyalty": {"customers": [null]}})"}) {
        EXPECT_THROW(OpeningPreview::fromJson(parseJsonText(answer)), TypeError) << answer;
    }
    // A missing entry gives an empty number, but an entry that is present and is not an object
    // throws.
    EXPECT_EQ(OpeningResult::fromJson(parseJsonText(R"({"entry": {"number": "JE-1"}})")).entryNumber, "JE-1");
    EXPECT_EQ(OpeningResult::fromJson(parseJsonText(R"({})")).entryNumber, "");
    EXPECT_THROW(OpeningResult::fromJson(parseJsonText(R"({"entry": "JE-1"})")), TypeError);
}

TEST(SettingsConverters, PercentsFractionsAndTypedMoney) {
    const struct {
        const char* fraction;
        const char* percent;
    } percents[] = {{"0.14", "14"}, {"0.145", "14.5"}, {"0.05", "5"}, {"0.1", "10"}, {"0.1250", "12.5"},
                    {"0", "0"},     {" 0.2 ", "20"},   {"1", "1"},    {"abc", "abc"}, {" 1 ", " 1 "},
                    {"-0.1", "-0.1"}};
    // The fraction is trimmed, shifted two decimal places and stripped of trailing zeros, so
    // "0.1250" becomes "12.5". Text outside the expected shape, such as "1", "abc" or "-0.1",
    // comes back exactly as given, which is why " 1 " keeps its spaces.
    for (const auto& c : percents) {
        EXPECT_EQ(fractionToPercent(c.fraction), c.percent) << c.fraction;
    }
    const struct {
        const char* percent;
        const char* fraction;
    } fractions[] = {{"14", "0.14"}, {"5", "0.05"}, {"14.5", "0.145"}, {"0.5", "0.005"},
                     {"10", "0.1"},  {"0", "0"},    {"00.00", "0"},    {" 12.3456 ", "0.123456"}};
    // The shift goes the other way and pads with zeros: "5" becomes "0.05" and "0.5" becomes
    // "0.005". Four decimals are accepted, so " 12.3456 " gives "0.123456", and "00.00" shrinks to
    // "0".
    for (const auto& c : fractions) {
        EXPECT_EQ(percentToFraction(c.percent), c.fraction) << c.percent;
    }
    // A blank input means that nothing was typed. It gives no value and is not an error.
    EXPECT_FALSE(percentToFraction("  "));
    // Refused are 100 and above, signs, a fifth decimal, a percent sign, a comma, and a point
    // without digits on both sides.
    for (const char* refused : {"100", "-1", "1.23456", "1%", "1.", ".5", "1,5"}) {
        try {
            percentToFraction(refused);
            // Reached only if the call did not throw. The failure is not fatal, so the remaining
            // inputs are still tried.
            ADD_FAILURE() << refused;
        } catch (const FormatException& failure) {
            // The message names the kind of input that failed, "percent" here and "money" below,
            // so the two converters can be told apart.
            EXPECT_STREQ(failure.what(), "percent") << refused;
        }
    }
    const struct {
        const char* typed;
        const char* wire;
    } amounts[] = {{"1,250.50", "1250.50"},
                   {" 7 ", "7"},
                   {"0.0000", "0.0000"},
                   {"999999999999999.9999", "999999999999999.9999"}};
    // Grouping commas and outer spaces are removed, and the digits are otherwise left alone:
    // "0.0000" keeps its zeros. The longest amount here has 15 digits before the point and 4 after
    // it.
    for (const auto& c : amounts) {
        EXPECT_EQ(typedMoney(c.typed), c.wire) << c.typed;
    }
    // Once the comma and the spaces are gone nothing is left, so this counts as blank and gives no
    // value.
    EXPECT_FALSE(typedMoney(" , "));
    // "1000000000000000" has 16 digits, one more than the longest accepted amount above. A sign, a
    // fifth decimal, an exponent and letters are refused as well.
    for (const char* refused : {"-5", "1.23456", "1e3", "1000000000000000", "12a"}) {
        try {
            typedMoney(refused);
            ADD_FAILURE() << refused;
        } catch (const FormatException& failure) {
            EXPECT_STREQ(failure.what(), "money") << refused;
        }
    }
}

}  // namespace
}  // namespace tovera
