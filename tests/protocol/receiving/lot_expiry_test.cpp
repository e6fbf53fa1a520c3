/*
 * Checks the expiry of a lot, held as a date, a precision (DAY, MONTH or NONE) and the original
 * text, along with the date rules used for selling. An expiry comes from stored JSON through
 * read() or readMetadata(), from typed text through typed(), or from a date through day(). read()
 * throws on the first rule that fails and takes a strict flag that also ties the date to the
 * original text, while typed() returns an empty optional for text it cannot use. The selling
 * helpers work on plain date strings and pass a missing date through.
 */
#include "protocol/receiving/lot_expiry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

Json triple(Json date, Json precision, Json original) {
    return Json{{"effective_expiry_date", std::move(date)},
                {"expiry_precision", std::move(precision)},
                {"original_expiry_value", std::move(original)}};
}

TEST(LotExpiryRead, NoExpiryReadsAsTheConstant) {
    // Without a second argument read() is lenient; NONE needs null for both the date and the
    // original.
    const LotExpiry expiry = LotExpiry::read(triple(nullptr, "NONE", nullptr));
    EXPECT_EQ(expiry, LotExpiry::none());
    EXPECT_FALSE(expiry.effectiveDate().has_value());
    EXPECT_EQ(expiry.toJson().dump(), triple(nullptr, "NONE", nullptr).dump());
}

TEST(LotExpiryRead, KeepsTheThreeTextsAndWritesThemBack) {
    const Json object = triple("2030-11-30", "MONTH", "2030-11");
    // Passes the strict form because 2030-11-30 is the last day of the month that the original
    // names.
    const LotExpiry expiry = LotExpiry::read(object, true);
    EXPECT_EQ(expiry.effectiveDate(), "2030-11-30");
    EXPECT_EQ(expiry.precision(), "MONTH");
    EXPECT_EQ(expiry.originalValue(), "2030-11");
    EXPECT_EQ(expiry.toJson().dump(), object.dump());
}

// `count` copies of `unit`.
std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int n = 0; n < count; ++n) {
        text += unit;
    }
    return text;
}

TEST(LotExpiryRead, RefusesWithTheFirstFailingRule) {
    // A key that is absent is refused even where null would be accepted, so both objects lose a
    // key instead of getting a null.
    Json noOriginal = triple(nullptr, "NONE", nullptr);
    noOriginal.erase("original_expiry_value");
    Json noDate = triple("2030-11-30", "DAY", "2030-11-30");
    noDate.erase("effective_expiry_date");
    // The date is checked before the original text: 2030-02-30 with original "x" gives the
    // calendar message. Strict reading adds that a DAY original equals the date and that a MONTH
    // date is the last day of the original's month, so 2028-02-28 is refused and 2028-02-29
    // accepted. Lenient reading skips this link and takes "anything" as an original, but the
    // length limit of 32 units holds in both. Sixteen astral characters make 32 units and pass; 17
    // make 34 and do not.
    const struct {
        const char* name;
        Json object;
        bool strict;
        std::string message;
    } cases[] = {
        {"missing original", noOriginal, false, "original_expiry_value required"},
        {"missing date", noDate, false, "effective_expiry_date required"},
        {"precision not text", triple(nullptr, 1, nullptr), false, "Expected string expiry_precision"},
        {"none with date", triple("2030-11-30", "NONE", nullptr), false, "Stock with no expiry has no date"},
        {"none with empty original", triple(nullptr, "NONE", ""), false, "Stock with no expiry has no date"},
        {"date not text", triple(nullptr, "DAY", "2030-11-30"), false, "Expected string effective_expiry_date"},
        {"date shape", triple("2030-11", "DAY", "2030-11"), false, "Expected calendar date"},
        {"date absent from calendar", triple("2030-02-30", "DAY", "x"), false, "Invalid calendar date"},
        {"original not text", triple("2030-11-30", "DAY", nullptr), false, "Expected string original_expiry_value"},
        {"lower-case precision", triple("2030-11-30", "day", "2030-11-30"), false, "Lot expiry/source differs"},
        {"empty original", triple("2030-11-30", "DAY", ""), false, "Lot expiry/source differs"},
        {"33 units lenient", triple("2030-11-30", "DAY", std::string(33, 'x')), false, "Lot expiry/source differs"},
        {"33 units strict", triple("2030-11-30", "DAY", std::string(33, 'x')), true, "Lot expiry/source differs"},
        {"day differs strict", triple("2030-11-29", "DAY", "2030-11-30"), true, "Lot expiry/source differs"},
        {"month on the 1st strict", triple("2030-11-01", "MONTH", "2030-11"), true, "Lot expiry/source differs"},
        {"month before leap end", triple("2028-02-28", "MONTH", "2028-02"), true, "Lot expiry/source differs"},
        {"month other month", triple("2030-12-31", "MONTH", "2030-11"), true, "Lot expiry/source differs"},
        {"day differs lenient", triple("2030-11-29", "DAY", "2030-11-30"), false, "accepted"},
        {"month mid lenient", triple("2031-05-10", "MONTH", "anything"), false, "accepted"},
        {"32 units strict-free", triple("2030-11-30", "DAY", std::string(32, 'x')), false, "accepted"},
        // Code units, not bytes or code points: a letter of two bytes is one
        // unit, a character beyond U+FFFF is two.
        {"32 two-byte letters", triple("2030-11-30", "DAY", repeated("\u0628", 32)), false, "accepted"},
        {"16 astral characters", triple("2030-11-30", "DAY", repeated("\U0001F48A", 16)), false, "accepted"},
        {"17 astral characters", triple("2030-11-30", "DAY", repeated("\U0001F48A", 17)), false,
         "Lot expiry/source differs"},
        {"leap month end", triple("2028-02-29", "MONTH", "2028-02"), true, "accepted"},
        {"day strict", triple("2030-11-30", "DAY", "2030-11-30"), true, "accepted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { LotExpiry::read(c.object, c.strict); }), c.message) << c.name;
    }
}

TEST(LotExpiryRead, MetadataMessageReplacesOnlyTheFormRule) {
    const std::string message = "Invalid initialization expiry metadata";
    // WEEK breaks the rule whose message the caller replaces; in the next check a NONE with a date
    // keeps its own message.
    EXPECT_EQ(formatRefusal([&] { LotExpiry::readMetadata(triple("2030-11-30", "WEEK", "x"), message); }), message);
    EXPECT_EQ(formatRefusal([&] { LotExpiry::readMetadata(triple("2030-11-30", "NONE", nullptr), message); }),
              "Stock with no expiry has no date");
}

TEST(LotExpiryTyped, ReadsDayAndMonthForms) {
    // Spaces and tabs around the text are dropped. A month may come first with a slash or last
    // with a dash, and one digit is enough. The date becomes the last day of that month and the
    // original is rewritten as year and two-digit month: "2/2028" gives 2028-02-29, a leap year,
    // and "2028-02".
    const struct {
        const char* text;
        const char* date;
        const char* precision;
        const char* original;
    } cases[] = {
        {"2030-11-30", "2030-11-30", "DAY", "2030-11-30"},
        {"  2030-11-30\t", "2030-11-30", "DAY", "2030-11-30"},
        {"11/2030", "2030-11-30", "MONTH", "2030-11"},
        {"2030-11", "2030-11-30", "MONTH", "2030-11"},
        {"2/2028", "2028-02-29", "MONTH", "2028-02"},
        {"2030-2", "2030-02-28", "MONTH", "2030-02"},
        {"0000-01", "0000-01-31", "MONTH", "0000-01"},
    };
    for (const auto& c : cases) {
        const auto expiry = LotExpiry::typed(c.text);
        // Must stop the test on failure, since the lines below dereference the optional.
        ASSERT_TRUE(expiry.has_value()) << c.text;
        EXPECT_EQ(expiry->effectiveDate(), c.date) << c.text;
        EXPECT_EQ(expiry->precision(), c.precision) << c.text;
        EXPECT_EQ(expiry->originalValue(), c.original) << c.text;
    }
}

TEST(LotExpiryTyped, GivesNoneForWhatIsNotADate) {
    // Separators are tied to the order: "2030/11" is not read, though "2030-11" and "11/2030" are.
    // Year 0000 is refused with a day but accepted as a month, as the table above shows.
    for (const char* text : {"2030-02-30", "2030-13", "13/2030", "0000-01-15", "30/11/2030", "2030/11", "", "soon",
                             "2030-0", "2030-123", "1/203"}) {
        EXPECT_FALSE(LotExpiry::typed(text).has_value()) << text;
    }
}

TEST(LotExpiryDay, IsTheDateTwiceAndChecksTheCalendar) {
    const LotExpiry expiry = LotExpiry::day("2030-11-30");
    EXPECT_EQ(expiry.effectiveDate(), "2030-11-30");
    EXPECT_EQ(expiry.originalValue(), "2030-11-30");
    EXPECT_EQ(expiry.precision(), "DAY");
    // Unlike typed(), day() throws, and it tells a date missing from the calendar from a text of
    // the wrong shape.
    EXPECT_EQ(formatRefusal([] { LotExpiry::day("2030-11-31"); }), "Invalid calendar date");
    EXPECT_EQ(formatRefusal([] { LotExpiry::day("30/11/2030"); }), "Expected calendar date");
}

TEST(LotExpirySelling, SellsUntilTheMonthEndOnlyWhileItIsAhead) {
    // The first of the month moves to the month end only if the flag is set and that end is still
    // ahead of the third argument: 31 March is ahead of 15 March but not of 10 April, where the
    // stored date stays.
    EXPECT_EQ(LotExpiry::sellsUntil("2025-03-01", true, "2025-03-15"), "2025-03-31");
    EXPECT_EQ(LotExpiry::sellsUntil("2025-03-01", true, "2025-04-10"), "2025-03-01");
    EXPECT_EQ(LotExpiry::sellsUntil("2025-03-01", false, "2025-03-15"), "2025-03-01");
    EXPECT_EQ(LotExpiry::sellsUntil("2025-03-31", true, "2025-03-15"), "2025-03-31");
    EXPECT_EQ(LotExpiry::sellsUntil(std::nullopt, true, "2025-03-15"), std::nullopt);
}

TEST(LotExpirySelling, SellOrderDateMovesFirstOfMonthToItsEnd) {
    // Takes no current date, so unlike sellsUntil() it moves the first of the month even when that
    // month is long past.
    EXPECT_EQ(LotExpiry::sellOrderDate("2025-02-01", true), "2025-02-28");
    EXPECT_EQ(LotExpiry::sellOrderDate("2025-02-28", true), "2025-02-28");
    EXPECT_EQ(LotExpiry::sellOrderDate("2024-02-01", true), "2024-02-29");
    EXPECT_EQ(LotExpiry::sellOrderDate("2025-02-01", false), "2025-02-01");
    EXPECT_EQ(LotExpiry::sellOrderDate(std::nullopt, true), std::nullopt);
}

TEST(LotExpirySelling, CompareDatesPutsNoneLast) {
    std::vector<std::optional<std::string>> dates{std::nullopt, "2025-01-01", "2024-12-31"};
    std::sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return LotExpiry::compareDates(a, b) < 0; });
    EXPECT_EQ(dates, (std::vector<std::optional<std::string>>{"2024-12-31", "2025-01-01", std::nullopt}));
    // Two missing dates must compare equal; std::sort needs an order in which nothing comes before
    // its equal.
    EXPECT_EQ(LotExpiry::compareDates(std::nullopt, std::nullopt), 0);
    EXPECT_GT(LotExpiry::compareDates(std::nullopt, "2025-01-01"), 0);
    EXPECT_LT(LotExpiry::compareDates("2025-01-01", std::nullopt), 0);
}

TEST(LotExpiryMonthDays, MonthEndAndMonthExpiryDay) {
    // Leap years follow the full rule: 2024 has a 29 February, while 2100 divides by 100 but not
    // by 400 and has none.
    EXPECT_EQ(LotExpiry::monthEnd("2024-02-10"), "2024-02-29");
    EXPECT_EQ(LotExpiry::monthEnd("2100-02-10"), "2100-02-28");
    EXPECT_EQ(LotExpiry::monthEnd("2025-12-01"), "2025-12-31");
    // True for the first and for the last day of a month. 28 February counts in 2025 but not in
    // 2024, where the 29th is the last day.
    const struct {
        const char* date;
        bool expected;
    } cases[] = {{"2025-02-01", true}, {"2025-02-28", true}, {"2024-02-28", false},
                 {"2024-02-29", true}, {"2025-02-15", false}, {"2025-04-30", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(monthExpiryDay(c.date), c.expected) << c.date;
    }
}

}  // namespace
}  // namespace tovera
