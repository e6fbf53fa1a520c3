/*
 * Tests the checks that can hold back the automatic sync: a shift that must be closed first, and
 * unresolved directives. The fixture supplies a gate that records its calls and a publish callback
 * that only counts. The second test uses a gate that writes to storage and a publish that reads
 * the status back, with MainAutomaticSync on top. Control runs from the sync job to the shift
 * check, on to the gate, and then to the publish.
 */
#include "main_runtime/runtime/automatic_sync_checks.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/runtime/main_automatic_sync.h"
#include "main_runtime/runtime/main_status_reader.h"
#include "main_runtime/runtime/main_sync_health.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/shift_close_gate.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "transport/main_server_clock.h"

namespace tovera {
namespace {

using test::runTask;

// The shift of the day before the recorded business date, from one 06:00 day start to the next.
const ShiftToClose kShift{"2025-02-28", "2025-02-28T06:00:00+02:00", "2025-03-01T06:00:00+02:00"};

// The asked business dates and the pharmacy day starts the gate was given.
struct GateCalls {
    std::vector<std::string> dates;
    std::vector<std::string> dayStarts;
    int publishes = 0;
};

// Builds on the stored branch day and authority of AuthorityTest. The callbacks write to calls_,
// which a test resets before it counts again.
class AutomaticSyncChecksTest : public test::AuthorityTest {
protected:
    MainShiftCloseCheck check(MainShiftCloseCheck::Gate gate) {
        return MainShiftCloseCheck(*storage_, MainBusinessDay(*storage_), authority(), std::move(gate),
                                   [this]() -> QCoro::Task<void> {
                                       ++calls_.publishes;
                                       co_return;
                                   });
    }
    // A gate that records its call, then answers `shift` or fails.
    MainShiftCloseCheck::Gate gate(std::optional<ShiftToClose> shift, bool fails = false) {
        // The shift and the failure flag are captured by value because the gate is called after
        // this function has returned. In a coroutine lambda the captures live in the lambda
        // object, so the check that holds it must last until the task is done.
        return [this, shift, fails](std::string date, MainPharmacyClock clock)
                   -> QCoro::Task<std::optional<ShiftToClose>> {
            calls_.dates.push_back(date);
            calls_.dayStarts.push_back(clock.dayStart());
            // Thrown after the call is recorded, so a failing gate still shows the date and day
            // start it was given.
            if (fails) throw StateError("Shift counts required");
            co_return shift;
        };
    }
    // An expiry directive delivered to this Main.
    RemoteRequiredWork expiryDirective() const {
        // The same id and hash go into both the delivery and the intent inside it, and the scope
        // fields come from this Main.
        const std::string id = test::testUuid(950);
        const std::string hash(64, 'e');
        const Json delivery{{"id", id},
                            {"pharmacy_id", scope().pharmacyId()},
                            {"branch_id", scope().branchId()},
                            {"main_terminal_id", scope().terminalId()},
                            {"payload_hash", hash},
                            {"state", "DELIVERED"},
                            {"retry_count", 0},
                            {"intent", {{"id", id}, {"payload_hash", hash}, {"kind", "EXPIRY_SWEEP"}}}};
        return RemoteRequiredWork::directive(WireJson::javascript(delivery), scope(), false);
    }

    GateCalls calls_;
};

// A gate that fails counts as a shift to close: the failure is logged once and nothing is
// published. An answer of "none" is published too, since that is how an earlier requirement
// disappears from view.
TEST_F(AutomaticSyncChecksTest, AShiftIsRequiredWhenTheGateNamesOneOrFailsAndIsPublishedWheneverTheGateAnswers) {
    const struct {
        const char* name;
        std::optional<ShiftToClose> shift;
        bool fails;
        bool required;
        int publishes;
        std::size_t logged;
    } cases[] = {
        {"a shift to close", kShift, false, true, 1, 0},
        {"none", std::nullopt, false, false, 1, 0},
        {"gate failed", std::nullopt, true, true, 0, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        calls_ = {};
        // Made anew for each row, so a failure logged by one row does not count in the next.
        const FailureLogCapture log;
        EXPECT_EQ(runTask(check(gate(row.shift, row.fails)).required()), row.required);
        EXPECT_EQ(calls_.dates, std::vector<std::string>{"2025-03-01"});
        EXPECT_EQ(calls_.dayStarts, std::vector<std::string>{"06:00"});
        EXPECT_EQ(calls_.publishes, row.publishes);
        EXPECT_EQ(log.entries().size(), row.logged);
    }

    calls_ = {};
    // An empty gate means there is nothing to ask, so no shift is required.
    EXPECT_FALSE(runTask(check({}).required())) << "no shift-close gate";
    // Without the day record there is no business date to ask about. The gate would name a shift,
    // yet it is not called, as the empty list of dates shows.
    exec("DELETE FROM local_documents WHERE kind='BRANCH_DAY_CONTROL'");
    EXPECT_FALSE(runTask(check(gate(kShift)).required())) << "no recorded day";
    EXPECT_TRUE(calls_.dates.empty());
}

TEST_F(AutomaticSyncChecksTest, ANewDayDueWhileAShiftMustBeClosedStartsNothingAndPublishesTheShiftUntilItIsCleared) {
    test::ManualClock clock;
    const MainSyncHealth health(clock);
    const MainServerClock serverClock;
    const MainStatusReader status(*storage_, login(1740816000, 1740902400), MainBusinessDay(*storage_), health,
                                  serverClock, {}, {});
    std::optional<MainRuntimeSnapshot> published;
    bool owed = true;
    // Stores or clears the requirement as the shift-close gate does.
    MainShiftCloseCheck::Gate storing = [this, &owed](std::string,
                                                      MainPharmacyClock) -> QCoro::Task<std::optional<ShiftToClose>> {
        // The job gets its own copy of `owed`, so it does not depend on the test's variable while
        // storage runs it.
        auto job = [owed](StorageTransaction& transaction) {
            if (!owed) {
                ScreenStates::removeInTransaction(transaction.connection(), kCloseShiftRequiredKey);
                return;
            }
            ScreenStates::saveInTransaction(
                transaction.connection(), kCloseShiftRequiredKey,
                Json{{"business_date", kShift.businessDate}, {"from", kShift.from}, {"to", kShift.to}});
        };
        // Awaited before the gate answers, so the publish that follows reads the new state and not
        // the one before it.
        co_await storage_->serialized(std::move(job));
        co_return owed ? std::optional(kShift) : std::nullopt;
    };
    const MainShiftCloseCheck shiftCheck(*storage_, MainBusinessDay(*storage_), authority(), storing,
                                         [&]() -> QCoro::Task<void> { published = co_await status.read(nullptr); });
    std::vector<FullSyncReason> started;
    // The first check answers true and the last one false, so the shift check between them is what
    // stops the new day.
    MainAutomaticSync jobs(
        {[] { return false; }, [&]() -> QCoro::Task<MainRuntimeSnapshot> { co_return co_await status.read(nullptr); },
         [&](FullSyncReason reason) -> QCoro::Task<FullSyncOutcome> {
             started.push_back(reason);
             co_return FullSyncOutcome{};
         }},
        {[]() -> QCoro::Task<bool> { co_return true; }, [&] { return shiftCheck.required(); },
         []() -> QCoro::Task<bool> { co_return false; }},
        clock);

    runTask(jobs.newDay());
    EXPECT_TRUE(started.empty());
    // Stops the test here if nothing was published, because the next lines read through both
    // optionals.
    ASSERT_TRUE(published && published->shiftToClose);
    EXPECT_EQ(published->shiftToClose->businessDate, kShift.businessDate);
    EXPECT_EQ(published->shiftToClose->to, kShift.to);

    // Counted while the new day could not run: the selling pages must not stay on the shift-close page.
    owed = false;
    // Asks the check directly and not through the job. The gate removes the stored requirement and
    // the check publishes again, so the snapshot loses its shift although no sync has run.
    EXPECT_FALSE(runTask(shiftCheck.required()));
    ASSERT_TRUE(published);
    EXPECT_FALSE(published->shiftToClose);
}

TEST_F(AutomaticSyncChecksTest, UnresolvedDirectivesBlockTheBranch) {
    const RequiredWorkStore store(*storage_);
    const MainBlockingWorkCheck blocking(store, authority());
    EXPECT_FALSE(runTask(blocking.pending()));
    // The same check object answers differently once the directive is stored, so it reads the
    // store on each call.
    runTask(store.remember(expiryDirective()));
    EXPECT_TRUE(runTask(blocking.pending())) << "an expiry directive does not block sales but blocks the branch";
}

}  // namespace
}  // namespace tovera
