/*
 * Checks how a pharmacy's configuration row is turned into a clock, using tables of instants and
 * expected readings. The row's country, day start, summer-time flag and optional periods decide
 * the offset and where a business day begins; the tests read instants as wall times, dates and
 * minutes, then go the other way from a business date and minute to an instant. A further table
 * covers the rows the constructor refuses. The last test uses a fixed clock to tie utc() to now().
 */
#include "main_runtime/write/main_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

ProtocolInstant at(const std::string& text) { return ProtocolInstant::parse(text); }
// Goes through the same parser as at(), then rebuilds a time point from the microsecond count, so
// expected values keep full precision and may be written with any offset the parser takes.
UtcDateTime utcAt(const std::string& text) { return UtcDateTime{std::chrono::microseconds{at(text).microseconds()}}; }

// Leaving periods out omits the key, while passing nullptr stores a JSON null under it. The
// refusal table uses both forms.
Json pharmacyRow(const std::string& country, const std::string& start, bool dst, std::optional<Json> periods = {}) {
    Json row = {{"country_code", country}, {"business_day_start_time", start}, {"dst_enabled", dst}};
    if (periods) row["dst_periods"] = *periods;
    return row;
}

// Without an adjustment the key is absent, and the period then shifts the clock by one hour, as
// the Jordan cases show.
Json period(const std::string& start, const std::string& end, std::optional<Json> adjustment = {}) {
    Json item = {{"start_date", start}, {"end_date", end}};
    if (adjustment) item["adjustment_hours"] = *adjustment;
    return item;
}

TEST(MainPharmacyClockTest, EgyptRuleSwitchesAtItsUtcBoundaries) {
    // The padded lower-case code must be read as EG. No periods are given, so the switches come
    // from the clock's own rule for Egypt.
    const MainPharmacyClock clock(pharmacyRow(" eg ", "00:00", true));
    struct Case {
        const char* utc;
        const char* wall;
    };
    // Each pair of rows sits one second either side of a switch. In spring 22:00Z would be
    // midnight at +02:00 and reads 01:00 at +03:00; in autumn 21:00Z would be midnight at +03:00
    // and falls back to 23:00 on the same date. The 2022 row stays at +02:00 in July although the
    // flag is on.
    const Case cases[] = {
        {"2024-04-25T21:59:59Z", "2024-04-25T23:59:59+02:00"},
        {"2024-04-25T22:00:00Z", "2024-04-26T01:00:00+03:00"},
        {"2024-10-31T20:59:59Z", "2024-10-31T23:59:59+03:00"},
        {"2024-10-31T21:00:00Z", "2024-10-31T23:00:00+02:00"},
        {"2025-04-24T21:59:59Z", "2025-04-24T23:59:59+02:00"},
        {"2025-04-24T22:00:00Z", "2025-04-25T01:00:00+03:00"},
        {"2025-10-30T20:59:59Z", "2025-10-30T23:59:59+03:00"},
        {"2025-10-30T21:00:00Z", "2025-10-30T23:00:00+02:00"},
        {"2022-07-01T12:00:00Z", "2022-07-01T14:00:00+02:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(clock.wallTimeOf(utcAt(c.utc)), c.wall) << c.utc;

    // With the flag off, the Egyptian rule is not applied, so July and January share one offset.
    const MainPharmacyClock standardOnly(pharmacyRow("EG", "00:00", false));
    EXPECT_EQ(standardOnly.wallTimeOf(utcAt("2024-07-01T12:00:00Z")), "2024-07-01T14:00:00+02:00");
    EXPECT_EQ(standardOnly.wallTimeOf(utcAt("2024-01-01T12:00:00Z")), "2024-01-01T14:00:00+02:00");
}

TEST(MainPharmacyClockTest, InstantsBeforeTheStartTimeBelongToThePreviousBusinessDay) {
    const MainPharmacyClock clock(pharmacyRow("SA", " 06:00 ", false));
    struct Case {
        const char* utc;
        const char* calendarDate;
        const char* businessDate;
        int minute;
    };
    // The minute is local time less the day start, plus 1440 when that is negative: 21:30Z is
    // 00:30 on 11 March, and 30 - 360 + 1440 = 1110 of the 10th. The 1969 row lies before the
    // epoch, where rounding down differs from dropping the fraction: it must stay at 02:59 local,
    // minute 1259, and not reach 03:00, minute 1260.
    const Case cases[] = {
        {"2024-03-10T02:59:00Z", "2024-03-10", "2024-03-09", 1439},
        // Whole milliseconds are taken rounded down.
        {"2024-03-10T02:59:59.999999Z", "2024-03-10", "2024-03-09", 1439},
        {"2024-03-10T03:00:00Z", "2024-03-10", "2024-03-10", 0},
        {"2024-03-10T05:59:59+03:00", "2024-03-10", "2024-03-09", 1439},
        {"2024-03-10T21:30:00Z", "2024-03-11", "2024-03-10", 1110},
        {"1969-12-31T23:59:59.9995Z", "1970-01-01", "1969-12-31", 1259},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clock.calendarDate(at(c.utc)), c.calendarDate) << c.utc;
        EXPECT_EQ(clock.businessDate(at(c.utc)), c.businessDate) << c.utc;
        EXPECT_EQ(clock.minuteOfBusinessDay(at(c.utc)), c.minute) << c.utc;
    }
    EXPECT_EQ(clock.dayStart(), "06:00");
    // Seconds are allowed in the configured start but left out of the text that dayStart()
    // returns.
    EXPECT_EQ(MainPharmacyClock(pharmacyRow("GB", "07:30:45", false)).dayStart(), "07:30");
}

TEST(MainPharmacyClockTest, ConfiguredPeriodsShiftTheOffsetOnTheirDates) {
    // Three adjoining periods with different shifts: the default hour, half an hour, and an eighth
    // of an hour, which does not come to whole minutes.
    const Json periods = Json::array({period("2025-03-01", "2025-10-31"), period("2025-11-01", "2025-11-30", 0.5),
                                      period("2025-12-01", "2025-12-31", 0.125)});
    const MainPharmacyClock jordan(pharmacyRow("JO", "00:00", true, periods));
    struct Case {
        const char* utc;
        const char* wall;
    };
    const Case cases[] = {
        {"2025-02-28T20:59:59Z", "2025-02-28T23:59:59+03:00"},
        // The period's date is read in standard time: 21:00Z is 1 March there.
        {"2025-02-28T21:00:00Z", "2025-03-01T01:00:00+04:00"},
        {"2025-06-01T00:00:00Z", "2025-06-01T04:00:00+04:00"},
        {"2025-11-15T00:00:00Z", "2025-11-15T03:30:00+03:30"},
        // 3.125 hours is 187.5 minutes, rounded away from zero.
        {"2025-12-15T00:00:00Z", "2025-12-15T03:08:00+03:08"},
        {"2026-01-15T00:00:00Z", "2026-01-15T03:00:00+03:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(jordan.wallTimeOf(utcAt(c.utc)), c.wall) << c.utc;

    // Periods count only while summer time is enabled.
    const MainPharmacyClock disabled(pharmacyRow("JO", "00:00", false, periods));
    EXPECT_EQ(disabled.wallTimeOf(utcAt("2025-06-01T00:00:00Z")), "2025-06-01T03:00:00+03:00");

    // A negative adjustment checks rounding on the other side of zero: -5.125 hours is -307.5
    // minutes, which becomes -308, or -05:08. Noon UTC then reads 06:52.
    const MainPharmacyClock us(pharmacyRow("US", "00:00", true,
                                           Json::array({period("2025-03-09", "2025-11-01", -0.125)})));
    EXPECT_EQ(us.wallTimeOf(utcAt("2025-01-15T12:00:00Z")), "2025-01-15T07:00:00-05:00");
    EXPECT_EQ(us.wallTimeOf(utcAt("2025-06-15T12:00:00Z")), "2025-06-15T06:52:00-05:08");
    EXPECT_EQ(MainPharmacyClock(pharmacyRow("US", "00:00", false)).wallTimeOf(utcAt("2025-06-15T12:00:00Z")),
              "2025-06-15T07:00:00-05:00");
}

TEST(MainPharmacyClockTest, WallTimeNamesTheMinuteOfABusinessDay) {
    struct Case {
        Json row;
        const char* date;
        int minute;
        const char* text;
        const char* utc;
    };
    // The period ends on 31 October, so with a day start of 08:00 its last business day runs over
    // into a date outside the period.
    const Json jordanSummer = Json::array({period("2025-03-01", "2025-10-31")});
    // Minutes count from the day start on the wall and may pass 1439: 1470 from midnight on 31
    // October is 00:30 on 1 November. For Jordan, 08:00 plus 960 minutes is midnight on 1
    // November, outside the period and so at +03:00, while minute 959 is still at +04:00. Those
    // neighbouring minutes are 61 minutes apart as instants.
    const Case cases[] = {
        {pharmacyRow("EG", "00:00", true), "2024-05-02", 570, "2024-05-02T09:30:00+03:00", "2024-05-02T06:30:00Z"},
        // The lost spring hour reads an hour later than asked.
        {pharmacyRow("EG", "00:00", true), "2024-04-26", 30, "2024-04-26T01:30:00+03:00", "2024-04-25T22:30:00Z"},
        // The repeated autumn hour names its first, summer-time reading.
        {pharmacyRow("EG", "00:00", true), "2024-10-31", 1410, "2024-10-31T23:30:00+03:00", "2024-10-31T20:30:00Z"},
        {pharmacyRow("EG", "00:00", true), "2024-10-31", 1470, "2024-11-01T00:30:00+02:00", "2024-10-31T22:30:00Z"},
        {pharmacyRow("EG", "00:00", false), "2024-05-02", 570, "2024-05-02T09:30:00+02:00", "2024-05-02T07:30:00Z"},
        // Minute 1439 of a day that starts at six is on the next calendar date.
        {pharmacyRow("SA", "06:00", false), "2024-03-09", 1439, "2024-03-10T05:59:00+03:00", "2024-03-10T02:59:00Z"},
        {pharmacyRow("JO", "08:00", true, jordanSummer), "2025-10-31", 960, "2025-11-01T00:00:00+03:00",
         "2025-10-31T21:00:00Z"},
        {pharmacyRow("JO", "08:00", true, jordanSummer), "2025-10-31", 959, "2025-10-31T23:59:00+04:00",
         "2025-10-31T19:59:00Z"},
    };
    for (const Case& c : cases) {
        const PharmacyWallTime wall = MainPharmacyClock(c.row).wallTime(c.date, c.minute);
        EXPECT_EQ(wall.text, c.text) << c.date << " " << c.minute;
        // The instant is checked as well as the text, because both are returned and each could be
        // wrong alone.
        EXPECT_EQ(wall.instant, utcAt(c.utc)) << c.date << " " << c.minute;
    }
}

TEST(MainPharmacyClockTest, RefusesConfigurationsItCannotFollow) {
    struct Case {
        Json row;
        const char* message;
    };
    const char* unsupported = "Unsupported pharmacy time configuration";
    // A missing flag and a flag given as text are both refused; neither is taken as false.
    Json noFlag = pharmacyRow("EG", "00:00", false);
    noFlag.erase("dst_enabled");
    Json textFlag = pharmacyRow("EG", "00:00", false);
    textFlag["dst_enabled"] = "true";
    // Adjustments are bounded: -3 passes, 3.5 does not, a number in quotes is refused, and null is
    // accepted. In the overlap pair the later period comes first, so the check cannot depend on
    // input order; sharing 25 October is an overlap, while starting on the 26th is not. A trailing
    // newline in the start time is trimmed, but a seconds value of 60 is refused.
    const Case cases[] = {
        {pharmacyRow("TR", "00:00", false), unsupported},
        {pharmacyRow("", "00:00", false), unsupported},
        {Json{{"business_day_start_time", "00:00"}, {"dst_enabled", false}}, unsupported},
        {pharmacyRow("EG", "24:00", false), unsupported},
        {pharmacyRow("EG", "6:00", false), unsupported},
        {pharmacyRow("EG", "06:00:60", false), unsupported},
        {pharmacyRow("EG", "06:00\n", false), "accepted"},
        {noFlag, unsupported},
        {textFlag, unsupported},
        {Json::array(), unsupported},
        {pharmacyRow("JO", "00:00", true, Json::object()), "DST periods array required"},
        {pharmacyRow("JO", "00:00", true, Json::array({1})), "DST period object required"},
        {pharmacyRow("JO", "00:00", true, Json::array({Json{{"end_date", "2025-01-01"}}})),
         "Expected string start_date"},
        {pharmacyRow("JO", "00:00", true, Json::array({Json{{"start_date", "2025-01-01"}, {"end_date", 5}}})),
         "Expected string end_date"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-1-01", "2025-02-01")})), "Expected calendar date"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-02-29", "2025-03-01")})), "Invalid calendar date"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-03-02", "2025-03-01")})), "Invalid DST period"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-03-01", "2025-03-02", 3.5)})),
         "Invalid DST period"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-03-01", "2025-03-02", "1")})),
         "Invalid DST period"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-03-01", "2025-03-02", -3)})), "accepted"},
        {pharmacyRow("JO", "00:00", true, Json::array({period("2025-03-01", "2025-03-02", nullptr)})), "accepted"},
        {pharmacyRow("JO", "00:00", false, nullptr), "accepted"},
        // Periods are inclusive of both dates and checked in date order.
        {pharmacyRow("JO", "00:00", true,
                     Json::array({period("2025-10-25", "2025-12-01"), period("2025-03-30", "2025-10-25")})),
         "Overlapping inclusive DST periods"},
        {pharmacyRow("JO", "00:00", true,
                     Json::array({period("2025-10-26", "2025-12-01"), period("2025-03-30", "2025-10-25")})),
         "accepted"},
        // Checked whether or not summer time is enabled.
        {pharmacyRow("EG", "00:00", false, Json::object()), "DST periods array required"},
    };
    for (const Case& c : cases) {
        // Constructing the clock is enough to trigger every refusal, so a bad row is caught before
        // any time is asked for. The dumped row labels a failing case.
        EXPECT_EQ(test::formatRefusal([&c] { MainPharmacyClock clock(c.row); }), c.message) << c.row.dump();
    }
}

// Supplies only now(), so the utc() it inherits can be checked against a known instant. The text
// is parsed at each call to now(), not in the constructor.
class FixedClock final : public MainClock {
public:
    explicit FixedClock(std::string text) : text_(std::move(text)) {}
    ProtocolInstant now() const override { return ProtocolInstant::parse(text_); }

private:
    std::string text_;
};

TEST(MainClockTest, UtcIsTheSameInstantAsNow) {
    const FixedClock clock("2024-05-02T09:30:00.250001+03:00");
    // The fraction ends in a single microsecond, so a conversion that went through milliseconds
    // would fail here.
    EXPECT_EQ(clock.utc(), utcAt("2024-05-02T06:30:00.250001Z"));

    const ProtocolInstant now = SystemMainClock().now();
    // The system time cannot be predicted, so its form is checked: 27 characters fit a UTC text
    // with six fraction digits, like 2024-05-02T06:30:00.250001Z. ASSERT stops the test on a wrong
    // length, so back() is not called on an empty string.
    ASSERT_EQ(now.text().size(), 27u) << now.text();
    EXPECT_EQ(now.text().back(), 'Z');
    // Parsing the text again must give the same microsecond count, so the text form loses nothing
    // of the instant.
    EXPECT_EQ(ProtocolInstant::parse(now.text()).microseconds(), now.microseconds());
}

}  // namespace
}  // namespace tovera
