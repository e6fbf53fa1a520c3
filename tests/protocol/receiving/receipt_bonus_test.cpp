/*
 * Pins down the decimal arithmetic for receipts where free bonus packs arrive beside paid ones.
 * Inputs and results are decimal strings, so the tests compare exact text, including trailing
 * zeros. Quantities come back with six decimals, amounts and unit costs with four. The last test
 * runs malformed or zero inputs through the same functions and compares the refusal text.
 */
#include "protocol/receiving/receipt_bonus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(ReceiptBonus, ReceivedQuantityAddsBonusToPaid) {
    EXPECT_EQ(receiptReceivedQuantity("2", "10"), "12.000000");
    EXPECT_EQ(receiptReceivedQuantity("0", "0.5"), "0.500000");
    // Surrounding spaces are tolerated, and one millionth is the smallest step a quantity can
    // carry.
    EXPECT_EQ(receiptReceivedQuantity(" 0.000001 ", "0"), "0.000001");
    // No upper limit: the sum of two huge quantities stays exact.
    EXPECT_EQ(receiptReceivedQuantity("99999999999999999999", "1"), "100000000000000000000.000000");
}

TEST(ReceiptBonus, PaidAmountRoundsHalfUpToFourDecimals) {
    EXPECT_EQ(receiptPaidAmount("3", "1.3333"), "3.9999");
    EXPECT_EQ(receiptPaidAmount("0.333333", "0.0015"), "0.0005");  // 0.0004999995
    EXPECT_EQ(receiptPaidAmount("0.333333", "0.0001"), "0.0000");  // 0.0000333333
    // 0.00005 lies midway between 0.0000 and 0.0001, so this case separates half-up from rounding
    // half to even, which would give 0.0000.
    EXPECT_EQ(receiptPaidAmount("0.00005", "1"), "0.0001");        // exactly half
    EXPECT_EQ(receiptPaidAmount("0", "12.5"), "0.0000");
}

TEST(ReceiptBonus, UnitCostSpreadsThePaidPacksOverEveryUnit) {
    // The arguments are bonus, unit size, paid quantity and paid cost. Paid 10 at 12.5 makes 125,
    // and (10 + 2) packs of 10 units make 120, so 1.041666... becomes 1.0417.
    EXPECT_EQ(receiptUnitCost("2", "10", "10", "12.5000"), "1.0417");  // 125 / 120
    EXPECT_EQ(receiptUnitCost("0", "1", "4", "2.5"), "2.5000");
    EXPECT_EQ(receiptUnitCost("1", "1", "1", "0.0001"), "0.0001");  // 0.00005 rounds up
    EXPECT_EQ(receiptUnitCost("2", "1", "1", "0.0001"), "0.0000");  // 0.0000333...
}

TEST(ReceiptBonus, RefusesWhatIsNotAPlainDecimalOfItsScale) {
    const struct {
        std::function<void()> step;
        const char* message;
    } cases[] = {
        {[] { receiptReceivedQuantity("0", "1.1234567"); }, "The paid quantity needs a number with at most 6 decimals"},
        {[] { receiptReceivedQuantity("", "1"); }, "The bonus quantity needs a number with at most 6 decimals"},
        {[] { receiptPaidAmount("1", "-1"); }, "The paid cost needs a number with at most 4 decimals"},
        {[] { receiptPaidAmount("1", "1.00001"); }, "The paid cost needs a number with at most 4 decimals"},
        {[] { receiptPaidAmount("+1", "1"); }, "The paid quantity needs a number with at most 6 decimals"},
        {[] { receiptPaidAmount(".5", "1"); }, "The paid quantity needs a number with at most 6 decimals"},
        {[] { receiptPaidAmount("1.", "1"); }, "The paid quantity needs a number with at most 6 decimals"},
        {[] { receiptPaidAmount("1e3", "1"); }, "The paid quantity needs a number with at most 6 decimals"},
        {[] { receiptUnitCost("0", "1,5", "1", "1"); }, "The unit size needs a number with at most 6 decimals"},
        {[] { receiptUnitCost("0", "1", "0", "1"); }, "The paid quantity must be above zero"},
        {[] { receiptUnitCost("0", "0.000", "1", "1"); }, "The unit size must be above zero"},
        // Every input is read before the zero checks, in the order paid, bonus, cost, unit size.
        {[] { receiptUnitCost("x", "x", "0", "x"); }, "The bonus quantity needs a number with at most 6 decimals"},
        {[] { receiptUnitCost("0", "x", "0", "x"); }, "The paid cost needs a number with at most 4 decimals"},
        {[] { receiptUnitCost("0", "x", "0", "0"); }, "The unit size needs a number with at most 6 decimals"},
        {[] { receiptUnitCost("x", "x", "x", "x"); }, "The paid quantity needs a number with at most 6 decimals"},
    };
    // The steps discard their results because only the refusal counts. A case that stops refusing
    // fails here, since its text no longer equals the expected message.
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal(c.step), c.message);
    }
}

}  // namespace
}  // namespace tovera
