/*
 * Checks how withholding rates and amounts are read from text, and the preview that turns them
 * into a withheld sum and a reason code. Amounts are whole ten-thousandths, so 70000 stands for 7.
 * WithholdingRates keeps its settings as text, and WithholdingPreview applies those texts to typed
 * lines. The readers answer 0 for text they cannot read, and several preview cases build on that.
 */
#include <gtest/gtest.h>

#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

TEST(Withholding, RatesAndAmountsReadExactly) {
    // 0.00125 is 0.125 percent and must read 0.12, not 0.13. The two readers differ on a bare
    // leading point: .5 is 0 as a rate but 5000 units as an amount.
    const std::pair<const char*, const char*> percents[] = {
        {"0.01", "1"}, {"0.015", "1.5"}, {"0.0125", "1.25"}, {"0.00125", "0.12"}, {"1", "100"},
        {"0.0000001", "0"}, {"abc", "0"}, {" 0.05 ", "5"}, {".5", "0"}, {"1.", "0"}};
    for (const auto& [rate, percent] : percents) {
        EXPECT_EQ(ratePercent(rate), percent) << rate;
    }
    // A fifth decimal is cut off, so 1.23456 gives 12345 and not 12346. A thousands comma makes
    // the whole text unreadable.
    const std::pair<const char*, int> units[] = {{"", 0},       {"-", 0},        {"abc", 0},      {" 7 ", 70000},
                                                 {".5", 5000},  {"1.23456", 12345}, {"-2.5", -25000}, {"1,000", 0}};
    for (const auto& [text, expected] : units) {
        EXPECT_EQ(amountUnits(text), expected) << text;
    }
    // The result is the first figure times the second over the third: 1140000 * 1000000 / 1140000
    // = 1000000. A zero third figure gives 0 instead of a division by zero.
    EXPECT_EQ(shareBeforeVat(1140000, 1000000, 1140000), 1000000);
    EXPECT_EQ(shareBeforeVat(1140000, 1000000, 0), 0);
    EXPECT_EQ(shareBeforeVat(1, 1, 2), 1);  // half a unit rounds up
}

// The readers promise a value for any text: a figure past the digit bound is
// 0 rather than a failure that would reach the screen showing it.
TEST(Withholding, FiguresPastTheDigitBoundReadAsZero) {
    const std::string longest = std::string(996, '9');  // with four places, the bound itself
    EXPECT_EQ(amountUnits(longest), BigInteger(longest + "0000"));
    // One nine more than the longest text: 997 digits and four places make 1001, past the bound of
    // 1000.
    const std::string floor = std::string(997, '9');
    for (const std::string& text : {floor, "-" + floor, floor + ".5"}) {
        EXPECT_EQ(amountUnits(text), 0) << text.size();
    }
    // A rate carries six decimal places, so 995 digits already come to 1001.
    EXPECT_EQ(rateMillionths(std::string(995, '1')), 0);
    EXPECT_EQ(ratePercent(std::string(995, '1')), "0");

    // Rate and floor are both set but read as 0. The base of 1000000 therefore lies above the
    // floor, and the zero rate withholds nothing without being reported as a missing rate.
    const WithholdingRates rates{std::string(995, '1'), std::nullopt, std::nullopt, floor};
    const WithholdingPreview preview({{1000000, std::string("SUPPLIES")}}, rates);
    EXPECT_EQ(preview.reason, "ABOVE_FLOOR");
    EXPECT_EQ(preview.withheld, 0);
}

TEST(WithholdingPreview, ReasonsAndWithheldAmounts) {
    const WithholdingRates suppliesOnly{"0.01", std::nullopt, std::nullopt, std::nullopt};
    // Changes a copy, so suppliesOnly stays without a floor for the cases that use it directly.
    const auto withFloor = [&](const char* floor) {
        WithholdingRates rates = suppliesOnly;
        rates.withholdingFloor = floor;
        return rates;
    };
    // This base is 1234.56. One percent of it is 123456 units, or 12.3456, which is rounded to
    // hundredths and gives the 123500 expected below.
    const std::vector<WithholdingPreviewLine> supplies = {{12345600, "SUPPLIES"}};
    // A credit note changes the reason only when no base is left; with 12345600 remaining it is
    // NO_FLOOR again. A base equal to the floor withholds nothing.
    const struct {
        const char* name;
        std::vector<WithholdingPreviewLine> lines;
        WithholdingRates rates;
        bool coveredByCredit;
        const char* reason;
        int withheld;
    } cases[] = {
        {"no floor", supplies, suppliesOnly, false, "NO_FLOOR", 123500},
        {"at the floor", supplies, withFloor("1234.56"), false, "AT_OR_BELOW_FLOOR", 0},
        {"above the floor", supplies, withFloor("1,000") /* not a number: 0 */, false, "ABOVE_FLOOR", 123500},
        {"above a floor of 1000", supplies, withFloor("1000"), false, "ABOVE_FLOOR", 123500},
        {"mixed", {{100000, "MIXED"}}, suppliesOnly, false, "RATE_NOT_SET", 0},
        {"none", {{100000, "NONE"}}, suppliesOnly, false, "NO_RATE", 0},
        {"no type", {{100000, std::nullopt}}, suppliesOnly, false, "NO_RATE", 0},
        {"services without a rate", {{100000, "SERVICES"}}, suppliesOnly, false, "RATE_NOT_SET", 0},
        {"no lines", {}, suppliesOnly, false, "NO_RATE", 0},
        {"no lines, credit", {}, suppliesOnly, true, "COVERED_BY_CREDIT_NOTES", 0},
        {"zero base, credit", {{0, "SUPPLIES"}}, suppliesOnly, true, "COVERED_BY_CREDIT_NOTES", 0},
        {"credit leaving a base", {{0, "SUPPLIES"}, {12345600, "SUPPLIES"}}, suppliesOnly, true, "NO_FLOOR", 123500},
        {"untyped lines add nothing", {{12345600, "SUPPLIES"}, {99990000, "NONE"}}, suppliesOnly, false,
         "NO_FLOOR", 123500},
    };
    for (const auto& c : cases) {
        const WithholdingPreview preview(c.lines, c.rates, c.coveredByCredit);
        EXPECT_EQ(preview.reason, c.reason) << c.name;
        EXPECT_EQ(preview.withheld, c.withheld) << c.name;
    }
    // The NONE line stays out of the base, which would otherwise be 112335600.
    const WithholdingPreview mixed({{12345600, "SUPPLIES"}, {99990000, "NONE"}}, suppliesOnly);
    EXPECT_EQ(mixed.base, 12345600);
    EXPECT_EQ(mixed.typesWithRate, (std::set<std::string>{"SUPPLIES"}));
}

TEST(WithholdingRates, ReadFromTheSettings) {
    // Rates are taken from text alone: the number 0.05 leaves commissions empty, just as null does
    // for services.
    const Json settings = parseJsonText(R"({"withholdingSupplies": "0.01", "withholdingServices": null,
        "withholdingCommissions": 0.05, "withholdingFloor": "500.0000"})");
    const WithholdingRates rates = WithholdingRates::of(&settings);
    EXPECT_EQ(rates.withholdingSupplies, "0.01");
    EXPECT_FALSE(rates.withholdingServices);
    EXPECT_FALSE(rates.withholdingCommissions);
    EXPECT_EQ(rates.withholdingFloor, "500.0000");
    EXPECT_EQ(rates.rateOf(std::string("SUPPLIES")), "0.01");
    EXPECT_FALSE(rates.rateOf(std::string("MIXED")));
    // A null settings pointer is allowed and leaves the rates unset.
    const WithholdingRates none = WithholdingRates::of(nullptr);
    EXPECT_FALSE(none.withholdingSupplies || none.withholdingFloor);
}

}  // namespace
}  // namespace tovera
