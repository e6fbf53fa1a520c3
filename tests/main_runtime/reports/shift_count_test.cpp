/*
 * Covers the building blocks of a shift count: reading typed cash and shift ids, finding overlaps,
 * deciding when a shift has started, building the payload to send and reading the server's counts
 * back. Shifts and the clock come from the shared samples; the clock is Riyadh, three hours ahead
 * of UTC, with days starting at 08:00. Times are passed in as fixed instants, so no result depends
 * on when the tests run.
 */
#include "main_runtime/reports/shift_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/reports/shift_count_samples.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::closingShift;

// Commas and outer spaces are dropped wherever they stand, so "1,2,3" reads as 123.00. What
// remains needs at least one digit before the point and, if there is a point, one or two after it.
TEST(ShiftCountTest, CountedCashIsUpToFifteenDigitsAndTwoDecimals) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> hundredths;
    };
    // Fifteen whole digits give 12345678901234500 hundredths, which still fits in 64 bits; a
    // sixteenth digit is refused. Digits of other scripts are refused as well.
    const Case cases[] = {
        {"15,870.00", 1587000},
        {"  15870.00 ", 1587000},
        {"15,870.5", 1587050},
        {"0", 0},
        {"1,2,3", 12300},
        {"123456789012345", 12345678901234500},
        {"1.234", std::nullopt},
        {"-5", std::nullopt},
        {"1e3", std::nullopt},
        {"1234567890123456", std::nullopt},
        {"", std::nullopt},
        {" , ", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"+5", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ReportAmount> read = parseCountedCash(c.typed);
        // Must stop the test on a mismatch, because the next line reads the expected value
        // whenever something was parsed.
        ASSERT_EQ(read.has_value(), c.hundredths.has_value()) << c.typed;
        if (read) EXPECT_EQ(read->hundredths(), *c.hundredths) << c.typed;
    }
}

TEST(ShiftCountTest, ShiftIdsOfAnyOtherShapeAreIgnored) {
    const std::optional<ShiftIdParts> read = parseShiftId("2025-03-01/08:00-14:00");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->businessDate, "2025-03-01");
    EXPECT_EQ(read->from, "08:00");
    EXPECT_EQ(read->to, "14:00");
    // The whole text must match, with two-digit hours and no trailing space; nothing is trimmed or
    // padded.
    for (const char* id : {"2025-03-01/08:00-14:00 ", "2025-03-01/8:00-14:00", "2025-03-01 08:00-14:00",
                           "2025-03-01/08:00/14:00", "25-03-01/08:00-14:00", "2025-03-01/08:00-14:0x", ""}) {
        EXPECT_FALSE(parseShiftId(id)) << id;
    }
}

// Ranges are compared in minutes from the day start, with the end left out. The morning shift is 0
// to 360, so a shift from 12:00, minute 240, overlaps and one from 14:00, minute 360, does not.
TEST(ShiftCountTest, ACountedShiftOverlapsWhenTheirMinutesMeet) {
    const ClosingShift morning = closingShift("08:00", "14:00");
    struct Case {
        std::vector<std::string> saved;
        bool overlaps;
    };
    // A shift's own id is no overlap, so the same shift can be counted again. In the last row the
    // first two entries do not meet the morning, but 13:59 is minute 359 and does, so the search
    // must go past both.
    const Case cases[] = {
        {{"2025-03-01/12:00-20:00"}, true},
        {{"2025-03-01/14:00-20:00"}, false},  // the ranges only touch
        {{"2025-03-01/06:00-08:00"}, false},  // ends at the day start: the end of the business day
        {{"2025-03-01/08:00-14:00"}, false},  // its own id
        {{"2025-03-02/12:00-20:00"}, false},
        {{"2025-03-01/20:00-10:00"}, true},   // wraps: from the day start to 10:00, and from 20:00
        {{"2025-03-01/20:00-08:00"}, false},
        {{"not a shift", "2025-03-01/20:00-02:00", "2025-03-01/13:59-14:30"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlapsSavedCount(morning, c.saved, "08:00"), c.overlaps) << c.saved.back();
    }
    // The wrapping shift is now the one being counted: its part from 08:00 to 10:00 meets the
    // saved 09:00 to 12:00.
    EXPECT_TRUE(overlapsSavedCount(closingShift("20:00", "10:00"), {"2025-03-01/09:00-12:00"}, "08:00"));
}

TEST(ShiftCountTest, AShiftHasStartedAtItsFirstMinute) {
    const MainPharmacyClock clock = test::riyadhClock("08:00");
    // 08:00 in Riyadh is 05:00 UTC.
    EXPECT_TRUE(shiftStarted(closingShift("08:00", "14:00"), clock, ProtocolInstant::parse("2025-03-01T05:00:00Z")));
    EXPECT_FALSE(shiftStarted(closingShift("08:00", "14:00"), clock, ProtocolInstant::parse("2025-03-01T04:59:59Z")));
    // A wrapping shift's first range starts at the day start.
    EXPECT_TRUE(shiftStarted(closingShift("20:00", "10:00"), clock, ProtocolInstant::parse("2025-03-01T05:00:00Z")));
    // 10:59 UTC is 13:59 in Riyadh, one minute before this shift begins.
    EXPECT_FALSE(shiftStarted(closingShift("14:00", "20:00"), clock, ProtocolInstant::parse("2025-03-01T10:59:00Z")));
    EXPECT_EQ(utcIsoText(shiftOpenedAt("2025-03-01", "14:00", "20:00", clock)), "2025-03-01T11:00:00.000Z");
    // The opening is 08:00 local, the start of the wrapped part, not 20:00.
    EXPECT_EQ(utcIsoText(shiftOpenedAt("2025-03-01", "20:00", "10:00", clock)), "2025-03-01T05:00:00.000Z");
}

TEST(ShiftCountTest, ThePayloadCarriesTheFiguresAndTheShiftsWallTimes) {
    const MainPharmacyClock clock = test::riyadhClock("08:00");
    // In hundredths: cash 15870.00, refunds 20.00, a payout of 500.00 and 125.00 to a supplier.
    // Cash taken is net of refunds, 15850.00, and the expected cash is 15850.00 - 500.00 - 125.00
    // = 15225.00.
    const ClosingShift shift = closingShift("08:00", "14:00", 1587000, 2000, 50000, 12500);
    const Json payload = shiftCountPayload(clock, "15,870.5", ProtocolInstant::parse("2025-03-01T12:00:00.000250Z"),
                                           "opening", 4, shift, "count");
    // Compared as text, which fixes the key order, the two decimals of each amount and the
    // microseconds of occurred_at. At 15:00 local the shift is over, so closed_at is its own end,
    // 14:00.
    EXPECT_EQ(WireJson::javascript(payload),
              R"({"shift_count_id":"count","shift_id":"2025-03-01/08:00-14:00","business_date":"2025-03-01",)"
              R"("business_day_opening_id":"opening","occurred_at":"2025-03-01T12:00:00.000250Z",)"
              R"("expected_cash":"15225.00","counted_cash":"15870.50","revision":4,)"
              R"("opened_at":"2025-03-01T08:00:00+03:00","closed_at":"2025-03-01T14:00:00+03:00",)"
              R"("cash_taken":"15850.00","payouts":"500.00","supplier_cash":"125.00"})");

    struct Case {
        const char* from;
        const char* to;
        const char* now;
        const char* opened;
        const char* closed;
    };
    // The closing time is the earlier of now and the shift's end, and the opening is never later
    // than the closing. At 06:00Z on 2 March it is 09:00 local, past the day's end, so the
    // wrapping shift closes at 08:00.
    const Case cases[] = {
        // Still open: closed now.
        {"08:00", "14:00", "2025-03-01T09:30:00Z", "2025-03-01T08:00:00+03:00", "2025-03-01T12:30:00+03:00"},
        // Wrapping: from the day start to the day's end.
        {"20:00", "10:00", "2025-03-02T06:00:00Z", "2025-03-01T08:00:00+03:00", "2025-03-02T08:00:00+03:00"},
        {"20:00", "10:00", "2025-03-01T19:00:00Z", "2025-03-01T08:00:00+03:00", "2025-03-01T22:00:00+03:00"},
        // Not open yet: it opens when it closes.
        {"14:00", "20:00", "2025-03-01T09:00:00Z", "2025-03-01T12:00:00+03:00", "2025-03-01T12:00:00+03:00"},
    };
    for (const Case& c : cases) {
        const Json made =
            shiftCountPayload(clock, "1", ProtocolInstant::parse(c.now), "opening", 1, closingShift(c.from, c.to), "id");
        EXPECT_EQ(made["opened_at"], c.opened) << c.from << c.now;
        EXPECT_EQ(made["closed_at"], c.closed) << c.from << c.now;
        // These sample shifts paid no supplier, and the key is then left out instead of being sent
        // as zero.
        EXPECT_FALSE(made.contains("supplier_cash"));
    }
}

TEST(ShiftCountTest, ThePayloadIsRefusedForABlockedShiftOrUnreadableCash) {
    const MainPharmacyClock clock = test::riyadhClock("08:00");
    const ProtocolInstant now = ProtocolInstant::parse("2025-03-01T12:00:00Z");
    // Gives the refusal's message, or "accepted" when the payload is built.
    const auto refusal = [&](const ClosingShift& shift, const char* typed) {
        return test::refusalOf<ShiftCountNotAllowed>(
            [&] { shiftCountPayload(clock, typed, now, "opening", 1, shift, "id"); });
    };
    // Refunds exceed the cash by a single hundredth. Equal amounts, tried below, are allowed, and
    // so is a counted cash of zero.
    EXPECT_EQ(refusal(closingShift("08:00", "14:00", 1000, 1001), "1"), "Cash refunds are more than the cash taken");
    EXPECT_EQ(refusal(closingShift("08:00", "14:00"), "1.234"), "Type the counted cash, like 15,870.00");
    EXPECT_EQ(refusal(closingShift("08:00", "14:00", 1000, 1000), "0"), "accepted");
    EXPECT_FALSE(countBlock(closingShift("08:00", "14:00", 1000, 1000)));
}

TEST(ShiftCountTest, TheServersCountsAreReadStrictly) {
    const std::vector<ShiftCount> counts = parseServerShiftCounts(Json::parse(
        R"({"items":[{"shift_id":"2025-03-01/08:00-14:00","revision":3,"counted_cash":"100.5","expected_cash":"99.995"}],"next":null})"));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].shiftId, "2025-03-01/08:00-14:00");
    EXPECT_EQ(counts[0].revision, 3);
    EXPECT_EQ(counts[0].counted.hundredths(), 10050);
    // 99.995 has a third decimal and is rounded to 100.00, whereas typed cash with three decimals
    // is refused.
    EXPECT_EQ(counts[0].expected.hundredths(), 10000);

    // A bad row fails the whole answer; it is not dropped while the others are kept. An empty
    // items list is valid.
    const auto read = [](const char* text) { return test::formatRefusal([&] { parseServerShiftCounts(Json::parse(text)); }); };
    EXPECT_EQ(read(R"({"items":[]})"), "accepted");
    for (const char* answer : {R"([])", R"({})", R"({"items":{}})"}) EXPECT_EQ(read(answer), "Shift counts required");
    // Amounts must arrive as text and the revision as a whole number, so a numeric 1, the text "3"
    // and 3.5 all make the row unreadable.
    for (const char* answer :
         {R"({"items":[1]})", R"({"items":[{"revision":3,"counted_cash":"1","expected_cash":"1"}]})",
          R"({"items":[{"shift_id":"x","revision":"3","counted_cash":"1","expected_cash":"1"}]})",
          R"({"items":[{"shift_id":"x","revision":3.5,"counted_cash":"1","expected_cash":"1"}]})",
          R"({"items":[{"shift_id":"x","revision":3,"counted_cash":1,"expected_cash":"1"}]})",
          R"({"items":[{"shift_id":"x","revision":3,"counted_cash":"1"}]})"}) {
        EXPECT_EQ(read(answer), "Shift count row unreadable") << answer;
    }
    // The comma that typed cash may contain is not accepted from the server, and the error is the
    // amount reader's own message.
    EXPECT_EQ(read(R"({"items":[{"shift_id":"x","revision":3,"counted_cash":"1,0","expected_cash":"1"}]})"),
              "Expected an amount, got 1,0");
}

}  // namespace
}  // namespace tovera
