// The Main's Waste activity read through a real runtime and the stateful Waste service.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/waste/main_waste_activity_fixture.h"
#include "features/waste/main_waste_activity_host.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Each test sends Waste commands through a live runtime and checks the records that a
// MainWasteActivityController loads from that runtime's storage. A command is issued on the
// service, refresh() or syncUntilSettled() carries it along, and only then does a read show its
// new stage. The fixture's refusal switches and paused uploads stop a command at a chosen stage,
// while HeldStorage stalls a load so that something can happen during it. A record with no
// mainState reads as "none", which lets the expectations compare plain strings.
std::string stateOf(const MainWasteActivityRecord& record) { return record.mainState.value_or("none"); }

TEST_F(MainWasteActivityTest, ACommandIsFollowedFromWaitingThroughItsUploadToConfirmed) {
    EXPECT_TRUE(read().empty());

    // With Waste reads refused, the refresh still learns of the command but cannot apply it, so
    // the record stays PENDING with no main state.
    refuseWasteReads(true);
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    runTask(runtime_->refresh());
    std::vector<MainWasteActivityRecord> records = read();
    ASSERT_EQ(records.size(), 1u);
    // Copied out because records is reassigned by the next read, and the applied record is
    // compared with this one further down.
    MainWasteActivityRecord waiting = records.front();
    EXPECT_EQ(waiting.requestId, kActivityCommand);
    EXPECT_EQ(waiting.remoteState, "PENDING");
    EXPECT_EQ(waiting.receiptStatus, "NOT_RECEIVED");
    EXPECT_EQ(stateOf(waiting), "none");
    EXPECT_FALSE(waiting.failureCode);
    EXPECT_EQ(waiting.quantity, "6.000000");
    EXPECT_EQ(waiting.reasonCode, "DAMAGED");
    EXPECT_EQ(waiting.notes, "Dropped box");
    EXPECT_EQ(waiting.at, "2025-01-01T08:00:00Z") << "the command's creation until it is applied";
    EXPECT_TRUE(waiting.name && !waiting.name->empty()) << "named from the installed catalogue";

    // Reads work again but uploads are paused, so this refresh applies the command locally while
    // the receipt stays NOT_RECEIVED.
    refuseWasteReads(false);
    branch_->pauseUploads(true);
    runTask(runtime_->refresh());
    records = read();
    ASSERT_EQ(records.size(), 1u);
    const MainWasteActivityRecord applied = records.front();
    EXPECT_EQ(stateOf(applied), "APPLIED_PENDING_UPLOAD");
    EXPECT_EQ(applied.receiptStatus, "NOT_RECEIVED");
    EXPECT_FALSE(applied.inCheckpoint);
    EXPECT_NE(applied.at, waiting.at) << "the local application's time";
    EXPECT_EQ(applied.name, waiting.name);
    EXPECT_EQ(applied.batch, waiting.batch);

    branch_->pauseUploads(false);
    syncUntilSettled(*runtime_);
    records = read();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().remoteState, "ACKNOWLEDGED");
    EXPECT_EQ(records.front().receiptStatus, "APPLIED");
    // The main state keeps its earlier value after the upload, so confirmation shows only in
    // remoteState and receiptStatus.
    EXPECT_EQ(stateOf(records.front()), "APPLIED_PENDING_UPLOAD");
}

TEST_F(MainWasteActivityTest, TheCommandGatheredLastComesFirst) {
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "1.000000");
    // The first command has to settle before the second is issued: it takes 1 of the lot's 40
    // units, which is what makes 40 too many.
    syncUntilSettled(*runtime_);
    // More than the 39 units left: refused, so the lot the service holds stays as it was.
    waste_->waste(kLaterWaste, kLaterCommand, lateLot(), "40.000000");
    runTask(runtime_->refresh());
    const std::vector<MainWasteActivityRecord> records = read();
    ASSERT_EQ(records.size(), 2u);
    // The refused command still comes first, so the order follows arrival and not outcome.
    EXPECT_EQ(records[0].requestId, kLaterCommand);
    EXPECT_EQ(records[1].requestId, kActivityCommand);
    EXPECT_EQ(records[0].failureCode, "WASTE_INSUFFICIENT_AVAILABLE");
    EXPECT_EQ(records[1].receiptStatus, "APPLIED");
}

TEST_F(MainWasteActivityTest, AnAttemptTheLotCannotCoverIsRefusedUntilItsReportIsConfirmed) {
    refuseFailureReports(true);
    // The lot holds 40 units, so this asks for one millionth too much, the smallest excess six
    // decimals can express.
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "40.000001");
    runTask(runtime_->refresh());
    std::vector<MainWasteActivityRecord> records = read();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(stateOf(records.front()), "VERIFIED_LOCAL_REJECTION");
    EXPECT_EQ(records.front().failureCode, "WASTE_INSUFFICIENT_AVAILABLE");
    EXPECT_FALSE(records.front().failureReported);
    EXPECT_EQ(records.front().receiptStatus, "NOT_RECEIVED");

    // No new command is issued: the second refresh delivers the failure kept from the first one.
    refuseFailureReports(false);
    runTask(runtime_->refresh());
    records = read();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records.front().failureReported);
    EXPECT_EQ(records.front().remoteState, "FAILED");
}

TEST_F(MainWasteActivityTest, RetainedFailureEvidenceThatDoesNotVerifyFailsTheLoad) {
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "40.000001");
    runTask(runtime_->refresh());
    // Names the failure document that the refresh above stored for this command, so that refresh
    // must run first.
    const std::string key = kActivityCommand + "/1/0";
    auto tamper = [key](StorageTransaction& transaction) {
        const LocalDocuments documents(transaction.connection());
        Json failure = syncObject(*documents.one("WASTE_VERIFIED_LOCAL_FAILURE", key));
        // Only the outcome changes, so the document is still readable JSON under its own key and
        // it is the check of its content that fails.
        failure["outcome"] = "COMMITTED";
        documents.put("WASTE_VERIFIED_LOCAL_FAILURE", key, WireJson::javascript(failure));
    };
    runTask(runtime_->services().storage().serialized(std::move(tamper)));

    const std::unique_ptr<MainWasteActivityController> activity = controller();
    runTask(activity->load());
    // The load ends with an error and no records, instead of listing the command without its
    // failure.
    EXPECT_EQ(activity->error(), "ACTIVITY_UNAVAILABLE");
    EXPECT_TRUE(activity->records().empty());
    EXPECT_FALSE(activity->loading());
}

TEST_F(MainWasteActivityTest, AFailedSynchronizationEmptiesTheListUntilTheNextLoad) {
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    syncUntilSettled(*runtime_);
    // Both variables are declared before the controller because its synchronize callback keeps
    // references to them.
    bool failSync = true;
    int passes = 0;
    const std::unique_ptr<MainWasteActivityController> activity =
        controller([] { return true; }, [&]() -> QCoro::Task<void> {
            ++passes;
            if (failSync) throw StateError("Runtime closed");
            co_return;
        });
    runTask(activity->load());
    ASSERT_EQ(activity->records().size(), 1u);
    EXPECT_EQ(passes, 0) << "a plain load runs no sync pass";

    // Passing true runs the synchronize callback as part of the load. Its exception ends up in
    // error() instead of leaving the task, and the record from the previous load is cleared.
    runTask(activity->load(true));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(activity->error(), "ACTIVITY_UNAVAILABLE");
    EXPECT_TRUE(activity->records().empty());

    failSync = false;
    runTask(activity->load(true));
    EXPECT_EQ(passes, 2);
    // A load that succeeds clears the earlier error and fills the list again from storage.
    EXPECT_FALSE(activity->error());
    EXPECT_EQ(activity->records().size(), 1u);
}

TEST_F(MainWasteActivityTest, AResultForARuntimeNoLongerCurrentOrADisposedControllerIsDropped) {
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    syncUntilSettled(*runtime_);
    for (const bool dispose : {false, true}) {
        bool current = true;
        const std::unique_ptr<MainWasteActivityController> activity = controller([&] { return current; });
        QSignalSpy changes(activity.get(), &MainWasteActivityController::changed);
        {
            // The blocked queue keeps the load unfinished, so the change below falls after its
            // start and before its result.
            HeldStorage held(runtime_->services().storage());
            QCoro::Task<void> load = activity->load();
            EXPECT_TRUE(activity->loading());
            if (dispose) activity->dispose(); else current = false;
            // The queue must be released before waiting on the load, which cannot finish behind
            // it.
            held.release();
            runTask(std::move(load));
        }
        EXPECT_TRUE(activity->records().empty()) << dispose;
        EXPECT_FALSE(activity->error()) << dispose;
        // A load notifies when it starts and when it ends, giving 2. Disposal comes between the
        // two, leaving 1.
        EXPECT_EQ(changes.count(), dispose ? 1 : 2) << "a disposed controller does not notify";
        runTask(activity->load());
        EXPECT_TRUE(activity->records().empty()) << "no load once " << (dispose ? "disposed" : "not current");
    }
}

TEST_F(MainWasteActivityTest, TheBoundPageReadsAtStartAndAfterEachSnapshotButNeverTwiceAtOnce) {
    waste_->waste(kActivityWaste, kActivityCommand, lateLot(), "6.000000");
    // Held before the page is bound, so the load that binding starts has to queue. The optional
    // lets the hold end midway through the test.
    std::optional<HeldStorage> held(std::in_place, runtime_->services().storage());
    BoundMainWaste bound(*runtime_, [] { return true; }, [] { return std::nullopt; });
    MainWasteActivityController& activity = bound.controller();
    // The spy is attached after the first load has begun, so it misses that start and counts only
    // the end.
    QSignalSpy changes(&activity, &MainWasteActivityController::changed);
    EXPECT_TRUE(activity.loading()) << "the load at start waits behind the held queue";
    emit runtime_->updated(MainRuntimeSnapshot{});
    emit runtime_->updated(MainRuntimeSnapshot{});
    held.reset();
    // The page starts its own loads and hands back no task, so the test polls the loading flag.
    ASSERT_TRUE(waitUntil([&] { return !activity.loading(); }));
    EXPECT_EQ(changes.count(), 1) << "the snapshots during the load started none";
    EXPECT_TRUE(activity.records().empty()) << "the command was not known yet";

    syncUntilSettled(*runtime_);
    ASSERT_TRUE(waitUntil([&] { return !activity.loading(); }));
    // A snapshot that came while a load ran shows with the next load.
    runTask(activity.load());
    ASSERT_EQ(activity.records().size(), 1u);
    EXPECT_EQ(activity.records().front().receiptStatus, "APPLIED");
}

}  // namespace
}  // namespace tovera::test
