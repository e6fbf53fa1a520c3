/*
 * Pins the text helpers down on exact bytes: UTF-16 length and order worked out over UTF-8
 * strings, trimming, strict UTF-8 validation, and matchers for UUIDs, hashes, integers, decimals,
 * dates and clock times. Non-ASCII input is spelled as hex escapes, so a case does not depend on
 * the source file's encoding. The two constants feed the length, order and validation tests, which
 * is where the helpers part ways: a lone surrogate is measured and ordered, yet refused as valid
 * UTF-8.
 */
#include "protocol/core/text.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/core/shapes.h"

namespace tovera {
namespace {

const std::string kLoneHigh = "\xED\xA0\x80";  // U+D800 in its WTF-8 form
const std::string kGrinning = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST(Utf16Length, CountsCodeUnitsNotBytes) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xC3\xA9"), 1u);           // é
    EXPECT_EQ(utf16Length("\xD9\x85\xD8\xB1"), 2u);   // Arabic, two letters
    EXPECT_EQ(utf16Length(kGrinning), 2u);
    EXPECT_EQ(utf16Length(kLoneHigh), 1u);
    // The literal is split because a hex escape takes in every hex digit that follows it, and b is
    // one: unsplit, it would read as a single escape too large for a char.
    EXPECT_EQ(utf16Length("a\xFF" "b"), 3u);          // a malformed byte counts once
}

TEST(CompareUtf16, OrdersByCodeUnits) {
    struct Case {
        std::string left, right;
        int order;
    };
    // Comparing bytes would get the U+FF61 case wrong: its lead byte EF is below F0, but as UTF-16
    // the unit FF61 is above D83D, so the expected order is 1.
    const Case cases[] = {
        {"a", "a", 0},
        {"a", "ab", -1},           // a prefix first
        {"B", "_", -1},            // 0x42 < 0x5F
        {"_", "a", -1},            // 0x5F < 0x61
        {"\xEF\xBD\xA1", kGrinning, 1},  // U+FF61 sorts after U+1F600's high surrogate D83D
        {"\xED\x9F\xBF", kGrinning, -1}, // U+D7FF before it
        {kGrinning, "\xF0\x9F\x98\x81", -1},
        {"x" + kLoneHigh, "x" + kGrinning, -1},  // D800 < D83D
        // A lone high surrogate and a supplementary code point that share it: the next unit decides.
        {"\xED\xA0\xBD" "\xEE\x80\x80", kGrinning, 1},   // D83D E000 after D83D DE00
        {"\xED\xA0\xBD" "z", kGrinning, -1},              // D83D 007A before D83D DE00
        {"\xED\xA0\xBD", kGrinning, -1},                  // D83D is a prefix of D83D DE00
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareUtf16(c.left, c.right), c.order) << c.left << " vs " << c.right;
        // Swapping the sides must flip the sign. The result is compared with exactly -1, 0 or 1,
        // so a helper returning some other negative or positive number would fail.
        EXPECT_EQ(compareUtf16(c.right, c.left), -c.order) << c.right << " vs " << c.left;
    }
    EXPECT_TRUE(Utf16Less{}("\xED\x9F\xBF", kGrinning));
}

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAndByteOrderMark) {
    // The space between a and b stays; trimming works on the two ends.
    EXPECT_EQ(trimWhiteSpace(" \t\n a b \r"), "a b");
    EXPECT_EQ(trimWhiteSpace("\xC2\xA0" "x" "\xE3\x80\x80"), "x");  // U+00A0, U+3000
    EXPECT_EQ(trimWhiteSpace("\xEF\xBB\xBF" "x" "\xE2\x80\xA8"), "x");  // U+FEFF, U+2028
    EXPECT_EQ(trimWhiteSpace("\xC2\x85" "x"), "x");  // U+0085
    EXPECT_EQ(trimWhiteSpace("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B is not white space
    EXPECT_TRUE(isBlank(""));
    // Plain spaces around U+2003 and U+FEFF: blank means that nothing is left once the same
    // characters are trimmed.
    EXPECT_TRUE(isBlank(" \xE2\x80\x83\xEF\xBB\xBF "));
    EXPECT_FALSE(isBlank(" . "));
}

TEST(Utf8, StrictValidationRefusesSurrogatesAndOverlongs) {
    EXPECT_TRUE(isValidUtf8("plain \xC3\xA9 " + kGrinning));
    EXPECT_FALSE(isValidUtf8(kLoneHigh));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));          // truncated
    // Lowering touches ASCII letters and leaves the bytes C3 89 (É) as they are, so the text stays
    // valid UTF-8.
    EXPECT_EQ(lowerAscii("123E4567-E89B-\xC3\x89"), "123e4567-e89b-\xC3\x89");
}

TEST(Shapes, UuidAndHashTexts) {
    EXPECT_TRUE(isUuidText("123E4567-e89b-12D3-A456-426614174000"));
    EXPECT_FALSE(isLowerUuidText("123E4567-e89b-12D3-A456-426614174000"));
    EXPECT_TRUE(isLowerUuidText("123e4567-e89b-12d3-a456-426614174000"));
    // The fifth text has the right length of 36 and the right number of hyphens, but one stands at
    // the end instead of before the last group, so positions have to be checked and not just
    // counts.
    for (const char* bad : {"{123e4567-e89b-12d3-a456-426614174000}", "123e4567e89b12d3a456426614174000",
                            "123e4567-e89b-12d3-a456-426614174000 ", "123e4567-e89b-12d3-a456-42661417400g",
                            "123e4567-e89b-12d3-a456426614174000-", "123e4567-e89b-12d3-a456-426614174000\n"}) {
        EXPECT_FALSE(isUuidText(bad)) << bad;
    }
    EXPECT_TRUE(isSha256Hex(std::string(64, 'a')));
    EXPECT_FALSE(isSha256Hex(std::string(64, 'A')));
    EXPECT_FALSE(isSha256Hex(std::string(63, 'a')));
    // A full 64 digits followed by a newline must fail: the match has to reach the very end of the
    // text.
    EXPECT_FALSE(isSha256Hex(std::string(64, 'a') + "\n"));
    // No length is asked for here, so the empty text passes; a caller that needs some digits has
    // to check that itself.
    EXPECT_TRUE(isLowerHex(""));
}

TEST(Shapes, CanonicalIntegerAndDecimals) {
    EXPECT_TRUE(isCanonicalNonNegativeInteger("0"));
    EXPECT_TRUE(isCanonicalNonNegativeInteger("120"));
    // The last text is U+0661, a digit in Unicode but not in ASCII, and so refused.
    for (const char* bad : {"", "007", "-1", "+1", " 1", "1 ", "1\n", "\xD9\xA1"}) {
        EXPECT_FALSE(isCanonicalNonNegativeInteger(bad)) << bad;
    }

    // The digits come back as written, with leading and trailing zeros kept and the sign moved
    // into its own flag.
    const auto parts = matchDecimal("-0012.50", {.minus = true});
    ASSERT_TRUE(parts);
    EXPECT_TRUE(parts->negative);
    EXPECT_EQ(parts->integerDigits, "0012");
    EXPECT_EQ(parts->fractionDigits, "50");

    // At most 15 digits before the point and 4 after it. The minus flag is left unset here, which
    // is why -1 is refused.
    const DecimalForm money{.integerDigits = 15, .fractionDigits = 4};
    EXPECT_TRUE(matchDecimal("999999999999999.9999", money));
    EXPECT_FALSE(matchDecimal("1000000000000000", money));
    EXPECT_FALSE(matchDecimal("1.23456", money));
    EXPECT_FALSE(matchDecimal("-1", money));
    for (const char* bad : {"", "-", "1.", ".5", "+1", "1e3", "1,5", " 1", "1 ", "1..2", "1.2.3", "1.5\n"}) {
        EXPECT_FALSE(matchDecimal(bad, {.minus = true})) << bad;
    }
    // A zero may stand alone before the point, as in 0.5, but may not lead other digits, as in
    // 01.5.
    const DecimalForm canonical{.noLeadingZero = true};
    EXPECT_TRUE(matchDecimal("0.5", canonical));
    EXPECT_FALSE(matchDecimal("01.5", canonical));
}

TEST(Shapes, DatesAndClockTimes) {
    EXPECT_TRUE(isDateShape("2024-02-30"));  // the shape only
    EXPECT_FALSE(isDateShape("2024-2-03"));
    EXPECT_FALSE(isDateShape("2024-02-03\n"));

    EXPECT_TRUE(isClockTime("23:59", ClockSeconds::Optional));
    EXPECT_FALSE(isClockTime("23:59", ClockSeconds::Required));
    EXPECT_TRUE(isClockTime("00:00:59", ClockSeconds::Required));
    EXPECT_FALSE(isClockTime("24:00", ClockSeconds::Optional));
    EXPECT_FALSE(isClockTime("12:60", ClockSeconds::Optional));
    EXPECT_FALSE(isClockTime("12:00:60", ClockSeconds::Optional));
    EXPECT_FALSE(isClockTime("12:00:00.5", ClockSeconds::Required));
    // The third argument is the largest number of fraction digits. Left out, even .5 is refused;
    // with 6, six digits pass, seven fail, and a point with no digits after it fails too.
    EXPECT_TRUE(isClockTime("12:00:00.123456", ClockSeconds::Required, 6));
    EXPECT_FALSE(isClockTime("12:00:00.1234567", ClockSeconds::Required, 6));
    EXPECT_FALSE(isClockTime("12:00:00.", ClockSeconds::Required, 6));
    EXPECT_FALSE(isClockTime("12:00\n", ClockSeconds::Optional));
}

}  // namespace
}  // namespace tovera
