/*
 * Checks the arithmetic behind one claim payment, where money texts become whole numbers of
 * ten-thousandths, so "12.3" is 123000 and sums compare exactly. Single texts are tested first,
 * then the check on typed amounts, and last the sums built from both.
 */
#include <gtest/gtest.h>

#include "features/credit/claim_payment_figures.h"

namespace tovera {
namespace {

struct UnitsCase {
    const char* text;
    long long units;
};

TEST(ClaimPaymentFigures, TurnsTextsIntoExactUnitsCuttingPastTheFourthDecimal) {
    // Digits past the fourth decimal are cut, not rounded: "12.34567" gives 123456. A text that is
    // no plain number counts as 0, and so do a leading plus, an exponent and non-Latin digits.
    const std::vector<UnitsCase> cases{
        {"12.3", 123000},   {".5", 5000},      {"5.", 50000},     {"-0.25", -2500}, {" 7 ", 70000},
        {"0012", 120000},   {"12.34567", 123456}, {"", 0},        {"   ", 0},       {".", 0},
        {"-", 0},           {"-.", 0},         {"1.2.3", 0},      {"1,5", 0},       {"+5", 0},
        {"1e3", 0},         {"١٢", 0},         {"12 5", 0},
    };
    for (const UnitsCase& row : cases) EXPECT_EQ(creditUnits(QString::fromUtf8(row.text)), row.units) << row.text;
}

TEST(ClaimPaymentFigures, ReadsMembersAsTheirTextWithNumbersAsWritten) {
    const Json claim{{"number", 12.5}, {"text", "3.25"}, {"none", nullptr}};
    EXPECT_EQ(creditUnits(claim, "number"), 125000);
    EXPECT_EQ(creditUnits(claim, "text"), 32500);
    EXPECT_EQ(creditUnits(claim, "none"), 0);
    EXPECT_EQ(creditUnits(claim, "absent"), 0);
}

// The typed check is stricter than the conversion: ".5" and "5." convert to units, yet a point
// needs digits on both sides to be accepted here.
TEST(ClaimPaymentFigures, AcceptsBlankOrDigitsWithUpToTwoDecimals) {
    for (const char* ok : {"", "   ", "0", "007", "12", "12.5", "12.50", " 12 "}) EXPECT_TRUE(typedAmountOk(ok)) << ok;
    for (const char* refused : {"12.", ".5", "12.505", "-1", "1 000", "1,5", "+5"}) {
        EXPECT_FALSE(typedAmountOk(refused)) << refused;
    }
    EXPECT_EQ(typedOrZero(""), u"0");
    EXPECT_EQ(typedOrZero("  "), u"0");
    EXPECT_EQ(typedOrZero(" 5 "), u"5");
}

TEST(ClaimPaymentFigures, RejectRoomIsClaimedLessRejectedLessTaken) {
    EXPECT_EQ(rejectRoom("100.00", "30", {"20", "10.5"}), 395000);
    EXPECT_EQ(rejectRoom("100.00", "", {}), 1000000);
    EXPECT_EQ(rejectRoom("100", "30", {"70"}), 0);
    // Room below zero is kept, not raised to 0: 100 − 30 − 71 is −1, or −10000 units.
    EXPECT_EQ(rejectRoom("100", "30", {"70", "1"}), -10000);
}

struct FiguresCase {
    const char* name;
    const char* open;
    const char* received;
    std::vector<QString> rejected;
    const char* withheld;
    long long thisPayment;
    long long openAfter;
    bool typedOk;
};

TEST(ClaimPaymentFigures, WorksOutWhatOnePaymentSettlesAndWhatStaysOpen) {
    // First row: 300 + 15 + 35 settles 350 of 500 and leaves 150. A refused text still counts in
    // the sums: withheld "2." adds 2 to the received 1, giving 30000 with typedOk false.
    const std::vector<FiguresCase> cases{
        {"received, withheld and rejected", "500", "300", {"35"}, "15", 3500000, 1500000, true},
        {"exactly what is open", "500", "500", {}, "", 5000000, 0, true},
        {"more than is open", "500", "600", {}, "", 6000000, -1000000, true},
        {"three decimals still count", "500", "12.345", {}, "", 123450, 4876550, false},
        {"a bad withheld text", "500", "1", {}, "2.", 30000, 4970000, false},
        {"rejected lines alone", "100", "", {"40", "60"}, "", 1000000, 0, true},
        {"nothing open", "", "10", {}, "", 100000, -100000, true},
        {"one unit above open", "100", "100.0001", {}, "", 1000001, -1, false},
    };
    for (const FiguresCase& row : cases) {
        const ClaimPaymentFigures figures(row.open, row.received, row.rejected, row.withheld);
        EXPECT_EQ(figures.thisPayment(), row.thisPayment) << row.name;
        EXPECT_EQ(figures.openAfter(), row.openAfter) << row.name;
        EXPECT_EQ(figures.typedOk(), row.typedOk) << row.name;
    }
}

}  // namespace
}  // namespace tovera
