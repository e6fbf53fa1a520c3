/*
 * These tests check the arithmetic that compares a card payment with the sales it settles, and the
 * ticking of sales days that feeds it. Amounts are big integers counted in ten-thousandths, so
 * rounding is exact and happens at known places. The state starts from the service's suggestions,
 * sums the ticked days and hands that sum to the fee check together with the amount of the bank
 * line. No window or service is involved; the data is built from JSON by hand.
 */
#include "features/accounting/banks/card_fee_check.h"

#include <gtest/gtest.h>

#include "features/accounting/banks/card_sales_state.h"
#include "protocol/accounting/withholding.h"

namespace tovera::test {
namespace {

using banks::applyPercent;
using banks::CardSalesData;
using banks::CardSalesState;
using banks::FeeCheck;
using banks::percentOf;
using banks::trimPercent;

BigInteger u(const char* amount) { return amountUnits(amount); }

TEST(CardFeeCheckTest, PercentagesRoundHalvesAwayFromZero) {
    struct Case {
        const char* part;
        const char* whole;
        const char* percent;
    };
    // Results have two decimals. 0.0001 of 2 is 0.005 percent, a half that goes to 0.01, and its
    // negative goes to -0.01. A whole of zero gives 0.00 instead of a division by zero.
    const Case cases[] = {
        {"2.50", "100.00", "2.50"}, {"1", "3", "33.33"},      {"2", "3", "66.67"},     {"-1.00", "100.00", "-1.00"},
        {"5", "0", "0.00"},         {"1", "-3", "-33.33"},    {"0.0001", "2", "0.01"}, {"-0.0001", "2", "-0.01"},
        {"1000", "1", "100000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " of " + c.whole);
        EXPECT_EQ(percentOf(u(c.part), u(c.whole)).toStdString(), c.percent);
    }
}

TEST(CardFeeCheckTest, APercentOfAnAmountRoundsInItsOwnUnitsAndRefusesAnythingButAPlainDecimal) {
    struct Case {
        const char* amount;
        const char* percent;
        const char* result;
    };
    // 50 percent of 0.0001 is half of the smallest unit and rounds away from zero to 0.0001.
    // Surrounding spaces are ignored, while letters, a minus sign or no text at all make the
    // result zero.
    const Case cases[] = {
        {"0.0001", "50", "0.0001"}, {"-0.0001", "50", "-0.0001"}, {"100.00", "abc", "0.0000"}, {"100.00", "-2", "0.0000"},
        {"100.00", " 2.5 ", "2.5000"}, {"200.00", "1.75", "3.5000"}, {"1000.00", "0.5", "5.0000"}, {"100.00", "", "0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " at " + c.percent);
        EXPECT_EQ(moneyText(applyPercent(u(c.amount), QString::fromLatin1(c.percent))), c.result);
    }
    // The service's percent past the digit bound is no percent.
    EXPECT_EQ(applyPercent(u("100.00"), QString(1001, u'1')), 0);
    // Digits after the point count towards the bound as well: 1,001 digits in all give zero. The
    // next line has 999 digits and is still read, so 1 percent of 100.00 is 1.0000.
    EXPECT_EQ(applyPercent(u("100.00"), QStringLiteral("0.") + QString(1000, u'1')), 0);
    EXPECT_EQ(moneyText(applyPercent(u("100.00"), QStringLiteral("1.") + QString(998, u'0'))), "1.0000");
    // Trailing zeros go only after a decimal point, together with a point left bare: 3.00 becomes
    // 3, but 10 stays 10. A missing percent reads as 0.
    EXPECT_EQ(trimPercent(QStringLiteral("2.50")), QStringLiteral("2.5"));
    EXPECT_EQ(trimPercent(QStringLiteral("3.00")), QStringLiteral("3"));
    EXPECT_EQ(trimPercent(QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(trimPercent(std::nullopt), QStringLiteral("0"));
    EXPECT_EQ(trimPercent(QString()), QStringLiteral("0"));
}

TEST(CardFeeCheckTest, TheFeeIsWithinHalfAPercentOfTheSalesFromTheSettingOrNot) {
    struct Case {
        const char* name;
        const char* received;
        std::optional<QString> fixed;
        std::optional<QString> percent;
        const char* sales;
        const char* fee;
        const char* expected;
        const char* allowed;
        bool within;
        const char* actual;
    };
    // The fee is sales less received, the expected fee is the fixed part plus the percent of
    // sales, and the allowed distance is 0.5 percent of sales. For 970.00 received on 1000.00 the
    // fee is 30, which is 5 from the expected 25 and just within the allowed 5; 960.00 is 15 away
    // and is not. With a fixed part: 0.50 + 1.75 percent of 200.00 = 4.00.
    const Case cases[] = {
        {"the usual fee", "975.00", std::nullopt, QStringLiteral("2.50"), "1000.00", "25.0000", "25.0000", "5.0000", true, "2.50"},
        {"fifteen off", "960.00", std::nullopt, QStringLiteral("2.50"), "1000.00", "40.0000", "25.0000", "5.0000", false, "4.00"},
        {"exactly at the edge", "970.00", std::nullopt, QStringLiteral("2.5"), "1000.00", "30.0000", "25.0000", "5.0000", true, "3.00"},
        {"a fixed part", "196.00", QStringLiteral("0.50"), QStringLiteral("1.75"), "200.00", "4.0000", "4.0000", "1.0000", true, "2.00"},
        {"the bank paid more", "1010.00", std::nullopt, std::nullopt, "1000.00", "-10.0000", "0.0000", "5.0000", false, "-1.00"},
        {"nothing ticked", "975.00", std::nullopt, QStringLiteral("2.5"), "0", "-975.0000", "0.0000", "0.0000", false, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The received amount comes first and the sales last; swapping them would turn the sign of
        // the fee.
        const FeeCheck check(u(c.received), c.fixed, c.percent, u(c.sales));
        EXPECT_EQ(moneyText(check.fee()), c.fee);
        EXPECT_EQ(moneyText(check.expected()), c.expected);
        EXPECT_EQ(moneyText(check.allowed()), c.allowed);
        EXPECT_EQ(check.within(), c.within);
        EXPECT_EQ(check.actualPercent().toStdString(), c.actual);
    }
}

Json day(const char* id, const char* date, const char* branch, const char* amount) {
    return {{"id", id}, {"businessDate", date}, {"branch", {{"name", branch}}}, {"amount", amount}};
}

// The Visa days are deliberately out of date order, and two branches share 3 March. The suggestion
// names only one of those two, d2, which makes a partly ticked date. Meeza has no fee percent.
CardSalesData cardData() {
    CardSalesData data;
    data.line = StatementLine::fromJson({{"id", "l1"}, {"amount", "975.00"}});
    data.methods = {TransitMethod::fromJson({{"paymentMethod", {{"id", "visa"}, {"name", "Visa"}, {"feePercent", "2.5"}}},
                                             {"days", {day("d3", "2025-03-03", "Maadi", "300.00"), day("d1", "2025-03-01", "Zamalek", "500.00"),
                                                       day("d2", "2025-03-03", "Zamalek", "200.00")}}}),
                    TransitMethod::fromJson({{"paymentMethod", {{"id", "meeza"}, {"name", "Meeza"}}},
                                             {"days", {day("m1", "2025-03-02", "Maadi", "90.00")}}})};
    data.suggestions = {CardSuggestion::fromJson({{"paymentMethod", {{"id", "visa"}}}, {"days", {{{"id", "d1"}}, {{"id", "d2"}}}}}),
                        CardSuggestion::fromJson({{"paymentMethod", {{"id", "meeza"}}}, {"days", {{{"id", "m1"}}}}})};
    return data;
}

TEST(CardSalesStateTest, DatesGroupTheirBranchesAndTickTogether) {
    const CardSalesData data = cardData();
    CardSalesState state(data);
    ASSERT_NE(state.method(), nullptr);
    // No method was chosen yet; Visa stands first both among the methods and among the
    // suggestions.
    EXPECT_EQ(state.method()->id, "visa");
    // Three days become two dates in calendar order, and 3 March sums its branches: 300.00 +
    // 200.00 = 500.00.
    const std::vector<banks::CardDate> dates = state.dates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].date, "2025-03-01");
    EXPECT_EQ(dates[1].date, "2025-03-03");
    EXPECT_EQ(moneyText(dates[1].total), "500.0000");
    // The suggestion ticked one of the two days of 3 March: the date shows unticked, its day still counts.
    EXPECT_TRUE(dates[0].ticked);
    EXPECT_FALSE(dates[1].ticked);
    EXPECT_EQ(state.tickedDates(), 1);
    // The sum goes by day, not by date: d1 with 500.00 and d2 with 200.00, without the unticked
    // d3.
    EXPECT_EQ(moneyText(state.tickedSales()), "700.0000");
    // Ticking a date ticks every branch under it, so d3 joins and the sales reach 1000.00.
    state.tick("2025-03-03", true);
    EXPECT_EQ(state.tickedDates(), 2);
    EXPECT_EQ(moneyText(state.tickedSales()), "1000.0000");
    // Ids follow the dates, and within a date the order in which the service listed the days,
    // hence d3 before d2.
    EXPECT_EQ(state.tickedIds(), (std::vector<std::string>{"d1", "d3", "d2"}));
    // 1000.00 less the 975.00 received is a fee of 25.00, exactly 2.5 percent.
    EXPECT_TRUE(state.feeCheck().within());
    state.tick("2025-03-03", false);
    EXPECT_EQ(state.tickedIds(), (std::vector<std::string>{"d1"}));
}

TEST(CardSalesStateTest, AnotherMethodTicksWhatItsSuggestionsProposeAndNoMethodCannotMatch) {
    const CardSalesData data = cardData();
    CardSalesState state(data);
    // Choosing a method replaces the ticks: the Visa days drop out and the days suggested for the
    // new method come in.
    state.choose("meeza");
    EXPECT_EQ(state.tickedIds(), (std::vector<std::string>{"m1"}));
    state.tick("2025-03-02", false);
    EXPECT_FALSE(state.matchable());
    // With nothing ticked the sales are zero, so the fee is 0 - 975.00.
    EXPECT_EQ(moneyText(state.feeCheck().fee()), "-975.0000");

    CardSalesData none = data;
    none.methods.clear();
    none.suggestions.clear();
    // Without methods the state must still be usable: no method, no dates and nothing to match,
    // rather than a null access.
    const CardSalesState empty(none);
    EXPECT_EQ(empty.method(), nullptr);
    EXPECT_TRUE(empty.dates().empty());
    EXPECT_FALSE(empty.matchable());
}

}  // namespace
}  // namespace tovera::test
