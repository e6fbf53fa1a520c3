/*
 * Checks the text that jsonNumberText gives for a parsed JSON number, from the integer limits to
 * the smallest and largest doubles.
 */
#include "protocol/core/json_number_text.h"

#include <gtest/gtest.h>

namespace tovera {
namespace {

TEST(JsonNumberText, IntegersAsDigitsFloatsInShortestRoundTripForm) {
    // The text follows the parsed value, not its spelling: 1E2 is read as a float and gives
    // "100.0". Whole floats keep ".0", which sets them apart from integers. In this table 0.000001
    // and 999999999999999900000.0 are still written out, while 1e-7 and 1e21 switch to an exponent
    // of at least two digits.
    const struct {
        const char* wire;
        const char* text;
    } cases[] = {
        {"12", "12"},
        {"-12", "-12"},
        {"0", "0"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"12.50", "12.5"},
        {"12.0", "12.0"},
        {"1E2", "100.0"},
        {"0.0", "0.0"},
        {"-0.0", "-0.0"},
        {"-0.5", "-0.5"},
        {"0.1", "0.1"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"0.000001", "0.000001"},
        {"2.5e-6", "0.0000025"},
        {"1e-7", "1e-07"},
        {"-1.5e-7", "-1.5e-07"},
        {"5e-324", "5e-324"},
        {"100000000000000000000", "100000000000000000000.0"},
        {"9.999999999999999e20", "999999999999999900000.0"},
        {"1e21", "1e+21"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        // The shortest digits that read back, not the exact binary value (…952).
        {"72057594037927952.0", "72057594037927950.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonNumberText(Json::parse(c.wire)), c.text) << c.wire;
    }
}

}  // namespace
}  // namespace tovera
