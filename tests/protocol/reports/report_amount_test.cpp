/*
 * Pins how report amounts are read, written and added as whole hundredths in a signed 64-bit
 * integer, and how the field readers take them out of a JSON answer. The strict readers end in a
 * FormatException, which formatRefusal turns into its message for comparison. The lenient readers
 * give an empty result or skip an element instead. Arithmetic that leaves the range throws
 * ArgumentError, which formatRefusal does not catch.
 */
#include "protocol/reports/report_amount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(ReportAmount, ParsesAndRoundsToTheHundredthHalfAwayFromZero) {
    // Rounding looks at all the digits once: 12.3449 gives 1234, whereas rounding it first to
    // 12.345 would end at 1235. Halves move away from zero on both sides, so -0.005 becomes -1,
    // and -0.004 becomes a plain 0.
    const struct {
        const char* text;
        std::int64_t hundredths;
    } cases[] = {
        {"12.345", 1235}, {"12.3449", 1234}, {"1.2", 120},     {"-0.005", -1},    {"7", 700},
        {"0.005", 1},     {"0.0049", 0},     {"-0.0050", -1},  {"-0.004", 0},     {"-12.3", -1230},
        {"12345678901234567", 1234567890123456700},  // 17 whole digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportAmount::parse(c.text).hundredths(), c.hundredths) << c.text;
    }
}

TEST(ReportAmount, RefusesOtherTextsNamingThem) {
    // The whole text has to match, so a leading space or a trailing newline is refused. The limits
    // are 17 whole digits and four decimals, with at least one digit on each side of a point.
    for (const char* text : {"12.3456789", "12.34567", "+1", "1,000.00", " 1", "1e3", "", "-", "1.", ".5",
                             "123456789012345678", "1\n"}) {
        EXPECT_EQ(formatRefusal([&] { ReportAmount::parse(text); }), std::string("Expected an amount, got ") + text);
    }
}

TEST(ReportAmount, RefusesAValueBeyondTheSixtyFourBitRange) {
    // 17 whole digits can hold about 10^19 hundredths; the largest amount is 92233720368547758.07.
    EXPECT_EQ(ReportAmount::parse("92233720368547758.07").hundredths(), std::numeric_limits<std::int64_t>::max());
    // The range applies after rounding: .0749 falls back to .07 and just fits, while .075 below
    // rounds up to .08 and is refused.
    EXPECT_EQ(ReportAmount::parse("92233720368547758.0749").hundredths(), std::numeric_limits<std::int64_t>::max());
    for (const char* text : {"92233720368547758.08", "92233720368547758.075", "99999999999999999.9999"}) {
        EXPECT_EQ(formatRefusal([&] { ReportAmount::parse(text); }), std::string("Expected an amount, got ") + text);
    }
    EXPECT_EQ(formatRefusal([] { ReportAmount::parse("-99999999999999999"); }),
              "Expected an amount, got -99999999999999999");
}

TEST(ReportAmount, WritesWireAndDisplayTexts) {
    // The sign needs its own handling: -5 / 100 is 0 in integer division, which would lose the
    // minus of -0.05. The smallest value has no positive counterpart in 64 bits, so its magnitude
    // cannot be had by plain negation. Grouping commas appear in show() alone, from 1,000.00
    // upwards.
    const struct {
        std::int64_t hundredths;
        const char* wire;
        const char* shown;
    } cases[] = {
        {-1230, "-12.30", "-12.30"},
        {5, "0.05", "0.05"},
        {-5, "-0.05", "-0.05"},
        {0, "0.00", "0.00"},
        {-1, "-0.01", "-0.01"},
        {99999, "999.99", "999.99"},
        {100000, "1000.00", "1,000.00"},
        {-100000, "-1000.00", "-1,000.00"},
        {123456789, "1234567.89", "1,234,567.89"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08", "-92,233,720,368,547,758.08"},
    };
    for (const auto& c : cases) {
        const ReportAmount amount(c.hundredths);
        EXPECT_EQ(amount.toWire(), c.wire);
        EXPECT_EQ(amount.toString(), c.wire);
        EXPECT_EQ(amount.show(), c.shown);
    }
}

TEST(ReportAmount, AddsSubtractsAndOrdersExactly) {
    const ReportAmount a = ReportAmount::parse("10.10");
    const ReportAmount b = ReportAmount::parse("0.20");
    EXPECT_EQ((a + b).toWire(), "10.30");
    EXPECT_EQ((b - a).toWire(), "-9.90");
    EXPECT_EQ(ReportAmount::parse("-0.004"), ReportAmount::zero());
    EXPECT_GT(a.compareTo(b), 0);
    EXPECT_EQ(a.compareTo(ReportAmount(1010)), 0);
    EXPECT_LT(b, a);
}

TEST(ReportAmount, ArithmeticNeverWrapsAround) {
    const ReportAmount largest(std::numeric_limits<std::int64_t>::max());
    const ReportAmount smallest(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(largest + ReportAmount(1), ArgumentError);
    EXPECT_THROW(smallest - ReportAmount(1), ArgumentError);
    // Negating the smallest value would give one more than the largest, so this subtraction throws
    // as well.
    EXPECT_THROW(ReportAmount::zero() - smallest, ArgumentError);
    // Operands of opposite sign cannot leave the range, so even the two extremes add up, to -1.
    EXPECT_EQ((largest + smallest).hundredths(), -1);
}

TEST(ReportFieldReaders, ReadMembersOrNameTheKey) {
    const Json answer = Json::parse(R"({"amount": "1.5", "number": 3, "quantity": "-2.50", "percent": "-3.5",
        "rows": [{"a": 1}], "mixed": [{"a": 1}, 2], "float": 1.0, "badQuantity": "1e3"})");
    EXPECT_EQ(reportAmountField(answer, "amount").hundredths(), 150);
    // A quantity stays text, so its trailing zero survives.
    EXPECT_EQ(reportQuantityField(answer, "quantity"), "-2.50");
    EXPECT_DOUBLE_EQ(reportPercentField(answer, "percent"), -3.5);
    EXPECT_EQ(reportIntegerField(answer, "number"), 3);
    EXPECT_EQ(objectListField(answer, "rows").size(), 1u);

    // The lambdas hold answer by reference and run in the loop below, while it is still alive. A
    // wrong JSON type is reported by key, but a malformed amount by its text. The integer reader
    // refuses 1.0 although its value is whole.
    const struct {
        std::function<void()> read;
        const char* message;
    } refusals[] = {
        {[&] { reportAmountField(answer, "number"); }, "Expected string number"},
        {[&] { reportAmountField(answer, "badQuantity"); }, "Expected an amount, got 1e3"},
        {[&] { reportQuantityField(answer, "badQuantity"); }, "Expected quantity badQuantity"},
        {[&] { reportPercentField(answer, "missing"); }, "Expected string missing"},
        {[&] { reportIntegerField(answer, "float"); }, "Expected integer float"},
        {[&] { reportIntegerField(answer, "amount"); }, "Expected integer amount"},
        {[&] { objectListField(answer, "amount"); }, "Expected list amount"},
        {[&] { objectListField(answer, "mixed"); }, "Expected objects in mixed"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(formatRefusal(r.read), r.message);
    }
}

TEST(ReportFieldReaders, PercentsBeyondTheFloatingRangeSaturate) {
    // With 400 zeros the values are 10^400, far above the largest double, and 10^-401, far below
    // the smallest. Neither is refused: they become infinity and zero. The comparison treats -0.0
    // and 0.0 as equal, so the sign of a zero is not checked.
    const std::string zeros(400, '0');
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1" + zeros, std::numeric_limits<double>::infinity()},
        {"-1" + zeros + ".5", -std::numeric_limits<double>::infinity()},
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1", 0.0},
        {"00012.5", 12.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reportPercentField(Json{{"percent", c.text}}, "percent"), c.value) << c.text;
    }
}

TEST(ReportFieldReaders, LenientReadersSkipWhatTheyCannotUse) {
    // A value of the wrong kind gives an empty result, and a list loses just the elements that do
    // not fit, with the rest kept in order.
    EXPECT_TRUE(lenientObjects(Json("text")).empty());
    const auto objects = lenientObjects(Json::parse(R"([1, {"a": 2}])"));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].at("a"), 2);
    EXPECT_EQ(lenientTexts(Json::parse(R"(["a", 1, null, "b"])")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(lenientTexts(Json::object()).empty());
    EXPECT_EQ(lenientObject(Json::array()), Json::object());
    EXPECT_EQ(lenientObject(Json::parse(R"({"k": 1})")).at("k"), 1);
}

}  // namespace
}  // namespace tovera
