/*
 * Tests the gate that decides whether a shift must still be closed before the day can be left
 * behind. The pure rule, shiftCloseFrom, is covered by a table. The full gate then runs against
 * real storage with its upload, money and server reads replaced by lambdas that answer from
 * fixture members, so a test sets those members, adds local counts and calls check(). Each check
 * compares the returned shift with the stored requirement.
 */
#include "main_runtime/reports/shift_close_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/shift_to_close.h"
#include "main_runtime/write_path_fixture.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

constexpr char kDay[] = "2025-03-01";

// Minutes of the business day from 08:00.
BusinessMinute at(int minute, const std::string& date = kDay) { return {date, minute}; }

// The rule compares business minutes: 22:00 is minute 840 when the day starts at 08:00. Money at
// minute 840 or later is outside a shift ending then, money at 839 is inside.
TEST(ShiftCloseFromTest, OnlyMoneyAfterTheLatestCountedEndIsAskedFor) {
    struct Case {
        const char* name;
        std::vector<std::string> counted;
        std::vector<BusinessMinute> money;
        // Start of the shift still to be closed, or nullopt when none is needed.
        std::optional<std::string> from;
    };
    // An end at the day start stands for minute 1440, not 0, and a shift that wraps past the day
    // start also reaches the day's end. An end of 02:00 is minute 1080, so money at 1200, 04:00 on
    // the wall clock, asks for a shift from 02:00.
    const std::vector<Case> cases = {
        {"nothing counted, a payment at any minute: the whole day", {}, {at(1439)}, "08:00"},
        {"nothing counted and no money", {}, {}, std::nullopt},
        {"a refund after the last count", {"2025-03-01/08:00-14:00", "2025-03-01/14:00-22:00"}, {at(910)}, "22:00"},
        {"the last money before its end", {"2025-03-01/08:00-14:00", "2025-03-01/14:00-22:00"}, {at(839)},
         std::nullopt},
        {"money at the end minute itself", {"2025-03-01/14:00-22:00"}, {at(840)}, "22:00"},
        {"a gap between counted shifts is not asked for", {"2025-03-01/08:00-10:00", "2025-03-01/14:00-22:00"},
         {at(200), at(800)}, std::nullopt},
        {"a shift that ends at the day start covers the day", {"2025-03-01/20:00-08:00"}, {at(1439)}, std::nullopt},
        {"a wrapping shift covers the day", {"2025-03-01/20:00-10:00"}, {at(1439)}, std::nullopt},
        {"a shift of another date", {"2025-02-28/08:00-08:00"}, {at(5)}, "08:00"},
        {"ids that do not parse", {"2025-03-01/08:00-8:00", "x"}, {at(5)}, "08:00"},
        {"money of the next business day", {"2025-03-01/08:00-14:00"}, {at(500, "2025-03-02")}, std::nullopt},
        {"past midnight on the wall clock", {"2025-03-01/08:00-02:00"}, {at(1200)}, "02:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(shiftCloseFrom(kDay, c.counted, "08:00", c.money), c.from) << c.name;
}

class ShiftCloseGateTest : public test::WritePathTest {
protected:
    // The lambdas capture the fixture and read its members when they run, so changes made between
    // two checks take effect without rebuilding anything by hand.
    MainShiftCloseGate gate() {
        return MainShiftCloseGate(
            *storage_,
            {.drain = [this](int limit) -> QCoro::Task<UploadProgress> {
                 EXPECT_EQ(limit, 100);
                 ++drains_;
                 // Thrown inside the coroutine, so the gate meets the failure when it awaits the
                 // step.
                 if (failing_ == "drain") throw StateError("drain failed");
                 co_return UploadProgress{};
             },
             .moneyTimes = [this](std::string date, MainPharmacyClock clock) -> QCoro::Task<std::vector<BusinessMinute>> {
                 EXPECT_EQ(date, kDay);
                 EXPECT_EQ(clock.dayStart(), "08:00");
                 if (failing_ == "money") throw StateError("money failed");
                 co_return std::vector<BusinessMinute>(money_);  // a copy: QCoro moves from what co_return names
             },
             .serverCounts = [this](std::string date) -> QCoro::Task<std::vector<ShiftCount>> {
                 EXPECT_EQ(date, kDay);
                 if (failing_ == "server") throw StateError("server failed");
                 co_return std::vector<ShiftCount>(server_);
             }});
    }

    // "none", or the shift to close as "<date> <from>-<to>"; the stored requirement must say the same.
    std::string check() {
        const std::optional<ShiftToClose> shift = runTask(gate().check(kDay, test::riyadhClock("08:00")));
        // Compared after every check, so a requirement left behind when the answer is none fails
        // the test as well.
        EXPECT_EQ(stored(), shift ? std::optional(shift->businessDate + " " + shift->from + "-" + shift->to)
                                  : std::nullopt);
        return shift ? shift->businessDate + " " + shift->from + "-" + shift->to : "none";
    }

    // Reads through readShiftToClose rather than by SQL, which also proves that what the gate
    // writes can be read back.
    std::optional<std::string> stored() {
        const std::optional<ShiftToClose> shift = runTask(readShiftToClose(*storage_));
        if (!shift) return std::nullopt;
        return shift->businessDate + " " + shift->from + "-" + shift->to;
    }

    // A local count of the shift, its upload answered `status` unless none.
    void countLocally(const std::string& shiftId, const std::optional<std::string>& status) {
        // The growing request number gives every count a command of its own. Its operation id is
        // then used for the row and, with a suffix, for the count id.
        const StoredLocalResult command =
            commit(test::commandIntent("SHIFT_COUNT", "2", ++requests_), [shiftId](const MainTransaction& transaction) {
                transaction.connection()
                    .prepare("INSERT INTO local_shift_counts(shift_id,revision,shift_count_id,counted_cash,saved_at,"
                             "expected_cash,operation_id) VALUES(?,1,?,'1.00','2025-03-01T12:00:00.000Z','1.00',?)")
                    .bindText(1, shiftId)
                    .bindText(2, transaction.operationId() + "-count")
                    .bindText(3, transaction.operationId())
                    .run();
                return CommitProjection{Json{{"shift_id", shiftId}}, Json::object()};
            });
        // Without a receipt the count stays waiting for its upload to be answered.
        if (status) storeReceipt(command, *status);
    }

    std::vector<BusinessMinute> money_;
    std::vector<ShiftCount> server_;
    std::string failing_;
    int drains_ = 0;
    int requests_ = 0;
};

TEST_F(ShiftCloseGateTest, MoneyAfterTheCountedShiftsWritesTheRequirementAndNoneClearsIt) {
    money_ = {at(100)};
    EXPECT_EQ(check(), "2025-03-01 08:00-08:00");
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='CLOSE_SHIFT_REQUIRED'"),
              R"({"business_date":"2025-03-01","from":"08:00","to":"08:00"})");
    EXPECT_EQ(drains_, 1) << "pending counts are uploaded first";

    countLocally("2025-03-01/08:00-14:00", "APPLIED");
    money_ = {at(100), at(910)};
    EXPECT_EQ(check(), "2025-03-01 14:00-08:00");
    // Only the server knows this count. Its end at minute 840 is later than the local one at 360,
    // so money at 910 now asks for a shift from 22:00.
    server_ = {{ReportAmount(0), ReportAmount(0), 2, "2025-03-01/14:00-22:00"}};
    EXPECT_EQ(check(), "2025-03-01 22:00-08:00");
    money_ = {at(100), at(839)};
    EXPECT_EQ(check(), "none");
    // One drain for each of the four checks above, whether or not a shift was required.
    EXPECT_EQ(drains_, 4);
}

TEST_F(ShiftCloseGateTest, ARejectedCountIsNotCountedAndAWaitingOneIs) {
    // Minute 300 is 13:00. The rejected count would cover it but is ignored, so the whole day is
    // asked for; the waiting count to 14:00 ends at minute 360 and does cover it.
    money_ = {at(300)};
    countLocally("2025-03-01/08:00-20:00", "REJECTED");
    EXPECT_EQ(check(), "2025-03-01 08:00-08:00");
    countLocally("2025-03-01/08:00-14:00", std::nullopt);
    EXPECT_EQ(check(), "none");
    countLocally("2025-03-01/14:00-20:00", "RECEIVED");
    money_ = {at(300), at(700)};
    EXPECT_EQ(check(), "none");
    // Minute 720 is 20:00, the exact end of the received count, and so already belongs to the next
    // shift.
    money_ = {at(720)};
    EXPECT_EQ(check(), "2025-03-01 20:00-08:00");
    // Counts of another day are not this day's.
    countLocally("2025-03-02/20:00-08:00", "APPLIED");
    EXPECT_EQ(check(), "2025-03-01 20:00-08:00");
}

TEST_F(ShiftCloseGateTest, AFailedCheckLeavesTheRequirementAsItWas) {
    money_ = {at(100)};
    ASSERT_EQ(check(), "2025-03-01 08:00-08:00");
    // With no money a completed check would clear the requirement, so its survival below shows
    // that a failed step changes nothing.
    money_ = {};
    for (const char* failing : {"drain", "money", "server"}) {
        failing_ = failing;
        EXPECT_EQ(test::refusalOf<StateError>([&] { runTask(gate().check(kDay, test::riyadhClock("08:00"))); }),
                  std::string(failing) + " failed");
        EXPECT_EQ(stored(), "2025-03-01 08:00-08:00") << failing;
    }
    failing_.clear();
    EXPECT_EQ(check(), "none");
    // Clearing deletes the row; no empty value stays under the key.
    EXPECT_EQ(count("SELECT count(*) FROM local_runtime_state WHERE state_key='CLOSE_SHIFT_REQUIRED'"), 0);
}

}  // namespace
}  // namespace tovera
