/*
 * Checks the texts shown for amounts, dates, times, counts and writing direction, mostly by tables
 * that pair an input with the text expected. Many of the functions take the language as a flag;
 * daysLeft reads the language in force, so its test needs the look fixture and switches the
 * language halfway. Input that a decimal or date formatter can't read comes back unchanged, which
 * the tables check beside the good cases. Tests on the local clock build their moments from local
 * time, so they don't depend on the computer's zone.
 */
#include "ui/display_formats.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include "protocol/core/exact_values.h"
#include "ui/counted_words.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

// The literals hold Arabic and raw UTF-8 bytes, so they have to be decoded as UTF-8; read as
// Latin-1, each byte would become a character of its own.
QString q(const char* text) { return QString::fromUtf8(text); }

// The fraction is the least number of places, not a limit. With 2, "1234.5000" loses two zeros and
// stops at "1,234.50", while "12.3456" keeps its four places. With 0, the point goes too once
// nothing but zeros followed it: "1234.000" gives "1,234". Leading zeros stay and count as digits
// when grouping.
TEST(DisplayDecimal, DropsZerosDownToTheFractionPadsAndGroupsWithoutRounding) {
    struct Case {
        const char* text;
        int fraction;
        const char* shown;
    };
    const Case cases[] = {
        {"1234.5000", 2, "1,234.50"},
        {"1234", 2, "1,234.00"},
        {"-0.5", 2, "-0.50"},
        {"12.3456", 2, "12.3456"},
        {"0.000", 2, "0.00"},
        {"-1234567.1", 2, "-1,234,567.10"},
        {"1234.000", 0, "1,234"},
        {"1234.5000", 0, "1,234.5"},
        {"2.000000", 0, "2"},
        {"1.500000", 0, "1.5"},
        {"0001234.10", 2, "0,001,234.10"},
        // Not a plain decimal: back as it came.
        {"1,234.50", 2, "1,234.50"},
        {"+12.5", 2, "+12.5"},
        {"", 2, ""},
        {" 12", 2, " 12"},
        {"1e3", 2, "1e3"},
        {"12.", 2, "12."},
        {".5", 2, ".5"},
        {"-", 2, "-"},
        {"--1", 2, "--1"},
        {"1.2.3", 2, "1.2.3"},
        {"١٢٣", 2, "١٢٣"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayDecimal(q(c.text), c.fraction), q(c.shown)) << c.text << " fraction " << c.fraction;
    }
}

// Groups are counted from the right: the seven digits of "0001234" split as 0,001,234. A sign,
// space or letter anywhere leaves the text ungrouped, so a signed number has to come here without
// its sign.
TEST(GroupDigits, PutsCommasBetweenGroupsOfThreeOfDigitOnlyTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"1", "1"},       {"123", "123"},           {"1234", "1,234"},
        {"007", "007"},   {"0001234", "0,001,234"}, {"1234567", "1,234,567"}, {"12a4", "12a4"},
        {"-1234", "-1234"}, {"1 234", "1 234"},
    };
    for (const auto& [text, grouped] : cases) EXPECT_EQ(groupDigits(q(text)), q(grouped)) << text;
}

// The sign is changed in the text itself, so the places stay as written: "12.50" gives "-12.50".
// Spaces around a number are dropped. Zero loses a sign it had, "-0.00" giving "0.00", and a text
// with a plus or with commas is not read as a number.
TEST(NegatedDecimal, TurnsTheSignOverAndLeavesZeroWithout) {
    const std::pair<const char*, const char*> cases[] = {
        {"12.50", "-12.50"}, {"-3", "3"},     {" 4500 ", "-4500"}, {"0", "0"},     {"0.0000", "0.0000"},
        {"-0.00", "0.00"},   {"", ""},        {"1,200", "1,200"},  {"+5", "+5"},   {"abc", "abc"},
    };
    for (const auto& [text, negated] : cases) EXPECT_EQ(negatedDecimal(q(text)), q(negated)) << text;
    // Taken off an amount, money reads as the formatter writes any negative amount; zero has no sign.
    EXPECT_EQ(displayMoney(q("EGP"), negatedDecimal(q("15")), false), q("EGP -15.00"));
    EXPECT_EQ(displayMoney(q("EGP"), negatedDecimal(q("0")), false), q("EGP 0.00"));
}

// English puts the currency code before the amount. Arabic puts it after, and writes EGP with its
// Arabic abbreviation while USD keeps its code. An empty amount still leaves the currency and its
// space, as in "EGP ".
TEST(DisplayMoney, PlacesTheCurrencyByLanguage) {
    struct Case {
        const char* currency;
        const char* amount;
        bool arabic;
        const char* shown;
    };
    const Case cases[] = {
        {"EGP", "1500.5", false, "EGP 1,500.50"},
        {"EGP", "1500.5", true, "1,500.50 ج.م"},
        {"USD", "3", true, "3.00 USD"},
        {"USD", "3", false, "USD 3.00"},
        {"EGP", "", false, "EGP "},
        {"EGP", "", true, " ج.م"},
        {"EGP", "-12.3400", false, "EGP -12.34"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayMoney(q(c.currency), q(c.amount), c.arabic), q(c.shown)) << c.amount << " " << c.arabic;
    }
}

// An exact Money value must read as the same amount given as text does: padded to two places, with
// further places kept, so 1234567.8912 shows all four.
TEST(DisplayMoney, ShowsExactMoneyAndNoMoneyAlike) {
    EXPECT_EQ(displayMoney(q("EGP"), Money("1500.5"), true), q("1,500.50 ج.م"));
    EXPECT_EQ(displayMoney(q("EGP"), Money("1234567.8912"), false), q("EGP 1,234,567.8912"));
    EXPECT_EQ(displayMoney(q("EGP"), Money("-0.5"), false), q("EGP -0.50"));
}

// A day is shown only if the calendar has it: 2000 is divisible by 400 and has a 29 February, 1900
// is not and has none. The year is written as a number, so 0999 shows as 999. A day followed by a
// time is refused here, though formatMonthYear takes it.
TEST(FormatBusinessDate, ShowsRealDaysAndReturnsEverythingElseUnchanged) {
    struct Case {
        const char* day;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"2025-03-07", "7 Mar 2025", "7 مارس 2025"},
        {"2024-02-29", "29 Feb 2024", "29 فبراير 2024"},
        {"0999-01-01", "1 Jan 999", "1 يناير 999"},
        {"2000-02-29", "29 Feb 2000", "29 فبراير 2000"},
        {"2024-12-31", "31 Dec 2024", "31 ديسمبر 2024"},
        // The calendar would move these to another day.
        {"2023-02-29", "2023-02-29", "2023-02-29"},
        {"1900-02-29", "1900-02-29", "1900-02-29"},
        {"2024-04-31", "2024-04-31", "2024-04-31"},
        {"2024-02-30", "2024-02-30", "2024-02-30"},
        {"2024-00-10", "2024-00-10", "2024-00-10"},
        {"2024-13-01", "2024-13-01", "2024-13-01"},
        {"2024-01-00", "2024-01-00", "2024-01-00"},
        // Not the shape of a day.
        {"2024-2-9", "2024-2-9", "2024-2-9"},
        {"2024-02-09T10:00", "2024-02-09T10:00", "2024-02-09T10:00"},
        {"", "", ""},
        {"yesterday", "yesterday", "yesterday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatBusinessDate(q(c.day), false), q(c.english)) << c.day;
        EXPECT_EQ(formatBusinessDate(q(c.day), true), q(c.arabic)) << c.day;
    }
}

// The text must begin with a full day, but more may follow it. The year is kept as written, so
// 0999 keeps its zero, unlike in formatBusinessDate. A month of 00 or 13 returns the whole text,
// and "2024-03" is too short to count.
TEST(FormatMonthYear, ReadsTheMonthAndYearOfATextThatBeginsWithADay) {
    struct Case {
        const char* text;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"2024-03-15", "Mar 2024", "مارس 2024"},
        {"2024-03-15T10:00", "Mar 2024", "مارس 2024"},
        {"0999-11-01", "Nov 0999", "نوفمبر 0999"},
        {"2024-13-15", "2024-13-15", "2024-13-15"},
        {"2024-00-15", "2024-00-15", "2024-00-15"},
        {"Mar 2024", "Mar 2024", "Mar 2024"},
        {"24-03-15", "24-03-15", "24-03-15"},
        {"2024-03", "2024-03", "2024-03"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMonthYear(q(c.text), false), q(c.english)) << c.text;
        EXPECT_EQ(formatMonthYear(q(c.text), true), q(c.arabic)) << c.text;
    }
}

TEST(MonthNames, FollowTheCalendarInBothLanguages) {
    const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* arabic[] = {"يناير", "فبراير", "مارس",  "أبريل",  "مايو",   "يونيو",
                            "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
    // Months are numbered from 1, the arrays from 0.
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(monthName(month, false), q(english[month - 1]));
        EXPECT_EQ(monthName(month, true), q(arabic[month - 1]));
    }
}

// Turns a local date-time into an instant. The change to UTC comes first because the ISO text of a
// UTC time ends in Z; the text of a plain local time carries no zone, and the moment would be
// lost.
ProtocolInstant instantAt(const QDateTime& local) {
    return ProtocolInstant::parse(local.toUTC().toString(Qt::ISODate).toStdString());
}

TEST(LocalTimes, ShowTheLocalClockAndTheYearOnlyWhenItIsNotThisOne) {
    const int thisYear = QDate::currentDate().year();
    const QDateTime thisYearMorning(QDate(thisYear, 3, 5), QTime(14, 7), Qt::LocalTime);
    // The last day of the year before: the year in the date decides, however few days ago it was.
    const QDateTime lastNewYearsEve(QDate(thisYear - 1, 12, 31), QTime(9, 5), Qt::LocalTime);

    EXPECT_EQ(formatLocalTime(instantAt(thisYearMorning)), q("14:07"));
    EXPECT_EQ(formatLocalDayTime(instantAt(thisYearMorning), false), q("5 Mar 14:07"));
    EXPECT_EQ(formatLocalDayTime(instantAt(thisYearMorning), true), q("5 مارس 14:07"));
    EXPECT_EQ(formatLocalDayTime(instantAt(lastNewYearsEve), false),
              QStringLiteral("31 Dec %1 09:05").arg(thisYear - 1));
}

// A date-time shows the wall clock of the zone it carries, not the computer's: 22:41 UTC at three hours ahead.
TEST(DateTimeTexts, ShowTheWallClockOfTheirOwnZone) {
    // 22:41:30 plus three hours is 01:41:30 on 2 March, so the day moves along with the hour. The
    // half minute is dropped, not rounded up to 01:42.
    const QDateTime ahead = QDateTime(QDate(2025, 3, 1), QTime(22, 41, 30), Qt::UTC).toOffsetFromUtc(3 * 3600);
    EXPECT_EQ(formatClockTime(ahead), q("01:41"));
    EXPECT_EQ(formatDate(ahead, false), q("2 Mar 2025"));
    EXPECT_EQ(formatDateAndTime(ahead, false), q("2 Mar 2025 01:41"));
    EXPECT_EQ(formatDateAndTime(ahead, true), q("2 مارس 2025 01:41"));
    // Today is passed in, one year later on the same day and month, so the year alone makes the
    // difference.
    EXPECT_EQ(formatDayTime(ahead, QDate(2026, 3, 2), false), q("2 Mar 2025 01:41")) << "another year than today's";
}

// The year shows when the date-time's year is not today's at the pharmacy: around its new year, three hours
// ahead of UTC, the pharmacy's today and UTC's fall in different years.
TEST(DateTimeTexts, ShowTheYearOnlyWhenItIsNotThePharmacysYear) {
    // The Z makes the text a UTC moment, and the offset then moves its clock and date without
    // moving the moment. That is why date() in the loop below gives the pharmacy's today and not
    // UTC's.
    const auto atPharmacy = [](const char* utc) {
        return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toOffsetFromUtc(3 * 3600);
    };
    // With now at 21:30 UTC, the pharmacy's clock reads 00:30 on 1 January 2026. 22:41 UTC is
    // 01:41 that same day, so no year shows; 20:00 UTC is 23:00 on 31 December 2025, so 2025
    // shows. With now at 20:00 UTC, today is still in 2025 and the two results swap.
    struct Case {
        const char* at;
        const char* now;
        bool arabic;
        const char* shown;
    };
    const Case cases[] = {
        // 1 January at the pharmacy, still 31 December by UTC.
        {"2025-12-31T22:41:00Z", "2025-12-31T21:30:00Z", false, "1 Jan 01:41"},
        {"2025-12-31T22:41:00Z", "2025-12-31T21:30:00Z", true, "1 يناير 01:41"},
        {"2025-12-31T20:00:00Z", "2025-12-31T21:30:00Z", false, "31 Dec 2025 23:00"},
        // An hour before the pharmacy's new year.
        {"2025-12-31T20:00:00Z", "2025-12-31T20:00:00Z", false, "31 Dec 23:00"},
        {"2025-12-31T22:41:00Z", "2025-12-31T20:00:00Z", false, "1 Jan 2026 01:41"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(formatDayTime(atPharmacy(each.at), atPharmacy(each.now).date(), each.arabic), q(each.shown))
            << each.at << " at " << each.now;
    }
}

TEST(LocalTimes, ReadMicrosecondsBeforeTheEpochDownwards) {
    // 1969-12-31T23:59:59.999500Z is still the minute 23:59 in UTC.
    const ProtocolInstant instant = ProtocolInstant::parse("1969-12-31T23:59:59.9995Z");
    // The instant lies 500 microseconds before the epoch. Divided by 1000 toward zero, that gives
    // millisecond 0, which is already 00:00 in UTC; rounded down it gives -1, still within 23:59.
    // The expected text is taken in local time, so the test holds in any zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(-1, Qt::LocalTime);
    EXPECT_EQ(formatLocalTime(instant), local.toString(QStringLiteral("HH:mm")));
}

using DaysLeft = test::LookTest;

// Arabic has words of their own for one and two days, without a digit. 3 to 10 take one plural and
// 11 another form. From 100 on the last two digits decide: 365 goes by its 65, while 100 and 102
// take the plain singular.
TEST_F(DaysLeft, CountsInTheLanguageInForceWithArabicNumberForms) {
    struct Case {
        int days;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {-3, "Expired", "منتهي الصلاحية"},
        {-1, "Expired", "منتهي الصلاحية"},
        {0, "Today", "اليوم"},
        {1, "1 day", "يوم واحد"},
        {2, "2 days", "يومان"},
        {3, "3 days", "3 أيام"},
        {10, "10 days", "10 أيام"},
        {11, "11 days", "11 يومًا"},
        {100, "100 days", "100 يوم"},
        {102, "102 days", "102 يوم"},
        {365, "365 days", "365 يومًا"},
    };
    for (const Case& c : cases) EXPECT_EQ(daysLeft(c.days), q(c.english)) << c.days;
    // daysLeft takes no language, so the English loop has to run before this switch; it relies on
    // the fixture starting in English.
    show("ar", false);
    for (const Case& c : cases) EXPECT_EQ(daysLeft(c.days), q(c.arabic)) << c.days;
}

// The value is rounded to two places but written with four: "48.2456" becomes "48.2500". A half
// moves away from zero on both sides, 0.0050 to 0.0100 and -0.0050 to -0.0100. Five places, as in
// "1.23456", are more than money has, so that text comes back unrounded.
TEST(RoundedMoney, ShowsTheOrdersTwoPlacesWithHalvesAwayFromZero) {
    struct Case {
        const char* amount;
        const char* rounded;
    };
    const Case cases[] = {
        {"8.7719", "8.7700"},   {"48.2456", "48.2500"}, {"0.0050", "0.0100"}, {"-0.0050", "-0.0100"},
        {"-8.7749", "-8.7700"}, {"12.5", "12.5000"},    {"90.0000", "90.0000"}, {"0.0049", "0.0000"},
        // Not money: left for the caller to show as it is.
        {"", ""},               {"abc", "abc"},         {"1.23456", "1.23456"},
    };
    for (const Case& c : cases) EXPECT_EQ(roundedMoney(q(c.amount)), q(c.rounded)) << c.amount;
    // The formatter takes the two added zeros off again: "8.7700" reads 8.77.
    EXPECT_EQ(displayMoney(q("EGP"), roundedMoney(q("8.7719")), true), q("8.77 ج.م"));
}

// English needs two forms, Arabic five: one, two, 3 to 10, 11 to 99, and the rest. Above 100 the
// last two digits choose: 103 goes with 3 and 111 with 11, but 101 and 102 take the last form, as
// do 0 and 100.
TEST(CountedWords, TakeTheFormOfTheirNumberInEachLanguage) {
    // %1 is where the number goes, with its commas, as in "1,200 lines". The forms for one, and
    // the Arabic one for two, have no %1 because the words already say the number.
    const EnglishCount english{q("1 line"), q("%1 lines")};
    const ArabicCount arabic{q("سطر واحد"), q("سطران"), q("%1 أسطر"), q("%1 سطرًا"), q("%1 سطر")};
    struct Case {
        std::int64_t count;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {0, "0 lines", "0 سطر"},      {1, "1 line", "سطر واحد"},      {2, "2 lines", "سطران"},
        {3, "3 lines", "3 أسطر"},       {10, "10 lines", "10 أسطر"},    {11, "11 lines", "11 سطرًا"},
        {99, "99 lines", "99 سطرًا"},   {100, "100 lines", "100 سطر"},  {101, "101 lines", "101 سطر"},
        {102, "102 lines", "102 سطر"},  {103, "103 lines", "103 أسطر"}, {111, "111 lines", "111 سطرًا"},
        {1200, "1,200 lines", "1,200 سطر"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countedEnglish(c.count, english), q(c.english)) << c.count;
        EXPECT_EQ(countedArabic(c.count, arabic), q(c.arabic)) << c.count;
    }
}

// Both isolates end with the same mark, U+2069. U+2068 lets the first strong letter inside set the
// direction, while U+2066 fixes it left to right, so a code such as AB-12 keeps its order within
// an Arabic line.
TEST(Isolates, EncloseTheTextInItsIsolateMarks) {
    EXPECT_EQ(firstStrongIsolate(q("Panadol")), QChar(0x2068) + q("Panadol") + QChar(0x2069));
    EXPECT_EQ(ltrIsolate(q("AB-12")), QChar(0x2066) + q("AB-12") + QChar(0x2069));
    // Empty text still gets both marks, so the result is not empty.
    EXPECT_EQ(firstStrongIsolate(QString()).size(), 2);
}

// Digits, spaces and dashes have no strong direction and are passed over. The Adlam letter takes
// two UTF-16 units in a QString, so the search has to go by whole code points; neither half says
// anything about direction by itself.
TEST(FirstStrongDirection, FollowsTheFirstLetter) {
    struct Case {
        const char* text;
        // Empty when the text has no letter to decide by, which leaves the choice to the caller.
        std::optional<Qt::LayoutDirection> direction;
    };
    const Case cases[] = {
        {"123 Panadol", Qt::LeftToRight},
        {"123 بنادول", Qt::RightToLeft},
        {"12 345", std::nullopt},
        {"", std::nullopt},
        {"-- عربي then Latin", Qt::RightToLeft},
        {"Latin ثم عربي", Qt::LeftToRight},
        {"שלום", Qt::RightToLeft},
        {"ﻻ", Qt::RightToLeft},           // Arabic presentation form
        {"\xF0\x9E\xA4\x80", Qt::RightToLeft},  // Adlam, beyond the basic plane
        {"Ωmega", Qt::LeftToRight},
    };
    for (const Case& c : cases) EXPECT_EQ(firstStrongDirection(q(c.text)), c.direction) << c.text;
}

}  // namespace
}  // namespace tovera
