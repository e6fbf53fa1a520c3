/*
 * Checks the credit arithmetic on exact decimal amounts: reading percents, rounding, splitting an
 * insured total, sharing an amount by weight, and choosing the price of an insurance line. Texts
 * become BigInteger units through money, go through one calculation, and come back through
 * moneyText with four decimals, so a result finer than a piastre stays visible. No state is shared
 * between the tests. The expected strings include the refusal messages and the worked basis lines,
 * so a change of wording fails here just as a change of arithmetic does.
 */
#include "main_runtime/credit/credit_math.h"

#include <gtest/gtest.h>

#include "protocol/sales/credit_account.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

BigInteger money(const char* text) { return Money(text).units(); }

std::vector<std::string> texts(const std::vector<BigInteger>& amounts) {
    std::vector<std::string> out;
    for (const BigInteger& amount : amounts) out.push_back(moneyText(amount));
    return out;
}

// Outer spaces and leading zeros are accepted, but digits must stand on both sides of a decimal
// point. The refusal quotes the text as typed, which is why the space in " 100.01" is still there.
TEST(CreditMath, ReadsAndLabelsPercentTexts) {
    for (const char* valid : {" 7 ", "0", "0.00", "100", "100.0", "100.000", "007", "12.5"}) {
        EXPECT_TRUE(validPercent(valid)) << valid;
    }
    for (const char* refused : {"7%", "-5", ".5", "5.", "1e2", "12,5"}) {
        EXPECT_EQ(formatRefusal([&] { parsePercent(refused); }),
                  std::string("percent must be a plain non-negative number: \"") + refused + "\"");
    }
    EXPECT_EQ(formatRefusal([] { parsePercent(" 100.01"); }), "percent must not be above 100: \" 100.01\"");
    // The percent is held as a fraction without floating point: 12.5% is 125 / 1000.
    EXPECT_EQ(parsePercent("12.5").digits, 125);
    EXPECT_EQ(parsePercent("12.5").scale, 1000);
    EXPECT_TRUE(zeroPercent(" 0.00 "));
    EXPECT_FALSE(zeroPercent("0.01"));
    for (const auto& [text, label] : {std::pair{"12.50", "12.5"}, {"10.0", "10"}, {"0.0", "0"}, {"100", "100"},
                                      {"10.05", "10.05"}, {" 7 ", "7"}, {"100.000", "100"}}) {
        EXPECT_EQ(percentLabel(text), label) << text;
    }
}

// Halves round away from zero on both sides: 0.005 gives 0.01 and -0.005 gives -0.01. An amount
// that rounds to nothing loses its minus sign, so -0.004 shows as 0.00.
TEST(CreditMath, RoundsAndShowsToThePiastre) {
    EXPECT_EQ(moneyText(round2(money("-0.005"))), "-0.0100");
    EXPECT_EQ(moneyText(round2(money("0.0049"))), "0.0000");
    EXPECT_EQ(moneyText(round2(money("0.005"))), "0.0100");
    EXPECT_EQ(show(money("-0.004")), "0.00");
    EXPECT_EQ(show(money("-0.005")), "-0.01");
    EXPECT_EQ(show(money("999.995")), "1,000.00");
    EXPECT_EQ(show(money("-1234.5")), "-1,234.50");
    EXPECT_EQ(show(money("1234567.891")), "1,234,567.89");
    EXPECT_EQ(moneyText(ratio2(money("0.05"), 1, 2)), "0.0300");
    EXPECT_EQ(moneyText(ratio2(money("-0.05"), 1, 2)), "-0.0300");
    // 10.05 × 125 / 1000 is 1.25625, which rounds to 1.26.
    EXPECT_EQ(moneyText(percentOf(money("10.05"), "12.5")), "1.2600");
}

TEST(CreditMath, SplitsAnInsuredTotal) {
    // The discount is taken from the insurer's share and not from the total: 10% of 800 is 80,
    // leaving 720 to claim.
    const InsuranceAmounts split = insuranceAmounts(money("1000"), "20", "10");
    EXPECT_EQ(texts({split.copay, split.share, split.discount, split.claimed}),
              (std::vector<std::string>{"200.0000", "800.0000", "80.0000", "720.0000"}));
    EXPECT_EQ(split.basis.copay, "1,000.00 \u00D7 20% = 200.00");
    EXPECT_EQ(split.basis.share, "1,000.00 \u2212 200.00 = 800.00");
    EXPECT_EQ(split.basis.discount, "800.00 \u00D7 10% = 80.00");
    EXPECT_EQ(split.basis.claimed, "800.00 \u2212 80.00 = 720.00");

    const InsuranceAmounts all = insuranceAmounts(money("99.99"), "100", "15");
    EXPECT_EQ(texts({all.copay, all.share, all.discount, all.claimed}),
              (std::vector<std::string>{"99.9900", "0.0000", "0.0000", "0.0000"}));
    const InsuranceAmounts none = insuranceAmounts(money("99.99"), "0", "0.0");
    EXPECT_EQ(texts({none.copay, none.share, none.discount, none.claimed}),
              (std::vector<std::string>{"0.0000", "99.9900", "0.0000", "99.9900"}));
    // Only the copay and the discount are rounded: the parts always add up.
    const InsuranceAmounts odd = insuranceAmounts(money("33.3333"), "12.5", "7");
    EXPECT_EQ(odd.copay + odd.share, money("33.3333"));
    EXPECT_EQ(odd.discount + odd.claimed, odd.share);
}

// Each part is first rounded down and the leftover goes to the largest remainder, the earlier part
// winning a tie. Three equal parts of 10 take 3.33 each, and the spare 0.01 goes to the first.
TEST(CreditMath, SplitsByWeightWithTheLargestRemainder) {
    EXPECT_EQ(texts(splitByWeight(money("10"), {money("1"), money("1"), money("1")})),
              (std::vector<std::string>{"3.3400", "3.3300", "3.3300"}));
    EXPECT_EQ(texts(splitByWeight(money("10"), {money("1"), money("2"), money("2")})),
              (std::vector<std::string>{"2.0000", "4.0000", "4.0000"}));
    EXPECT_EQ(texts(splitByWeight(money("0.0001"), {money("1"), money("1")})), (std::vector<std::string>{"0.0001", "0.0000"}));
    // The parts here are finer than a piastre: 0.3333 and 0.6666 leave 0.0001, and the second has
    // the larger remainder.
    EXPECT_EQ(texts(splitByWeight(money("1"), {money("0.0001"), money("0.0002")})),
              (std::vector<std::string>{"0.3333", "0.6667"}));
    // Zero weights are refused only when there is something to split; a zero amount gives a zero
    // for each weight.
    EXPECT_EQ(texts(splitByWeight(0, {0, 0})), (std::vector<std::string>{"0.0000", "0.0000"}));
    EXPECT_TRUE(splitByWeight(0, {}).empty());
    EXPECT_EQ(formatRefusal([] { splitByWeight(money("5"), {0, 0}); }), "Cannot split an amount over nothing");
    EXPECT_EQ(formatRefusal([] { splitByWeight(money("5"), {}); }), "Cannot split an amount over nothing");
}

TEST(CreditMath, CreditAvailableAndInsuranceLinePrices) {
    // 1000 - 900 - 150 + 20 is -30: the result may fall below zero and is not cut off there.
    EXPECT_EQ(moneyText(available(money("1000"), money("900"), money("150"), money("20"))), "-30.0000");
    struct Case {
        const char* lastBatch;
        const char* market;
        const char* price;
        const char* rule;
    };
    // The higher of the two prices wins. At a tie the last batch names the rule, and a null market
    // stands for no market price at all.
    for (const Case& c : {Case{"50", "50", "50.0000", "LAST_BATCH_MARKET_LOWER"}, Case{"50", "50.01", "50.0100", "MARKET"},
                          Case{"50", nullptr, "50.0000", "LAST_BATCH_NO_MARKET"},
                          Case{"50", "49", "50.0000", "LAST_BATCH_MARKET_LOWER"}}) {
        const auto market = c.market ? std::optional(money(c.market)) : std::nullopt;
        const InsuranceLinePrice price = insuranceLinePrice(money(c.lastBatch), market);
        EXPECT_EQ(moneyText(price.price), c.price);
        EXPECT_EQ(wireText(price.rule), c.rule);
    }
    EXPECT_EQ(wireText(InsuranceLineRule::normal), "NORMAL");
}

}  // namespace
}  // namespace tovera
