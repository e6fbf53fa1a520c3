// The typed values of a warehouse line: the expiry as the service takes it and
// the exact amounts derived from a line.

#include <gtest/gtest.h>

#include "features/warehouse/warehouse_lines.h"
#include "features/warehouse/warehouse_samples.h"

namespace tovera::test {
namespace {

// One typed text and the three values read from it. A null date marks a text that must be refused,
// and the other two expectations are then not read.
struct ExpiryCase {
    const char* typed;
    const char* date;  // none when the text is no expiry
    const char* precision;
    const char* original;
};

// A month alone stands for its last day, so "2/2028" gives 2028-02-29 and "2/2027" gives
// 2027-02-28, while the original value keeps only the year and month. A day that does not exist,
// such as 31/11/2027, is refused and not moved into the next month. A year of two digits and a
// year written first are refused as well.
TEST(WarehouseExpiry, ReadsMonthsAndDaysDayFirstInEitherDigitsAndRefusesWhatIsNoDate) {
    const ExpiryCase cases[] = {
        {"11/2027", "2027-11-30", "MONTH", "2027-11"},
        {"2/2028", "2028-02-29", "MONTH", "2028-02"},
        {"2/2027", "2027-02-28", "MONTH", "2027-02"},
        {" 12-2030 ", "2030-12-31", "MONTH", "2030-12"},
        {"15-11-2027", "2027-11-15", "DAY", "2027-11-15"},
        {"15/11/2027", "2027-11-15", "DAY", "2027-11-15"},
        {"1/2/2027", "2027-02-01", "DAY", "2027-02-01"},
        {"29/2/2028", "2028-02-29", "DAY", "2028-02-29"},
        {"\u0663\u0661/\u0661\u0662/\u0662\u0660\u0662\u0667", "2027-12-31", "DAY", "2027-12-31"},
        {"\u06f1\u06f1/\u06f2\u06f0\u06f2\u06f7", "2027-11-30", "MONTH", "2027-11"},
        {"31/11/2027", nullptr, nullptr, nullptr},
        {"29/02/2027", nullptr, nullptr, nullptr},
        {"0/5/2027", nullptr, nullptr, nullptr},
        {"13/2027", nullptr, nullptr, nullptr},
        {"0/2027", nullptr, nullptr, nullptr},
        {"11/27", nullptr, nullptr, nullptr},
        {"2027-11", nullptr, nullptr, nullptr},
        {"15/13/2027", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const ExpiryCase& row : cases) {
        SCOPED_TRACE(row.typed);
        const std::optional<WarehouseExpiry> expiry = WarehouseExpiry::parse(row.typed);
        if (row.date == nullptr) {
            EXPECT_FALSE(expiry.has_value());
            continue;
        }
        ASSERT_TRUE(expiry.has_value());
        EXPECT_EQ(expiry->effectiveExpiryDate(), row.date);
        EXPECT_EQ(expiry->expiryPrecision(), row.precision);
        EXPECT_EQ(expiry->originalExpiryValue(), row.original);
    }
}

// The first four values are typed, the other five derived from them. Amounts of money carry four
// decimals and quantities six.
struct AmountCase {
    const char* quantity;
    const char* bonus;
    const char* cost;
    const char* factor;
    const char* paid;
    const char* received;
    const char* receiptCost;
    const char* openingBase;
    const char* baseCost;
};

// With 10 + 2 bonus at 12 and a factor of 10, 120.0000 is paid for 12 units, or 120 base units:
// the receipt cost is 120 / 120 = 1.0000, while the base unit cost leaves the bonus out, 12 / 10 =
// 1.2000. Money is rounded, so 0.5 × 0.0001 = 0.00005 becomes 0.0001, and the base quantity is
// cut, so 0.333333 × 0.5 = 0.1666665 becomes 0.166666. The receipt cost comes from the unrounded
// product: 0.00005 / 0.5 is 0.0001, where the rounded 0.0001 would give 0.0002.
TEST(WarehouseLineAmounts, AreExactAndRoundOrCutAsEachAmountSays) {
    const AmountCase cases[] = {
        {"3", "0", "1.3333", "1", "3.9999", "3.000000", "1.3333", "3.000000", "1.3333"},
        {"0.5", "0", "0.0001", "1", "0.0001", "0.500000", "0.0001", "0.500000", "0.0001"},
        {"10", "2", "12", "10", "120.0000", "12.000000", "1.0000", "120.000000", "1.2000"},
        {"3", "0", "10", "3", "30.0000", "3.000000", "3.3333", "9.000000", "3.3333"},
        {"2.5", "0", "12.5", "3", "31.2500", "2.500000", "4.1667", "7.500000", "4.1667"},
        {"0.333333", "0", "1", "0.5", "0.3333", "0.333333", "2.0000", "0.166666", "2.0000"},
    };
    for (const AmountCase& row : cases) {
        SCOPED_TRACE(std::string(row.quantity) + " + " + row.bonus + " at " + row.cost + " of " + row.factor);
        // sampleLine takes the cost and the factor before the bonus, unlike the order of the
        // fields in AmountCase. All are strings, so a swap would compile.
        const WarehouseLine line = sampleLine(row.quantity, row.cost, row.factor, row.bonus);
        EXPECT_EQ(line.paidAmount(), row.paid);
        EXPECT_EQ(line.receivedQuantity(), row.received);
        EXPECT_EQ(line.receiptCost(), row.receiptCost);
        EXPECT_EQ(line.openingBaseQuantity(), row.openingBase);
        EXPECT_EQ(line.baseUnitCost(), row.baseCost);
    }
}

}  // namespace
}  // namespace tovera::test
