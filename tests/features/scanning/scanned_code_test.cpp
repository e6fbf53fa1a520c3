/*
 * Checks how ScannedCode turns a scanned text into GS1 readings and compares it with stored codes.
 * parse() keeps the cleaned text and a list of candidates, one for each way the text can be split
 * into elements; gtin(), expiry(), batch() and price() draw on these candidates, and a plain code
 * has none. When several batches are possible, withBatch() narrows the candidates to the chosen
 * one, which can settle values that were open before. matchesExactly(), matches() and pick() then
 * compare the scan with the codes of items.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "features/scanning/scanned_code.h"

namespace tovera {
namespace {

using std::nullopt;
using Codes = std::vector<std::string>;

const std::string gs = "\x1D";
// 9501101530003 as a GTIN-14, and the same item in a case (indicator 1).
const std::string unit = "09501101530003";
// The indicator changes the check digit: it adds 1 x 3 to the weighted sum of 47, and 50 needs a 0
// where 47 needed a 3.
const std::string caseOfUnits = "19501101530000";

std::string describe(const ScannedCode& code) {
    std::string shown = "text=" + code.text() + " candidates=" + std::to_string(code.candidates().size());
    for (const std::string& batch : code.batches()) shown += " batch:" + batch;
    return shown;
}

TEST(ScannedCodeTest, ReadsEveryShapeOfScan) {
    struct Case {
        const char* name;
        std::string input;
        std::string text;
        // The number of ways the scan can be read as GS1 elements. Zero means it is kept as plain
        // text only, with no GTIN, expiry, batch or price.
        std::size_t candidates;
        std::optional<std::string> gtin;
        std::optional<std::string> expiry;
        // The batch of the first reading, given even when other readings disagree; batches lists
        // the alternatives.
        std::optional<std::string> batch;
        std::optional<std::string> price;
        std::vector<std::string> batches;
    };
    // A price takes its decimals from the last digit of its AI: (3922)1234 is 12.34 and (3923)5 is
    // 0.005. For 393n the first three digits are the currency, so (3932)8181234 is also 12.34, and
    // 818 alone leaves no amount. A bad date such as 17251301 only drops the expiry; the reading
    // and its GTIN stay. An expiry found in just one of two readings is not reported, as with
    // 10AB17250101, where the second reading takes those digits into the batch.
    const std::vector<Case> cases{
        {"AIM identifier dropped, day 00 is the month's last day", "]C101" + unit + "17250600" + "10AB12",
         "01" + unit + "17250600" + "10AB12", 1, unit, "2025-06-30", "AB12", nullopt, {"AB12"}},
        {"batch and serial run together: both readings kept", "01" + unit + "10ABC21XYZ", "01" + unit + "10ABC21XYZ",
         2, unit, nullopt, "ABC", nullopt, {"ABC", "ABC21XYZ"}},
        {"a GS after the batch leaves one reading", "01" + unit + "10ABC" + gs + "21XYZ",
         "01" + unit + "10ABC" + gs + "21XYZ", 1, unit, nullopt, "ABC", nullopt, {"ABC"}},
        {"a 13-digit EAN is a plain code", "6223000123454", "6223000123454", 0, nullopt, nullopt, nullopt, nullopt, {}},
        {"13 digits beginning with 01 are too short for AI 01", "0123456789012", "0123456789012", 0, nullopt, nullopt,
         nullopt, nullopt, {}},
        {"bracketed price with two decimals", "(01)" + unit + "(3922)1234", "(01)" + unit + "(3922)1234", 1, unit,
         nullopt, nullopt, "12.34", {}},
        {"bracketed price with a currency", "(01)" + unit + "(3932)8181234", "(01)" + unit + "(3932)8181234", 1, unit,
         nullopt, nullopt, "12.34", {}},
        {"price without decimals loses leading zeros", "(01)" + unit + "(3920)00012", "(01)" + unit + "(3920)00012", 1,
         unit, nullopt, nullopt, "12", {}},
        {"price shorter than its decimals is padded", "(01)" + unit + "(3923)5", "(01)" + unit + "(3923)5", 1, unit,
         nullopt, nullopt, "0.005", {}},
        {"392n is looked at before 390n", "(01)" + unit + "(3902)100(3922)250", "(01)" + unit + "(3902)100(3922)250", 1,
         unit, nullopt, nullopt, "2.50", {}},
        {"a currency amount without digits is no price", "(01)" + unit + "(3932)818", "(01)" + unit + "(3932)818", 1,
         unit, nullopt, nullopt, nullopt, {}},
        {"30 February is no date", "01" + unit + "17240230", "01" + unit + "17240230", 1, unit, nullopt, nullopt,
         nullopt, {}},
        {"29 February of a leap year", "01" + unit + "17240229", "01" + unit + "17240229", 1, unit, "2024-02-29",
         nullopt, nullopt, {}},
        {"day 00 of a leap February", "01" + unit + "17240200", "01" + unit + "17240200", 1, unit, "2024-02-29",
         nullopt, nullopt, {}},
        {"month 13 is no date", "01" + unit + "17251301", "01" + unit + "17251301", 1, unit, nullopt, nullopt, nullopt,
         {}},
        {"readings that disagree on the expiry give none", "01" + unit + "10AB17250101", "01" + unit + "10AB17250101",
         2, unit, nullopt, "AB", nullopt, {"AB", "AB17250101"}},
        {"bracketed without AI 01 keeps its brackets", "(10)ABC(21)X", "(10)ABC(21)X", 0, nullopt, nullopt, nullopt,
         nullopt, {}},
        {"bracketed AI 01 with a wrong check digit", "(01)09501101530004(10)A", "(01)09501101530004(10)A", 0, nullopt,
         nullopt, nullopt, nullopt, {}},
        {"a repeated AI in the plain shape reads nothing", "01" + unit + "10AB" + gs + "10CD",
         "01" + unit + "10AB" + gs + "10CD", 0, nullopt, nullopt, nullopt, nullopt, {}},
        {"a repeated AI in brackets keeps the last value", "(01)" + unit + "(10)AB(10)CD",
         "(01)" + unit + "(10)AB(10)CD", 1, unit, nullopt, "CD", nullopt, {"CD"}},
        {"GS removed from bracketed values, nothing else", "(01)" + unit + "(10)A" + gs + "B ",
         "(01)" + unit + "(10)A" + gs + "B", 1, unit, nullopt, "AB", nullopt, {"AB"}},
        {"leading GS and white space are allowed", " \t" + gs + "01" + unit + "10X\n", gs + "01" + unit + "10X", 1,
         unit, nullopt, "X", nullopt, {"X"}},
        {"text after a GS that is no AI is ignored once a batch is read", "01" + unit + "10AB" + gs + "ZZZ",
         "01" + unit + "10AB" + gs + "ZZZ", 1, unit, nullopt, "AB", nullopt, {"AB"}},
        {"text after a GS that is no AI without a batch", "01" + unit + "17250101" + gs + "ZZ",
         "01" + unit + "17250101" + gs + "ZZ", 0, nullopt, nullopt, nullopt, nullopt, {}},
        {"a four-digit AI between fixed values", "01" + unit + "3103000150" + "17250101",
         "01" + unit + "3103000150" + "17250101", 1, unit, "2025-01-01", nullopt, nullopt, {}},
        {"a space is outside the GS1 character set", "01" + unit + "10A B", "01" + unit + "10A B", 0, nullopt, nullopt,
         nullopt, nullopt, {}},
        {"a Data Matrix identifier on a plain text", "]d2HELLO", "HELLO", 0, nullopt, nullopt, nullopt, nullopt, {}},
        {"a bracket without digits is no element", "(x)" + unit, "(x)" + unit, 0, nullopt, nullopt, nullopt, nullopt,
         {}},
        {"white space only", " \u00A0 ", "", 0, nullopt, nullopt, nullopt, nullopt, {}},
    };
    for (const Case& c : cases) {
        const ScannedCode code = ScannedCode::parse(c.input);
        EXPECT_EQ(code.text(), c.text) << c.name;
        EXPECT_EQ(code.candidates().size(), c.candidates) << c.name << ": " << describe(code);
        EXPECT_EQ(code.gtin(), c.gtin) << c.name;
        EXPECT_EQ(code.expiry(), c.expiry) << c.name;
        EXPECT_EQ(code.batch(), c.batch) << c.name;
        EXPECT_EQ(code.price(), c.price) << c.name;
        EXPECT_EQ(code.batches(), c.batches) << c.name;
        // A scan without a batch counts as sure too: there is nothing to choose between.
        EXPECT_EQ(code.batchSure(), c.batches.size() <= 1) << c.name;
    }
}

// As long as a scan is read: many distinct AIs, the batch repeated last.
std::string bracketedOfLength(std::size_t length) {
    std::string text = "(01)" + unit + "(10)AB";
    // Each added element is 7 characters long and the closing (10)CD is 6, so the loop stops when
    // both no longer fit. The length asked for must be at least 30: 24 for the opening text and 6
    // for the closing one.
    for (int ai = 7000; text.size() + 7 + 6 <= length; ++ai) text += "(" + std::to_string(ai) + ")X";
    text += "(10)CD";
    // At most six characters are left to fill. They lengthen the last batch value, so the text has
    // the exact length without a further element.
    text.append(length - text.size(), 'Y');
    return text;
}

TEST(ScannedCodeTest, ALongBracketedScanIsReadUpToTheBound) {
    const ScannedCode longest = ScannedCode::parse(bracketedOfLength(ScannedCode::kMostGs1Characters));
    ASSERT_EQ(longest.candidates().size(), 1u);
    const Gs1Reading& reading = longest.candidates()[0];
    EXPECT_GT(reading.entries().size(), 400u);
    // The second (10) replaces the value AB but not the position: the entry stays right after 01,
    // and the batch below is the later value.
    EXPECT_EQ(reading.entries()[1].first, "10") << "a repeated AI keeps its first place";
    // The six Y are the filling from bracketedOfLength(), so this value depends on
    // kMostGs1Characters: a different bound can leave a different number of them.
    EXPECT_EQ(longest.batch(), "CDYYYYYY");
    EXPECT_EQ(std::count_if(reading.entries().begin(), reading.entries().end(),
                            [](const Gs1Reading::Entry& entry) { return entry.first == "10"; }),
              1);

    const std::string tooLong = bracketedOfLength(ScannedCode::kMostGs1Characters + 1);
    // One character over the bound and the scan is not read as GS1 at all: the text is kept whole,
    // not cut to the part that would fit.
    const ScannedCode plain = ScannedCode::parse(tooLong);
    EXPECT_TRUE(plain.candidates().empty());
    EXPECT_EQ(plain.text(), tooLong);
    EXPECT_EQ(plain.batch(), nullopt);
}

TEST(ScannedCodeTest, CandidatesKeepTheSerialOnlyInTheirReadings) {
    const ScannedCode code = ScannedCode::parse("01" + unit + "10ABC21XYZ");
    ASSERT_EQ(code.candidates().size(), 2u);
    // The reading that ends the batch earliest comes first, which is why batch() gives ABC and not
    // ABC21XYZ for this scan.
    const Gs1Reading& first = code.candidates()[0];
    ASSERT_EQ(first.entries().size(), 3u);
    EXPECT_EQ(*first.find("10"), "ABC");
    EXPECT_EQ(*first.find("21"), "XYZ");
    EXPECT_EQ(*code.candidates()[1].find("10"), "ABC21XYZ");
    EXPECT_FALSE(code.candidates()[1].has("21"));
}

TEST(ScannedCodeTest, WithBatchNarrowsToTheChosenReading) {
    const ScannedCode code = ScannedCode::parse("01" + unit + "10AB17250101");

    // Returns a narrowed copy and leaves code as it was, so the calls below can start from both
    // readings again.
    const ScannedCode chosen = code.withBatch("AB17250101");
    EXPECT_EQ(chosen.candidates().size(), 1u);
    EXPECT_EQ(chosen.text(), code.text());
    EXPECT_EQ(chosen.gtin(), unit);
    EXPECT_EQ(chosen.batch(), "AB17250101");
    EXPECT_EQ(chosen.batches(), Codes{"AB17250101"});
    EXPECT_TRUE(chosen.batchSure());
    // In this reading 17250101 belongs to the batch, so no expiry is left; choosing AB instead
    // turns the same digits into 2025-01-01.
    EXPECT_EQ(chosen.expiry(), nullopt);

    const ScannedCode other = code.withBatch("AB");
    EXPECT_EQ(other.expiry(), "2025-01-01");

    // A batch that no reading has changes nothing, so a wrong choice does not lose the readings.
    const ScannedCode unknown = code.withBatch("ZZ");
    EXPECT_EQ(unknown.candidates().size(), 2u);
    EXPECT_EQ(unknown.batches(), code.batches());
}

TEST(ScannedCodeTest, WithBatchReadsExpiryAndPriceOfTheRemainingReading) {
    // Every place where 13, 17 or 21 could begin is a reading of its own.
    const ScannedCode code = ScannedCode::parse("01" + unit + "10AB" + "17250101" + "3922150");
    // The value after 10 is AB172501013922150. Ending the batch at AB leaves 17 and 3922, at
    // AB1725010 it leaves 13 with 922150, at AB17250101392 it leaves 21 with 50, and the last
    // reading takes everything.
    EXPECT_EQ(code.batches(), (Codes{"AB", "AB1725010", "AB17250101392", "AB172501013922150"}));
    // Only the first reading holds a price, and that is enough for price(); expiry() stays empty
    // because the readings do not agree on it.
    EXPECT_EQ(code.price(), "1.50");
    EXPECT_EQ(code.expiry(), nullopt);

    const ScannedCode whole = code.withBatch("AB172501013922150");
    EXPECT_EQ(whole.price(), nullopt);
    EXPECT_EQ(whole.expiry(), nullopt);
    const ScannedCode split = code.withBatch("AB");
    EXPECT_EQ(split.price(), "1.50");
    EXPECT_EQ(split.expiry(), "2025-01-01");
}

TEST(ScannedCodeTest, MatchesStoredCodesExactlyOrAtAnotherPackagingLevel) {
    struct Case {
        const char* name;
        std::string scan;
        Codes codes;
        // True when the numbers are equal apart from leading zeros, or the texts are equal after
        // trimming.
        bool exactly;
        // Also true when the two differ only in packaging level, that is in the indicator and the
        // check digit that follows from it. In the rows below, an exact match is a match as well.
        bool matches;
    };
    // 99501101530006 has a valid check digit (27 + 47 = 74, so 6), which shows that it is turned
    // down for its indicator 9 alone. 19501101530001 fails on its check digit, and 9501101530003
    // is first padded to 14 digits.
    const std::vector<Case> cases{
        {"a case code against the unit's GTIN-13", "01" + caseOfUnits, {"9501101530003"}, false, true},
        {"a case code against itself", "01" + caseOfUnits, {caseOfUnits}, true, true},
        {"stored leading zeros are ignored", "6223000123454", {"0006223000123454"}, true, true},
        {"a text code compares trimmed", "ABC-1", {" ABC-1 "}, true, true},
        {"a text code never matches digits", "ABC-1", {"9501101530003"}, false, false},
        {"a wrong check digit has no packaging levels", "19501101530001", {"9501101530003"}, false, false},
        {"a stored code with letters is no number", "01" + caseOfUnits, {"9501101530003A"}, false, false},
        {"indicator 9 has no packaging levels", "99501101530006", {"09501101530003"}, false, false},
        {"a short number is padded before its forms", "9501101530003", {"19501101530000"}, false, true},
        {"no codes", "9501101530003", {}, false, false},
    };
    for (const Case& c : cases) {
        const ScannedCode code = ScannedCode::parse(c.scan);
        EXPECT_EQ(code.matchesExactly(c.codes), c.exactly) << c.name;
        EXPECT_EQ(code.matches(c.codes), c.matches) << c.name;
    }
}

TEST(ScannedCodeTest, PickPrefersExactMatches) {
    struct Item {
        const char* name;
        Codes codes;
    };
    const std::vector<Item> items{{"unit", {"9501101530003"}}, {"case", {caseOfUnits}}, {"other", {"6223000123454"}}};
    const auto codesOf = [](const Item& item) { return item.codes; };
    const auto names = [](const std::vector<Item>& picked) {
        std::vector<std::string> shown;
        for (const Item& item : picked) shown.emplace_back(item.name);
        return shown;
    };

    // The unit would match at another packaging level, but the exact match on the case leaves it
    // out of the result.
    EXPECT_EQ(names(ScannedCode::parse("01" + caseOfUnits).pick(items, codesOf)), Codes{"case"});
    const std::vector<Item> unitsOnly{items[0], items[2]};
    // With no exact match among the items, those matching at another packaging level are picked,
    // here the unit for a scanned case.
    EXPECT_EQ(names(ScannedCode::parse("01" + caseOfUnits).pick(unitsOnly, codesOf)), Codes{"unit"});
    EXPECT_EQ(names(ScannedCode::parse("HELLO").pick(items, codesOf)), Codes{});
}

}  // namespace
}  // namespace tovera
