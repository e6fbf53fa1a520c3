/*
 * Checks how the price of a box is broken down to a smaller unit and then multiplied into a line
 * amount, and how the box itself is found among the units of a product. The functions form a
 * chain: boxFactorOf picks the factor, unitPriceFromBox applies it, quotedAmount prices the
 * quantity, and linePrice joins the first two.
 */
#include "protocol/sales/box_pricing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::refusalOf;

PricingUnit unit(bool codedBox, bool baseUnit, const char* factor) { return {codedBox, baseUnit, Quantity(factor)}; }

// The unit price is rounded before it is multiplied, so 10 / 3 gives 3.33 and two of them 6.66,
// not 6.67. For the half, 0.05 / 2 = 0.025 becomes 0.03.
TEST(BoxPricing, AUnitIsItsShareOfTheBoxPriceHalfUpToTheHundredthAndALineIsThatTimesItsQuantity) {
    struct Case {
        const char* boxPrice;
        const char* unitFactor;
        const char* boxFactor;
        const char* quantity;
        const char* unitPrice;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"93.0000", "20", "20", "2", "93.0000", "186.0000"},    // the box itself
        {"20.0000", "1", "3", "1", "6.6700", "6.6700"},         // 6.666… rounds up
        {"10.0000", "1", "3", "2", "3.3300", "6.6600"},         // 3.333… rounds down
        {"0.0500", "1", "2", "1", "0.0300", "0.0300"},          // a half hundredth rounds up
        {"93.0000", "1", "20", "0.5", "4.6500", "2.3250"},      // the line keeps its four places
        {"1.0000", "1", "3", "0.000001", "0.3300", "0.0000"},   // and rounds below them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boxPrice) + " a box of " + c.boxFactor + ", unit of " + c.unitFactor);
        const Money price = unitPriceFromBox(Money(c.boxPrice), Quantity(c.unitFactor), Quantity(c.boxFactor));
        EXPECT_EQ(price.toWire(), c.unitPrice);
        EXPECT_EQ(quotedAmount(Quantity(c.quantity), price).toWire(), c.line);
    }
}

TEST(BoxPricing, TheBoxIsTheUnitCodedBoxElseTheBaseUnitSoldByItselfOrNot) {
    const std::vector<PricingUnit> stripOfABox = {unit(true, false, "30"), unit(false, false, "10"), unit(false, true, "1")};
    EXPECT_EQ(boxFactorOf(stripOfABox).toWire(), "30.000000");
    // The box factor is 30 and the unit holds 10, so the price is 90 x 10 / 30 = 30.
    EXPECT_EQ(linePrice(Money("90.00"), Quantity("10"), stripOfABox, Quantity("1")).toWire(), "30.0000");
    EXPECT_EQ(boxFactorOf({unit(false, false, "10"), unit(false, true, "2")}).toWire(), "2.000000");

    const std::string none = "One authoritative BOX packaging unit required";
    // No candidate, two coded boxes and two base units without a coded box are refused alike, as
    // the choice must be unambiguous.
    EXPECT_EQ(refusalOf<StateError>([] { boxFactorOf({unit(false, false, "10")}); }), none);
    EXPECT_EQ(refusalOf<StateError>([] { boxFactorOf({unit(true, false, "10"), unit(true, false, "20")}); }), none);
    EXPECT_EQ(refusalOf<StateError>([] { boxFactorOf({unit(false, true, "1"), unit(false, true, "2")}); }), none);
    // A factor of zero would become the divisor of the unit price; it has its own exception type.
    EXPECT_EQ(refusalOf<FormatException>([] { boxFactorOf({unit(true, false, "0")}); }), "Positive BOX factor required");
}

}  // namespace
}  // namespace tovera
