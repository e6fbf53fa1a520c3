/*
 * Checks that a status snapshot joins what is stored in the database with what is known only in
 * memory: sync health, the server clock and two callbacks. Tests prepare rows by SQL or by
 * committing commands, feed the health and clock objects, and then call read, which builds a new
 * reader over the current members. Observations and callbacks therefore have to be in place before
 * the read. The last test runs the same reader over a fresh database and fixes the neutral value
 * of each field.
 */
#include "main_runtime/runtime/main_status_reader.h"

#include <gtest/gtest.h>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/runtime/main_sync_health.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "protocol/core/failures.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "transport/main_server_clock.h"

namespace tovera {
namespace {

using test::runTask;

// Gives a UTC time on 1 March 2025, so at(10, 0) is 10:00 UTC on that day.
WallTime at(int hour, int minute) {
    return WallTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{hour} +
                    std::chrono::minutes{minute}};
}

// The pointer must be set, since rethrowing a null exception_ptr is undefined. An exception not
// derived from std::exception passes through to the test.
std::string message(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The reader over the test's storage; the callbacks are set by each test.
class StatusReading {
protected:
    // A new reader for each call takes the callbacks as the members hold them at that moment, so a
    // test can assign them at any time before it reads.
    MainStatusReader reader(MainStorage& storage, MainLoginResponse login) {
        return MainStatusReader(storage, std::move(login), MainBusinessDay(storage), health_, serverClock_,
                                newDayDue_, callCenter_);
    }

    // Must stay declared before health_, which is built from it: members are initialised in the
    // order of their declaration.
    test::ManualClock healthClock_;
    MainSyncHealth health_{healthClock_};
    MainServerClock serverClock_;
    MainStatusReader::NewDayDue newDayDue_;
    MainStatusReader::CallCenterStatus callCenter_;
};

class MainStatusReaderTest : public test::AuthorityTest, protected StatusReading {
protected:
    MainRuntimeSnapshot read(std::exception_ptr failure = nullptr) {
        return runTask(reader(*storage_, login(1740816000, 1740902400)).read(std::move(failure)));
    }
};

TEST_F(MainStatusReaderTest, TheSnapshotJoinsTheStoredStateWithHealthClockAndCallbacks) {
    const LeaseCheck lease = authority().leaseVerifier();
    // Three commands take the sequences 1 to 3: the first gets an APPLIED receipt, the second a
    // REJECTED one, the third none. The snapshot must then show "3" as the last sequence and 3 - 1
    // = 2 pending uploads.
    const StoredLocalResult applied = commit(test::commandIntent("ORDER_STATE", "2", 1), test::evidenceBody(), lease);
    const StoredLocalResult rejected = commit(test::commandIntent("ORDER_STATE", "2", 2), test::evidenceBody(), lease);
    commit(test::commandIntent("ORDER_STATE", "2", 3), test::evidenceBody(), lease);
    storeReceipt(applied, "APPLIED");
    storeReceipt(rejected, "REJECTED");
    exec("UPDATE local_sync_state SET applied_revision='41' WHERE id=1");
    exec("INSERT INTO local_business_gates VALUES('DAY','" + test::testUuid(799) + "')");
    exec(R"(INSERT INTO local_runtime_state VALUES('CLOSE_SHIFT_REQUIRED',)"
         R"('{"business_date":"2025-02-28","from":"2025-02-28T06:00:00+02:00","to":"2025-03-01T06:00:00+02:00"}'))");
    RoutineReport clean;
    // An empty upload with no failure counts as a clean cycle, so it stamps lastCleanSync with the
    // manual clock's time. The clock is not moved afterwards, which lets the check below compare
    // for equality.
    clean.upload.state = UploadState::empty;
    health_.observe(clean);
    // The server says 10:20 while both local times are 10:00, so the offset is plus 20 minutes.
    // That is beyond the ten minutes that clockOff tolerates.
    serverClock_.observe("2025-03-01T10:20:00Z", at(10, 0), at(10, 0));
    newDayDue_ = []() -> QCoro::Task<bool> { co_return true; };
    callCenter_ = []() -> QCoro::Task<CallCenterActivity> {
        co_return CallCenterActivity{.unresolved = true, .orderDeferred = {"order-1"}};
    };

    const MainRuntimeSnapshot snapshot = read(std::make_exception_ptr(StateError("Last operation failed")));
    EXPECT_EQ(snapshot.appliedRevision, "41");
    EXPECT_EQ(snapshot.lastSequence, std::optional<std::string>("3"));
    EXPECT_EQ(snapshot.checkpointId, std::optional<std::string>(kCheckpoint));
    // The whole map is compared, so a gate beyond the inserted DAY row and the session's LEASE
    // would fail the test.
    EXPECT_EQ(snapshot.gates, (std::map<std::string, std::string>{{"DAY", test::testUuid(799)}, {"LEASE", kSession}}));
    EXPECT_TRUE(snapshot.requiredWork.empty());
    EXPECT_TRUE(snapshot.bootstrapReady);
    EXPECT_FALSE(snapshot.released);
    ASSERT_TRUE(snapshot.lastFullSync);
    EXPECT_EQ(snapshot.lastFullSync->context.runId(), kRun);
    EXPECT_EQ(message(snapshot.error), "Last operation failed");
    ASSERT_TRUE(snapshot.businessDay);
    EXPECT_EQ(snapshot.businessDay->control.businessDate(), "2025-03-01");
    EXPECT_EQ(snapshot.dayOpenedAt, std::optional<std::string>("08:00"))
        << "opened at 06:00 UTC reads on the pharmacy's Cairo clock, whatever the computer's zone";
    EXPECT_TRUE(snapshot.newDayDue);
    EXPECT_FALSE(snapshot.count);
    EXPECT_TRUE(snapshot.callCenter.unresolved);
    EXPECT_EQ(snapshot.callCenter.orderDeferred, std::vector<std::string>{"order-1"});
    EXPECT_FALSE(snapshot.uploadsPaused);
    EXPECT_EQ(snapshot.lastCleanSync, healthClock_.now());
    EXPECT_EQ(snapshot.pendingUploads, 2) << "only an APPLIED receipt settles an upload";
    EXPECT_FALSE(snapshot.uploadProblem);
    ASSERT_TRUE(snapshot.shiftToClose);
    EXPECT_EQ(snapshot.shiftToClose->businessDate, "2025-02-28");
    EXPECT_EQ(snapshot.shiftToClose->from, "2025-02-28T06:00:00+02:00");
    EXPECT_EQ(snapshot.shiftToClose->to, "2025-03-01T06:00:00+02:00");
    EXPECT_EQ(snapshot.serverOffset, std::chrono::microseconds(std::chrono::minutes(20)));
    EXPECT_TRUE(snapshot.clockOff());
}

// Only a FULL or CYCLE Count of the recorded day's date takes the day's one Count.
TEST_F(MainStatusReaderTest, TheDaysCountIsTakenOnceAFullOrCycleCountOfItsDateIsKept) {
    // Each call needs its own id, which serves both as the row's key and as the id inside the
    // document. Pharmacy, branch and status stay the same, so the rows differ only in type and
    // date.
    const auto keep = [this](int id, const std::string& type, const std::string& date) {
        const Json count{{"id", test::testUuid(id)}, {"pharmacy_id", scope().pharmacyId()},
                         {"branch_id", scope().branchId()}, {"count_type", type},
                         {"status", "CONFIRMED"},     {"business_date", date}};
        exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('STOCK_COUNT','" + test::testUuid(id) + "','" +
             count.dump() + "')");
    };
    // This Count has the right date but the wrong type, and the next one the right type but the
    // previous day's date. Neither may count, so type and date are each shown to matter on their
    // own.
    keep(801, "INITIAL", "2025-03-01");
    keep(802, "FULL", "2025-02-28");
    EXPECT_FALSE(read().dayCountTaken) << "a starting stock count or yesterday's Count leaves today's free";
    keep(803, "FULL", "2025-03-01");
    EXPECT_TRUE(read().dayCountTaken);
}

TEST_F(MainStatusReaderTest, ASessionRowThatIsNotVerifiedShowsNeitherReadyNorReleased) {
    // Each edit is an SQL expression over the stored JSON. The last one changes both state and
    // session id, because a RELEASED state must not show as released when it belongs to another
    // session.
    const struct {
        const char* name;
        const char* edit;
    } cases[] = {
        {"another session", "json_set(raw_json,'$.session_id','00000000-0000-4000-8000-000000000001')"},
        {"no sync result", "json_remove(raw_json,'$.sync_result')"},
        {"released elsewhere", "json_set(json_set(raw_json,'$.state','RELEASED'),'$.session_id','other')"},
    };
    // The untouched row has to read as ready first, or the false values in the loop would prove
    // nothing about the edits.
    ASSERT_TRUE(read().bootstrapReady);
    const std::string session = *scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_SESSION'");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        exec(std::string("UPDATE local_runtime_state SET raw_json=") + row.edit + " WHERE state_key='MAIN_SESSION'");
        const MainRuntimeSnapshot snapshot = read();
        EXPECT_FALSE(snapshot.bootstrapReady);
        EXPECT_FALSE(snapshot.released);
        // Puts the intact row back so that the edits do not add up from case to case. The JSON is
        // bound as a parameter, so quotes inside it cannot break the statement.
        inJob([&](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("UPDATE local_runtime_state SET raw_json=? WHERE state_key='MAIN_SESSION'")
                .bindText(1, session)
                .run();
        });
    }
}

TEST_F(MainStatusReaderTest, AStoredSessionThatIsNoJsonObjectFailsTheRead) {
    // An empty array is valid JSON but no object. Unlike the rows of the test above, which merely
    // read as not ready, it makes the whole read throw.
    exec("UPDATE local_runtime_state SET raw_json='[]' WHERE state_key='MAIN_SESSION'");
    EXPECT_THROW(read(), FormatException);
}

// Rests on the plain storage fixture, so the database lacks the session, checkpoint and full sync
// run that the class above finds in place.
class FreshStatusReaderTest : public test::MainStorageFixture, protected StatusReading {};

TEST_F(FreshStatusReaderTest, AFreshDatabaseHasNoSessionSequenceCheckpointOrRunAndNeutralCallbacks) {
    const std::unique_ptr<MainStorage> storage = openStorage();
    // Both callbacks are still unassigned here, so the read has to do without them and report no
    // new day and no call center work.
    const MainRuntimeSnapshot snapshot = runTask(reader(*storage, test::activeMainLogin(scope())).read(nullptr));
    // The applied revision is the text "0" on a fresh database, while the sequence and the
    // checkpoint are absent altogether.
    EXPECT_EQ(snapshot.appliedRevision, "0");
    EXPECT_FALSE(snapshot.lastSequence);
    EXPECT_FALSE(snapshot.checkpointId);
    EXPECT_FALSE(snapshot.bootstrapReady);
    EXPECT_FALSE(snapshot.released);
    EXPECT_FALSE(snapshot.lastFullSync);
    EXPECT_FALSE(snapshot.error);
    EXPECT_FALSE(snapshot.businessDay);
    EXPECT_FALSE(snapshot.newDayDue) << "no new-day check is given";
    EXPECT_FALSE(snapshot.callCenter.unresolved);
    EXPECT_TRUE(snapshot.callCenter.orderDeferred.empty());
    EXPECT_EQ(snapshot.pendingUploads, 0);
    EXPECT_FALSE(snapshot.shiftToClose);
    EXPECT_FALSE(snapshot.lastCleanSync);
    EXPECT_FALSE(snapshot.serverOffset);
    // With no server time observed there is no offset, and an unknown offset does not count as a
    // wrong clock.
    EXPECT_FALSE(snapshot.clockOff());
    runTask(storage->close());
}

}  // namespace
}  // namespace tovera
