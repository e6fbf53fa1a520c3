/*
 * Checks the arithmetic that divides a sold line's total and tax over its returns.
 * ReturnMath::portion works from running totals, so each call needs what was refunded and returned
 * before it. Amounts go in and come out as decimal text, and bad input is refused with an
 * exception.
 */
#include "main_runtime/returns/return_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

std::string portionText(const ReturnPortion& portion) { return portion.gross + " " + portion.tax + " " + portion.net; }

TEST(ReturnMath, ThreeSingleReturnsOfAThirdRefundTheLineAndItsTaxExactly) {
    // Each return gets the rounded running total less what was refunded before. Two thirds of
    // 10.0000 is 6.6667, so the second return gets 6.6667 - 3.3333 = 3.3334, and the third gets
    // the remaining 3.3333. Rounding each third by itself would lose 0.0001.
    const std::vector<std::string> expected{"3.3333 0.4667 2.8666", "3.3334 0.4666 2.8668", "3.3333 0.4667 2.8666"};
    std::string refunded = "0.0000";
    std::string returned = "0";
    BigInteger gross = 0;
    BigInteger tax = 0;
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const ReturnPortion portion = ReturnMath::portion("10.0000", "3", "1.4000", "1", refunded, returned);
        EXPECT_EQ(portionText(portion), expected[n]) << "return " << n + 1;
        gross += Money(portion.gross).units();
        tax += Money(portion.tax).units();
        // Fed into the next call; without these two updates each return would be reckoned as the
        // first.
        refunded = moneyText(gross);
        returned = std::to_string(n + 1);
    }
    EXPECT_EQ(moneyText(gross), "10.0000");
    EXPECT_EQ(moneyText(tax), "1.4000");
}

TEST(ReturnMath, PortionsAtTheEdges) {
    struct Case {
        const char* fault;
        const char* lineTotal;
        const char* sold;
        const char* tax;
        const char* quantity;
        const char* refundedBefore;
        const char* returnedBefore;
        const char* expected;
    };
    // Where 6.6668 was refunded before, the target for two of three is only 6.6667, so the portion
    // is zero and not negative. Where two of three are back, two more would make four, so the call
    // is refused.
    const std::vector<Case> cases{
        {"the whole quantity at once is the line total", "10.0001", "3", "1.0000", "3", "0", "0",
         "10.0001 1.0000 9.0001"},
        {"earlier returns refunded beyond the new target", "10.0000", "3", "1.4000", "1", "6.6668", "1",
         "0.0000 0.0000 0.0000"},
        {"a line without tax", "10.0000", "4", "0", "1", "0", "0", "2.5000 0.0000 2.5000"},
        {"a line of total zero", "0", "4", "0", "1", "0", "0", "0.0000 0.0000 0.0000"},
        {"the rest of a partly returned line", "9.0000", "3", "0.9000", "2", "3.0000", "1", "6.0000 0.6000 5.4000"},
        {"beyond the sold quantity", "10.0000", "3", "1.4000", "2", "3.3333", "2",
         "Return quantity/tax/cumulative cap invalid"},
        {"nothing returned", "10.0000", "3", "1.4000", "0", "0", "0", "Return quantity/tax/cumulative cap invalid"},
        {"tax above the line total", "1.0000", "3", "1.0001", "1", "0", "0",
         "Return quantity/tax/cumulative cap invalid"},
        {"refunded above the line total", "1.0000", "3", "0", "1", "1.0001", "0",
         "Return quantity/tax/cumulative cap invalid"},
        {"a negative earlier return", "1.0000", "3", "0", "1", "0", "-1", "Return quantity/tax/cumulative cap invalid"},
        {"too many decimals", "1.00001", "3", "0", "1", "0", "0", "Excess decimal scale"},
    };
    for (const Case& c : cases) {
        std::string got;
        // A refusal's message takes the place of the amounts, so one expected column serves both
        // outcomes.
        try {
            got = portionText(
                ReturnMath::portion(c.lineTotal, c.sold, c.tax, c.quantity, c.refundedBefore, c.returnedBefore));
        } catch (const ToveraFailure& failure) {
            got = failure.message();
        }
        EXPECT_EQ(got, c.expected) << c.fault;
    }
}

TEST(ReturnMath, RatiosRoundHalfUpAndRefundsAreCappedByWhatWasCaptured) {
    EXPECT_EQ(ReturnMath::roundRatio(1, 2), 1);
    EXPECT_EQ(ReturnMath::roundRatio(5, 10), 1);
    EXPECT_EQ(ReturnMath::roundRatio(4, 10), 0);
    EXPECT_EQ(test::refusalOf<StateError>([] { ReturnMath::roundRatio(-1, 2); }), "Nonnegative exact refund ratio required");
    EXPECT_EQ(test::refusalOf<StateError>([] { ReturnMath::roundRatio(1, 0); }), "Nonnegative exact refund ratio required");

    // The result is the smaller of the first two amounts less the third, but not below zero:
    // 90.0000 - 95.0000 gives 0.0000, and 80.0000 - 30.0000 gives 50.0000.
    EXPECT_EQ(ReturnMath::remainingRefund("90.0000", "100.0000", "95.0000"), "0.0000");
    EXPECT_EQ(ReturnMath::remainingRefund("100.0000", "80.0000", "30.0000"), "50.0000");
    EXPECT_EQ(test::refusalOf<StateError>([] { ReturnMath::remainingRefund("100.0000", "-1", "0"); }),
              "Nonnegative recorded refund evidence required");
}

}  // namespace
}  // namespace tovera
