/*
 * Checks date arithmetic on ISO day texts and the protocol objects that open a branch's business
 * day. Date texts are validated for shape and then against the calendar, and the later objects
 * report the same messages. A day control is read for a given pharmacy and branch; its state
 * decides which ids it must carry and whether it proves a recorded opening. DayOpeningResult
 * builds on that: it holds either such a control or a pending settlement with its count id. The
 * object tests begin from one valid open control and change a key at a time.
 */
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/wire_json.h"
#include "support/fixed_local_clock.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace std::chrono;
using test::FixedLocalClock;
using test::formatRefusal;

// The first two are passed to the readers as the expected owner; a control naming another pharmacy
// or branch is refused.
constexpr const char* kPharmacy = "11111111-1111-4111-8111-111111111111";
constexpr const char* kBranch = "22222222-2222-4222-8222-222222222222";
constexpr const char* kCount = "33333333-3333-4333-8333-333333333333";
constexpr const char* kOpening = "44444444-4444-4444-8444-444444444444";

// A good date comes back unchanged. The two messages separate text of the wrong shape from a
// well-shaped day that does not exist, such as February 29 in 2023 or any day in year 0000.
TEST(CalendarDate, ChecksShapeThenCalendar) {
    for (const char* good : {"2024-02-29", "0001-01-01", "9999-12-31"}) {
        EXPECT_EQ(calendarDate(good), good);
    }
    // The shape must cover the whole text: a trailing newline, a leading blank or an added time is
    // refused, not ignored.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"2023-02-29", "Invalid calendar date"},
        {"2024-13-01", "Invalid calendar date"},
        {"2024-04-31", "Invalid calendar date"},
        {"2024-01-00", "Invalid calendar date"},
        {"0000-01-01", "Invalid calendar date"},
        {"2024-2-29", "Expected calendar date"},
        {"2024-02-29T00:00:00Z", "Expected calendar date"},
        {"2024-02-29\n", "Expected calendar date"},
        {" 2024-02-29", "Expected calendar date"},
        {"2024/02/29", "Expected calendar date"},
        {"", "Expected calendar date"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(formatRefusal([&] { calendarDate(c.text); }), c.message) << c.text;
    }
}

// When the target month is too short, the day is cut to its last day and does not run over into
// the next month: December 31, 2025 plus two months is February 28, and in leap year 2024 it is
// February 29.
TEST(PlusMonths, KeepsTheDayOrCutsItToTheMonthsEnd) {
    const struct {
        const char* date;
        int months;
        const char* moved;
    } cases[] = {
        {"2026-01-15", 2, "2026-03-15"},
        {"2025-12-31", 2, "2026-02-28"},
        {"2023-12-31", 2, "2024-02-29"},
        {"2026-11-30", 3, "2027-02-28"},
        {"2026-03-31", -1, "2026-02-28"},
        {"2026-05-31", 0, "2026-05-31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plusMonths(c.date, c.months), c.moved) << c.date << " + " << c.months;
    }
    // The start date is validated too, so an impossible day throws instead of being cut to the
    // month's end.
    EXPECT_EQ(formatRefusal([] { plusMonths("2026-02-30", 2); }), "Invalid calendar date");
}

// The result is the second date minus the first, so it turns negative when they are swapped. From
// December 31 there are 31 days to January 31 and 28 more to February 28, which makes 59.
TEST(DaysBetween, CountsCalendarDaysAcrossMonthsAndYears) {
    EXPECT_EQ(daysBetween("2026-03-01", "2026-03-01"), 0);
    EXPECT_EQ(daysBetween("2026-02-27", "2026-03-01"), 2);
    EXPECT_EQ(daysBetween("2025-12-31", "2026-02-28"), 59);
    EXPECT_EQ(daysBetween("2026-03-02", "2026-03-01"), -1);
}

TEST(IsoDay, WritesTheDateInItsOwnZone) {
    // One minute before midnight: any shift to a zone further east would already write the next
    // day.
    const LocalDateTime localEvening = local_days{2024y / March / 5} + hours{23} + minutes{59};
    EXPECT_EQ(isoDay(localEvening), "2024-03-05");
    EXPECT_EQ(isoDay(UtcDateTime{sys_days{2024y / March / 5}}), "2024-03-05");
    // This instant is one hour before 1970, a negative count. Rounding towards zero would give
    // 1970-01-01, so the day has to be rounded down.
    EXPECT_EQ(isoDay(UtcDateTime{sys_days{1969y / December / 31} + hours{23}}), "1969-12-31");
    // Early years are padded to four digits, which calendarDate's shape needs.
    EXPECT_EQ(isoDay(UtcDateTime{sys_days{year{12} / January / 2}}), "0012-01-02");
    EXPECT_EQ(todayIso(FixedLocalClock(localEvening)), "2024-03-05");
}

// The real date cannot be written into the test, so it only checks that today's text passes
// calendarDate unchanged.
TEST(IsoDay, TodayFollowsTheComputersLocalDate) {
    const std::string today = todayIso();
    EXPECT_EQ(calendarDate(today), today);
}

// Satisfies each check in fromJson. The opened_at value uses a space and a two-digit offset, and
// "extra" is an unknown key that must survive in the raw text.
Json openControl() {
    return {
        {"id", "55555555-5555-4555-8555-555555555555"},
        {"state", "OPEN"},
        {"current_business_date", "2024-05-01"},
        {"active_stock_count_id", nullptr},
        {"business_day_opening_id", kOpening},
        {"row_version", "7"},
        {"opened_at", "2024-05-01 06:00:00.25+03"},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"count_workflow_version", 2},
        {"extra", "kept"},
    };
}

TEST(BranchDayControl, ReadsAnOpenDayWithItsOpening) {
    const Json object = openControl();
    const BranchDayControl control = BranchDayControl::fromJson(object, kPharmacy, kBranch);
    EXPECT_EQ(control.id(), "55555555-5555-4555-8555-555555555555");
    EXPECT_EQ(control.state(), "OPEN");
    EXPECT_EQ(control.businessDate(), "2024-05-01");
    // The raw text covers the whole object, unknown key included, not just the fields that have
    // accessors.
    EXPECT_EQ(control.rawText(), WireJson::javascript(object));
    EXPECT_FALSE(control.activeStockCountId());
    EXPECT_EQ(control.businessDayOpeningId(), kOpening);
    EXPECT_EQ(control.rowVersion().value(), 7);
    ASSERT_TRUE(control.openedAt());
    EXPECT_EQ(control.openedAt()->text(), "2024-05-01 06:00:00.25+03");
    EXPECT_TRUE(control.hasRecordedOpening());

    // The control still reads without opened_at, but the opening id alone does not count as a
    // recorded opening.
    Json withoutOpenedAt = object;
    withoutOpenedAt.erase("opened_at");
    EXPECT_FALSE(BranchDayControl::fromJson(withoutOpenedAt, kPharmacy, kBranch).hasRecordedOpening());
}

// In this state the count id and the opening id may each be present or null, in all four
// combinations. None counts as a recorded opening, even though opened_at is still filled in.
TEST(BranchDayControl, AcceptsAnyIdsWhileClosedPendingTheNextDay) {
    for (const bool withCount : {false, true}) {
        for (const bool withOpening : {false, true}) {
            Json object = openControl();
            object["state"] = "CLOSED_PENDING_NEXT_DAY";
            // A default Json is null, so the key stays in the object with a null value.
            object["active_stock_count_id"] = withCount ? Json(kCount) : Json();
            object["business_day_opening_id"] = withOpening ? Json(kOpening) : Json();
            const BranchDayControl control = BranchDayControl::fromJson(object, kPharmacy, kBranch);
            EXPECT_FALSE(control.hasRecordedOpening());
        }
    }
    // A locked day is the state that requires a count id; the end of the next test refuses one
    // without it.
    Json locked = openControl();
    locked["state"] = "COUNTING_LOCKED";
    locked["active_stock_count_id"] = kCount;
    EXPECT_EQ(BranchDayControl::fromJson(locked, kPharmacy, kBranch).activeStockCountId(), kCount);
}

TEST(BranchDayControl, RefusesInTheOrderOfItsChecks) {
    // Each case spoils one key, so the message identifies the check that caught it. A malformed
    // pharmacy id fails as a UUID, while a well-formed id of another pharmacy is foreign. Types
    // are strict both ways: row_version must be text, so 7 is refused, and count_workflow_version
    // must be the number 2, so "2" is refused. An open day with an active count contradicts its
    // own state.
    const struct {
        const char* key;
        Json value;
        const char* message;
    } cases[] = {
        {"id", "x", "Expected UUID id"},
        {"state", 1, "Expected string state"},
        {"current_business_date", "2024-02-30", "Invalid calendar date"},
        {"current_business_date", "1 May", "Expected calendar date"},
        {"active_stock_count_id", 5, "Expected nullable string active_stock_count_id"},
        {"row_version", "0", "Protocol integer out of range"},
        {"row_version", 7, "Expected string row_version"},
        {"opened_at", "yesterday", "Expected zoned protocol instant"},
        {"pharmacy_id", "x", "Expected UUID pharmacy_id"},
        {"pharmacy_id", "66666666-6666-4666-8666-666666666666", "Foreign or unsupported branch day control"},
        {"branch_id", "22222222-2222-4222-8222-22222222222A", "Foreign or unsupported branch day control"},
        {"count_workflow_version", "2", "Foreign or unsupported branch day control"},
        {"count_workflow_version", 1, "Foreign or unsupported branch day control"},
        {"state", "PAUSED", "Foreign or unsupported branch day control"},
        {"business_day_opening_id", "opening", "Expected UUID id"},
        {"active_stock_count_id", kCount, "Branch Count gate state differs"},
        {"extra", 1.5, "Unsafe JSON value; protocol decimals and int64 must be strings"},
    };
    for (const auto& c : cases) {
        Json object = openControl();
        object[c.key] = c.value;
        EXPECT_EQ(formatRefusal([&] { BranchDayControl::fromJson(object, kPharmacy, kBranch); }), c.message)
            << c.key << " " << c.value.dump();
    }
    Json lockedWithoutCount = openControl();
    lockedWithoutCount["state"] = "COUNTING_LOCKED";
    EXPECT_EQ(formatRefusal([&] { BranchDayControl::fromJson(lockedWithoutCount, kPharmacy, kBranch); }),
              "Branch Count gate state differs");
}

TEST(DayOpeningRequest, WritesTheBusinessDateOnlyWhenThereIsOne) {
    // The request id comes before the run id in the arguments but after it in the written text.
    // Both are strings, so swapped arguments would compile; the exact text here catches that.
    const DayOpeningRequest dated("2024-05-02", kCount, kOpening);
    EXPECT_EQ(WireJson::javascript(dated.toJson()),
              std::string(R"({"sync_run_id":")") + kOpening + R"(","request_id":")" + kCount +
                  R"(","business_date":"2024-05-02"})");
    // Without a date the key is left out altogether, not written as null.
    const DayOpeningRequest undated(std::nullopt, kCount, kOpening);
    EXPECT_EQ(WireJson::javascript(undated.toJson()),
              std::string(R"({"sync_run_id":")") + kOpening + R"(","request_id":")" + kCount + R"("})");

    EXPECT_EQ(formatRefusal([] { DayOpeningRequest("2024-05-02", kCount, "run"); }), "Expected UUID id");
    EXPECT_EQ(formatRefusal([] { DayOpeningRequest("2024-05-02", "request", kOpening); }), "Expected UUID id");
    EXPECT_EQ(formatRefusal([] { DayOpeningRequest("2024-05-32", kCount, kOpening); }), "Invalid calendar date");
}

// The answer has two forms, and the accessors of the other form stay empty: an opened day has no
// count or operation id of its own, and a pending settlement has no control.
TEST(DayOpeningResult, OpenedDayOrPendingSettlement) {
    const std::string opened = WireJson::javascript(openControl());
    const DayOpeningResult result = DayOpeningResult::decode(opened, kPharmacy, kBranch);
    EXPECT_EQ(result.rawText(), opened);
    ASSERT_TRUE(result.control());
    EXPECT_EQ(result.control()->businessDate(), "2024-05-01");
    EXPECT_FALSE(result.countId());
    EXPECT_FALSE(result.operationId());

    const std::string pending = std::string(R"({"state":"PENDING_SETTLEMENT","count_id":")") + kCount + R"("})";
    const DayOpeningResult waiting = DayOpeningResult::decode(pending, kPharmacy, kBranch);
    EXPECT_FALSE(waiting.control());
    EXPECT_EQ(waiting.countId(), kCount);
    EXPECT_FALSE(waiting.operationId());

    // The operation id is optional in a pending answer; the one above reads without it.
    const std::string withOperation = std::string(R"({"state":"PENDING_SETTLEMENT","count_id":")") + kCount +
                                      R"(","operation_id":")" + kOpening + R"("})";
    EXPECT_EQ(DayOpeningResult::decode(withOperation, kPharmacy, kBranch).operationId(), kOpening);
}

// A control that reads well by itself may still be refused here, because this answer must prove
// that the day was opened. The closed one keeps its opening id and time and fails on its state
// alone.
TEST(DayOpeningResult, RefusesAnAnswerWithoutOpeningEvidence) {
    Json noOpenedAt = openControl();
    noOpenedAt.erase("opened_at");
    Json closed = openControl();
    closed["state"] = "CLOSED_PENDING_NEXT_DAY";
    // In pending answers the ids are still checked. A bad count id is reported by its key, a bad
    // operation id just as "id".
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {WireJson::javascript(noOpenedAt), "Opening endpoint did not return recorded OPEN evidence"},
        {WireJson::javascript(closed), "Opening endpoint did not return recorded OPEN evidence"},
        {R"({"state":"PENDING_SETTLEMENT","count_id":"c"})", "Expected UUID count_id"},
        {std::string(R"({"state":"PENDING_SETTLEMENT","count_id":")") + kCount + R"(","operation_id":"op"})",
         "Expected UUID id"},
        {"[]", "Expected direct Full Sync object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { DayOpeningResult::decode(c.text, kPharmacy, kBranch); }), c.message) << c.text;
    }
}

// Handlers are tried in order, so the first one would take the exception if it derived from
// FormatException. Code that handles format errors must not swallow this failure.
TEST(DayCountRequired, IsItsOwnFailureNotAFormatError) {
    try {
        throw DayCountRequired();
    } catch (const FormatException&) {
        FAIL() << "caught as a format error";
    } catch (const ToveraFailure& failure) {
        EXPECT_STREQ(failure.what(), "NEW_DAY requires completed branch Main Count evidence");
        EXPECT_STREQ(failure.typeName(), "DayCountRequired");
    }
}

}  // namespace
}  // namespace tovera
