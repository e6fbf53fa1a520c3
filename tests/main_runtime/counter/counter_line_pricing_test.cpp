/*
 * Runs customerLineDiscounts over a table of orders and compares each line's total discount with
 * the expected money text. Amounts are written as decimals, turned into units of 0.0001 for the
 * call and written back afterwards, so a rounding error of one unit shows in the text.
 */
#include <gtest/gtest.h>

#include "main_runtime/counter/counter_line_pricing.h"

namespace tovera::test {
namespace {

// Parses decimals into units: "0.0005" becomes 5.
std::vector<BigInteger> money(const std::vector<std::string>& texts) {
    std::vector<BigInteger> units;
    for (const std::string& text : texts) units.push_back(Money(text).units());
    return units;
}

std::vector<std::string> texts(const std::vector<BigInteger>& units) {
    std::vector<std::string> written;
    for (const BigInteger& unit : units) written.push_back(moneyText(unit));
    return written;
}

// An active discount; the inactive case writes its own object instead.
Json customer(const std::string& kind, const std::string& value) {
    return Json{{"discount_active", true}, {"discount_kind", kind}, {"discount_value", value}};
}

TEST(CustomerLineDiscountsTest, SpreadsTheCustomersDiscountOverTheRoomLinesHaveLeft) {
    struct Case {
        const char* name;
        std::optional<Json> customer;
        // One flag per line, in the order of subtotals and bases; a false line gets no customer
        // discount but keeps its base.
        std::vector<bool> eligible;
        std::vector<std::string> subtotals;
        std::vector<std::string> bases;
        // The base discount plus the customer's share, so a line without a share shows its base.
        std::vector<std::string> totals;
    };
    // A line's room is its subtotal less its base. A fixed 1.00 over rooms 1 and 2 gives 10,000 *
    // 1 / 3 = 3,333 units, and the last eligible line takes the remaining 6,667. Ten percent of 5
    // units is 0.5, rounded up to 1. With base 4 on 10, half of the room of 6 adds 3, which makes
    // 7.
    const std::vector<Case> cases{
        {"fixed over two lines, truncated", customer("FIXED", "1.00"), {true, true}, {"1", "2"}, {"0", "0"},
         {"0.3333", "0.6667"}},
        {"fixed cut to the whole room", customer("FIXED", "10.00"), {true, true}, {"1", "2"}, {"0", "0"},
         {"1.0000", "2.0000"}},
        {"percent rounded half up", customer("PERCENT", "10"), {true}, {"0.0005"}, {"0"}, {"0.0001"}},
        {"the remainder dropped on a last line without room", customer("FIXED", "0.0001"), {true, true, true},
         {"0.0001", "0.0001", "0"}, {"0", "0", "0"}, {"0.0000", "0.0000", "0.0000"}},
        {"room after the base discount", customer("PERCENT", "50"), {true}, {"10"}, {"4"}, {"7.0000"}},
        {"fixed only over eligible lines, the last eligible taking the rest", customer("FIXED", "1"),
         {true, true, false}, {"1", "2", "3"}, {"0", "0", "0"}, {"0.3333", "0.6667", "0.0000"}},
        {"fixed wholly on the non-medicine lines", customer("FIXED", "2"), {false, true, false, true},
         {"5", "1", "5", "3"}, {"0", "0", "0", "0"}, {"0.0000", "0.5000", "0.0000", "1.5000"}},
        {"percent leaves medicine lines at their base", customer("PERCENT", "10"), {false, true}, {"10", "10"},
         {"1", "1"}, {"1.0000", "1.9000"}},
        {"no customer", std::nullopt, {true}, {"10"}, {"1"}, {"1.0000"}},
        {"an inactive discount", Json{{"discount_active", false}, {"discount_kind", "FIXED"}, {"discount_value", "5"}},
         {true}, {"10"}, {"1"}, {"1.0000"}},
        {"an unknown kind", customer("BOGO", "5"), {true}, {"10"}, {"0"}, {"0.0000"}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(texts(customerLineDiscounts(row.customer, row.eligible, money(row.subtotals), money(row.bases))),
                  row.totals)
            << row.name;
    }
}

}  // namespace
}  // namespace tovera::test
