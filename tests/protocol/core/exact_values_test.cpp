/*
 * Checks exact decimals, sums of products in cents, rounding, canonical integers and zoned
 * instants against written-out values. Accepted text is parsed and compared by its units, wire
 * text or microseconds, while refused text goes through formatRefusal and is compared by its
 * message. Where a text breaks several rules, the expected message also fixes the order of the
 * checks. Results too large for a machine integer are compared as text or as big integers, so that
 * no digit is lost.
 */
#include "protocol/core/exact_values.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

TEST(ExactDecimal, MoneyReadsAndWritesBack) {
    struct Case {
        const char* text;
        const char* wire;
    };
    // Money counts ten-thousandths: 12.5 is held as 125000 units and written with all four places.
    // Zero units carry no sign, so -0.000 loses its minus, while -0.0005 must keep it although its
    // whole part is zero.
    const Case cases[] = {
        {"12.5", "12.5000"},
        {"0012.5", "12.5000"},
        {"999999999999999.9999", "999999999999999.9999"},
        {"0", "0.0000"},
        {"-0.0005", "-0.0005"},
        {"-0.000", "0.0000"},
        {"00000000000000000000001", "1.0000"},  // leading zeros never count as digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Money(c.text).toWire(), c.wire) << c.text;
    }
    EXPECT_EQ(Money("12.5").units(), 125000);
    EXPECT_EQ(Money("012").units(), 120000);  // decimal, not octal
    EXPECT_EQ(Money::fromUnits(-5).toWire(), "-0.0005");
    EXPECT_EQ(moneyText(125000), "12.5000");
    EXPECT_EQ(moneyText(BigInteger("100000000000000000000000")), "10000000000000000000.0000");  // fromUnits is unchecked
}

TEST(ExactDecimal, WritesUnitsEitherSideOfAMachineWord) {
    struct Case {
        const char* units;
        const char* wire;
    };
    // The first two magnitudes are 2^64 - 1 and 2^64, and the next two repeat them below zero.
    // -2^63 fits a signed word, but its magnitude does not, so it cannot simply be negated there.
    const Case cases[] = {
        {"18446744073709551615", "1844674407370955.1615"},
        {"18446744073709551616", "1844674407370955.1616"},
        {"-18446744073709551615", "-1844674407370955.1615"},
        {"-18446744073709551616", "-1844674407370955.1616"},
        {"-9223372036854775808", "-922337203685477.5808"},
        {"-1", "-0.0001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moneyText(BigInteger(c.units)), c.wire) << c.units;
    }
}

TEST(ExactDecimal, QuantityLimits) {
    // Quantity has six places and at most 14 digits before the point, against four places and 15
    // digits for Money. The refused whole number has 15 digits.
    EXPECT_EQ(Quantity("99999999999999.999999").toWire(), "99999999999999.999999");
    EXPECT_EQ(Quantity("-0.000").toWire(), "0.000000");
    EXPECT_EQ(Quantity::fromUnits(1).toWire(), "0.000001");
    EXPECT_EQ(formatRefusal([] { Quantity("100000000000000"); }), "Excess decimal precision");
    EXPECT_EQ(formatRefusal([] { Quantity("1.1234567"); }), "Excess decimal scale");
}

TEST(ExactDecimal, RefusesTextOutsideTheForm) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The form is checked first, then the scale, then the precision. A fifth decimal place is
    // refused, not rounded away, and a minus sign does not use up one of the 15 whole digits.
    // White space is refused here, a final line feed included, although compareDecimals trims it.
    const Case cases[] = {
        {"12.34567", "Excess decimal scale"},
        {"1000000000000000", "Excess decimal precision"},
        {"-1000000000000000", "Excess decimal precision"},
        {"1000000000000000.00001", "Excess decimal scale"},  // scale is checked before precision
        {"+1", "Expected decimal text"},
        {" 1", "Expected decimal text"},
        {"1 ", "Expected decimal text"},
        {"1.", "Expected decimal text"},
        {".5", "Expected decimal text"},
        {"1e3", "Expected decimal text"},
        {"1,5", "Expected decimal text"},
        {"", "Expected decimal text"},
        {"-", "Expected decimal text"},
        {"--1", "Expected decimal text"},
        {"1\n", "Expected decimal text"},
        {"\xD9\xA1", "Expected decimal text"},  // Arabic-Indic digit one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { Money money(c.text); }), c.message) << c.text;
    }
}

TEST(ExactDecimal, CompareDecimalsAcrossScales) {
    // Values are compared, not texts: at two places -0.1 is -10 and -0.25 is -25, so the first is
    // greater. The 30-digit pair lies far beyond the limits of Money and differs by 0.01, which a
    // double could not show.
    EXPECT_LT(compareDecimals(" 2 ", "10"), 0);
    EXPECT_EQ(compareDecimals("1.50", "1.5"), 0);
    EXPECT_GT(compareDecimals("-0.1", "-0.25"), 0);
    EXPECT_EQ(compareDecimals("-0", "0.000"), 0);
    EXPECT_GT(compareDecimals("123456789012345678901234567890.1", "123456789012345678901234567890.09"), 0);
    // The literal is split because a hex escape takes in all the hex digits that follow, and the 7
    // would become part of the escape before it.
    EXPECT_EQ(compareDecimals("\xE3\x80\x80" "7\xC2\xA0", "7"), 0);  // Unicode white space is trimmed
    EXPECT_EQ(formatRefusal([] { compareDecimals("1", "abc"); }), "Expected decimal text");
    EXPECT_EQ(formatRefusal([] { compareDecimals("1.", "1"); }), "Expected decimal text");
}

// A number from outside is refused by its length before any arithmetic, so a
// few megabytes of digits cannot keep a reader busy.
TEST(ExactDecimal, DecimalReadersRefuseTooManyDigits) {
    const std::string most(kMaxDecimalDigits, '9');
    const std::string tooMany = "1" + std::string(kMaxDecimalDigits, '0');
    const std::string millions(1 << 22, '7');
    // Dropping one nine makes room for the leading zero, so the second number also has exactly the
    // permitted count of digits.
    EXPECT_EQ(compareDecimals(most, "0." + most.substr(1)), 1);
    EXPECT_EQ(integerFromFewDigits(most), integerFromDigits(most));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // One digit too many is enough, and digits after the point count too. In the sum the long
    // operand stands in the second pair, so checking the first pair alone would not do.
    for (const std::string& digits : {tooMany, millions, "0." + millions}) {
        EXPECT_EQ(formatRefusal([&] { compareDecimals(digits, "1"); }), "Too many digits in a number");
        EXPECT_EQ(formatRefusal([&] { compareDecimals("1", digits); }), "Too many digits in a number");
        EXPECT_EQ(formatRefusal([&] { sumProductsCents(Pairs{{"1", "1"}, {digits, "1"}}); }),
                  "Too many digits in a number");
    }
    EXPECT_EQ(formatRefusal([&] { integerFromFewDigits(millions); }), "Too many digits in a number");
}

TEST(ExactDecimal, SumProductsCentsRoundsHalfAwayFromZero) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(sumProductsCents({}), 0);
    EXPECT_EQ(sumProductsCents(Pairs{{"1.5", "0.333"}}), 50);  // 0.4995 is 49.95 cents
    EXPECT_EQ(sumProductsCents(Pairs{{"0.005", "1"}}), 1);
    EXPECT_EQ(sumProductsCents(Pairs{{"-0.005", "1"}}), -1);
    EXPECT_EQ(sumProductsCents(Pairs{{"0.0049", "1"}}), 0);
    EXPECT_EQ(sumProductsCents(Pairs{{"-0.0049", "1"}}), 0);
    EXPECT_EQ(sumProductsCents(Pairs{{"2", "3"}, {"0.125", "0.1"}}), 601);  // 6.0125 at the larger scale
    EXPECT_EQ(sumProductsCents(Pairs{{"10", "1.25"}, {"-10", "1.25"}}), 0);
    EXPECT_EQ(formatRefusal([] { sumProductsCents(Pairs{{"1", "x"}}); }), "Expected decimal text");
}

// Sums that fit in 128 bits and those that do not give the same exact cents.
TEST(ExactDecimal, SumProductsCentsIsExactAtAnySize) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const std::string nines(18, '9');
    const std::string tiny = "0." + std::string(17, '0') + "1";
    struct Case {
        const char* name;
        Pairs pairs;
        const char* cents;
    };
    // The square of 18 nines is 10^36 - 2 * 10^18 + 1, or just under 10^38 in cents, which still
    // fits a signed 128-bit integer; two such squares do not. The tiny operand is 10^-18 and its
    // square 10^-36, too little to change the cents, but at that scale the first product would
    // need about 72 digits. In the tie cases, -0.125 + 0.12 is -0.5 cents and gives -1, and
    // 0.00125 * 4 is 0.5 cents and gives 1, the zero product only making the scale finer.
    const Case cases[] = {
        {"the largest 18-digit operands", {{nines, nines}}, "99999999999999999800000000000000000100"},
        {"a 19-digit operand", {{"1234567890123456789", "1"}}, "123456789012345678900"},
        {"a sum past 128 bits", {{"0.01", "1"}, {nines, nines}, {nines, nines}}, "199999999999999999600000000000000000201"},
        {"a finer scale that no longer fits", {{nines, nines}, {tiny, tiny}}, "99999999999999999800000000000000000100"},
        {"a tie below zero at a finer scale", {{"-0.125", "1"}, {"0.12", "1"}}, "-1"},
        {"a tie five places past the cents", {{"0.00125", "4"}, {"0.0000001", "0"}}, "1"},
        {"just under a tie below zero", {{"-0.001249", "4"}}, "0"},
        {"a tie eighteen places down", {{"0.00000000000000005", "100000000000000.0"}}, "1"},
        {"white space around the operands", {{" 2.5 ", "\t4"}}, "1000"},
    };
    for (const Case& c : cases) EXPECT_EQ(sumProductsCents(c.pairs).str(), c.cents) << c.name;
}

TEST(ExactDecimal, RoundingRulesOnTiesNegativesAndFractions) {
    // units at scale 3 to scale 1: {units, half up, half away from zero, floor}
    for (const auto& [units, halfUp, awayFromZero, floor] : std::vector<std::tuple<int, int, int, int>>{
             {1250, 13, 13, 12},
             {1249, 12, 12, 12},
             {1299, 13, 13, 12},
             {-1250, -12, -13, -13},
             {-1251, -13, -13, -13},
             {-1249, -12, -12, -13},
             {0, 0, 0, 0}}) {
        // Going from scale 3 to 1 divides by 100, so -1250 becomes -12.5. Half up takes the tie
        // toward positive infinity, -12, and the other two rules give -13. For -1249, or -12.49,
        // only floor goes down to -13.
        EXPECT_EQ(roundUnits(units, 3, 1, Rounding::halfUp), halfUp) << units;
        EXPECT_EQ(roundUnits(units, 3, 1, Rounding::halfAwayFromZero), awayFromZero) << units;
        EXPECT_EQ(roundUnits(units, 3, 1, Rounding::floor), floor) << units;
    }
    EXPECT_EQ(roundUnits(12, 1, 3, Rounding::halfUp), 1200);  // a growing scale is exact
    EXPECT_EQ(roundQuotient(5, 3, Rounding::halfUp), 2);
    EXPECT_EQ(roundQuotient(-5, 3, Rounding::halfAwayFromZero), -2);
    // The tie -1.5 goes up to -1; half away from zero would give -2.
    EXPECT_EQ(roundQuotient(-3, 2, Rounding::halfUp), -1);
}

TEST(ProtocolInt64, ParsesCanonicalTextWithinRange) {
    EXPECT_EQ(ProtocolInt64::parse("0").value(), 0);
    EXPECT_EQ(ProtocolInt64::parse("9223372036854775807").value(), ProtocolInt64::maximum);
    EXPECT_EQ(ProtocolInt64::parse("42").toWire(), "42");
    EXPECT_EQ(ProtocolInt64::parse("1", true).value(), 1);
    struct Case {
        const char* text;
        bool positive;
        const char* message;
    };
    // The form comes before the range, so -1 is refused as text and not as a number too small. The
    // positive flag only moves the lower bound from 0 to 1. 9223372036854775808 is one above the
    // maximum, and 10^19 has a digit more but would still fit an unsigned 64-bit word.
    const Case cases[] = {
        {"0", true, "Protocol integer out of range"},
        {"9223372036854775808", false, "Protocol integer out of range"},
        {"10000000000000000000", false, "Protocol integer out of range"},
        {"007", false, "Expected canonical nonnegative int64 text"},
        {"-1", false, "Expected canonical nonnegative int64 text"},
        {"+1", false, "Expected canonical nonnegative int64 text"},
        {" 1", false, "Expected canonical nonnegative int64 text"},
        {"1\n", false, "Expected canonical nonnegative int64 text"},
        {"", false, "Expected canonical nonnegative int64 text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { ProtocolInt64::parse(c.text, c.positive); }), c.message) << c.text;
    }
    // The order is by value; as text, 9 would come after 10.
    EXPECT_LT(ProtocolInt64::parse("9").compareTo(ProtocolInt64::parse("10")), 0);
    EXPECT_EQ(ProtocolInt64::fromValue(7), ProtocolInt64::parse("7"));
    EXPECT_THROW(ProtocolInt64::fromValue(-1), ArgumentError);
}

std::int64_t microsOf(const char* text) { return ProtocolInstant::parse(text).microseconds(); }

TEST(ProtocolInstant, ParsesZonedTextIntoUtcMicroseconds) {
    EXPECT_EQ(microsOf("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(microsOf("1970-01-01T00:00:00.000001Z"), 1);
    // The fraction runs forward even before 1970: one second before zero plus 900000 microseconds
    // is -100000.
    EXPECT_EQ(microsOf("1969-12-31T23:59:59.9Z"), -100000);
    EXPECT_EQ(microsOf("1970-01-01T01:00:00+01:00"), 0);
    EXPECT_EQ(microsOf("1969-12-31T23:30:00-00:30"), 0);
    EXPECT_EQ(microsOf("2000-03-01T00:00:00Z"), 951868800LL * 1000000);
    EXPECT_EQ(microsOf("0001-01-01T00:00:00Z"), -62135596800LL * 1000000);
    // The offset is subtracted from the local time, so -23:59 adds 86340 seconds and the instant
    // falls in the year 10000. The calendar limits hold for the written fields, not for the UTC
    // result.
    EXPECT_EQ(microsOf("9999-12-31T23:59:59.999999-23:59"), (253402300799LL + 86340) * 1000000 + 999999);

    const ProtocolInstant zoned = ProtocolInstant::parse("2024-02-29T23:59:59.5+02:00");
    const ProtocolInstant utc = ProtocolInstant::parse("2024-02-29T21:59:59.500000Z");
    EXPECT_EQ(zoned.microseconds(), utc.microseconds());
    EXPECT_EQ(zoned.compareTo(utc), 0);
    // Equal instants still keep their own text, with its offset and its number of fraction digits.
    EXPECT_EQ(zoned.text(), "2024-02-29T23:59:59.5+02:00");
    EXPECT_EQ(utc.text(), "2024-02-29T21:59:59.500000Z");
    EXPECT_LT(utc.compareTo(ProtocolInstant::parse("2024-02-29T21:59:59.500001Z")), 0);
}

TEST(ProtocolInstant, RefusalsInCheckOrder) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The checks run in the order form, field ranges, day of the month, offset. Day 32 is outside
    // the range for any month and gives the first calendar message, while April 31 passes that
    // check and fails as a date. February 29, 2023 with offset +24:00 is wrong twice and reports
    // the date. Hour 24 and second 60 are refused.
    const Case cases[] = {
        {"2024-01-01T00:00:00.1234567Z", "Expected zoned protocol instant"},
        {"2024-01-01T00:00Z", "Expected zoned protocol instant"},
        {"2024-01-01t00:00:00Z", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00z", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00.Z", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00+0200", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00+02", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:00Z\n", "Expected zoned protocol instant"},
        {" 2024-01-01T00:00:00Z", "Expected zoned protocol instant"},
        {"2024-01-01 00:00:00Z", "Expected zoned protocol instant"},
        {"2024-01-01T00:00:0\xD9\xA1Z", "Expected zoned protocol instant"},  // Arabic-Indic digit one
        {"0000-01-01T00:00:00Z", "Invalid calendar instant"},
        {"2024-13-01T00:00:00Z", "Invalid calendar instant"},
        {"2024-01-32T00:00:00Z", "Invalid calendar instant"},
        {"2024-01-01T24:00:00Z", "Invalid calendar instant"},
        {"2024-01-01T00:60:00Z", "Invalid calendar instant"},
        {"2024-01-01T00:00:60Z", "Invalid calendar instant"},
        {"2024-00-01T00:00:00+24:00", "Invalid calendar instant"},  // the calendar before the offset
        {"2023-02-29T00:00:00Z", "Invalid calendar date"},
        {"2024-04-31T00:00:00Z", "Invalid calendar date"},
        {"2023-02-29T00:00:00+24:00", "Invalid calendar date"},
        {"2024-01-01T00:00:00+24:00", "Invalid offset"},
        {"2024-01-01T00:00:00-00:60", "Invalid offset"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { ProtocolInstant::parse(c.text); }), c.message) << c.text;
    }
}

TEST(ProtocolInstant, ResponseFormRewritesTheDatabaseForm) {
    // An offset of hours alone reads as whole hours, so +02 takes 10:00 back to 08:00 UTC. Only
    // the reading changes the form; text() still returns the text as given, and text with T and Z
    // passes as it does in parse.
    const ProtocolInstant response = ProtocolInstant::parseResponse("2024-05-01 10:00:00.25+02");
    EXPECT_EQ(response.text(), "2024-05-01 10:00:00.25+02");
    EXPECT_EQ(response.microseconds(), microsOf("2024-05-01T08:00:00.250000Z"));
    EXPECT_EQ(ProtocolInstant::parseResponse("2024-05-01 10:00:00-03:30").microseconds(),
              microsOf("2024-05-01T13:30:00Z"));
    EXPECT_EQ(ProtocolInstant::parseResponse("2024-05-01T10:00:00Z").text(), "2024-05-01T10:00:00Z");

    struct Case {
        const char* text;
        const char* message;
    };
    // After a space the zone must be a numeric offset, so Z is refused there. Two-digit parts and
    // at most six fraction digits are still required, and the date and offset checks give the same
    // messages as parse.
    const Case cases[] = {
        {"2024-05-01 10:00:00Z", "Expected zoned protocol instant"},
        {"2024-05-01 10:00:00.1234567+02", "Expected zoned protocol instant"},
        {"2024-05-01 10:00:00+2", "Expected zoned protocol instant"},
        {"2024-05-01 10:00:00+02:0", "Expected zoned protocol instant"},
        {"2024-02-30 10:00:00+02", "Invalid calendar date"},
        {"2024-05-01 10:00:00+24", "Invalid offset"},
        {"2024-05-01 10:00:00+02:60", "Invalid offset"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { ProtocolInstant::parseResponse(c.text); }), c.message) << c.text;
    }
}

}  // namespace
}  // namespace tovera
