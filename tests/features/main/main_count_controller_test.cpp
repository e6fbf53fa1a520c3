// The count half of the Main session controller through a real runtime
// against the fake cloud's Full Sync and count services.
#include <gtest/gtest.h>

#include "features/main/kept_pharmacy_time.h"
#include "features/main/main_count_fixture.h"
#include "features/main/starting_stock_failures.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kStock = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0101";

// Two digits are appended, so the id keeps its UUID length for n from 0 to 89: entryId(1) ends in
// "0211".
std::string entryId(int n) { return "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a02" + std::to_string(10 + n); }

class MainCountControllerTest : public MainCountTest {
protected:
    // Each call reads the row version from the snapshot at that moment, so the line is sent
    // against the count as it now stands. A count must be active. The outcome is read afterwards
    // through failureText() or editState().
    void recordLine(int entry, const std::string& counted = "3") {
        runTask(controller_->recordCountLine(
            CountEntryRequest({}, entryId(entry), rowVersion(), false, std::nullopt, counted, kStock)));
    }
    // "absent" means the controller holds no state at all for the entry, which differs from a line
    // it knows as REJECTED or UNKNOWN.
    std::string editState(int entry) const {
        const auto found = controller_->countEditStates().find(entryId(entry));
        return found == controller_->countEditStates().end() ? "absent" : found->second;
    }
    // Run ids of the Full Sync requests in the order the service received them. A request without
    // a run id is kept as an empty string, so the size still counts every request.
    std::vector<std::string> runRequests() const {
        std::vector<std::string> ids;
        for (const FakeFullSyncService::Call& call : fullSync_->calls()) {
            if (call.name == "request") ids.push_back(call.runId.value_or(""));
        }
        return ids;
    }
};

// The first Full Sync installs the pharmacy; its time settings are kept beside the sign-in records for the
// next session, which reads on them before its pharmacy is installed again.
TEST_F(MainCountControllerTest, TheInstalledPharmacysTimeIsKeptBesideTheSignInRecords) {
    signInSynced();
    ASSERT_TRUE(controller_->snapshot()->pharmacyClock);
    // Copied before the close, to be compared with what is decoded from the secure store after it.
    const Json configuration = controller_->snapshot()->pharmacyClock->configuration();
    // The close waits for the controller's pending writes of its sign-in records.
    runTask(controller_->close());
    ASSERT_TRUE(secure_.entry(keys_.pharmacyTime).has_value());
    const KeptPharmacyTime kept = KeptPharmacyTime::decode(*secure_.entry(keys_.pharmacyTime));
    EXPECT_EQ(kept.pharmacyId(), scope_.pharmacyId());
    EXPECT_EQ(kept.clock().configuration(), configuration);
}

TEST_F(MainCountControllerTest, ACountStartThatFailedIsRepeatedUnderTheSameRequest) {
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    // Requests made while signing in come first in the list, so the two attempts below are
    // sent[before] and sent[before + 1].
    const std::size_t before = runRequests().size();
    // The service receives this request but the connection closes without an answer, so the
    // controller cannot tell whether the run was started.
    fullSync_->deliverNext("request", FakeAnswer::Delivery::closeAfterRequest);
    runTask(controller_->beginCount("INITIAL"));
    EXPECT_NE(failureText(), "none");
    EXPECT_FALSE(controller_->snapshot()->count);

    runTask(controller_->beginCount("INITIAL"));
    EXPECT_EQ(failureText(), "none");
    ASSERT_TRUE(controller_->snapshot()->count);
    EXPECT_EQ(controller_->snapshot()->count->type(), "INITIAL");
    EXPECT_EQ(controller_->snapshot()->count->status(), "DRAFT");
    const std::vector<std::string> sent = runRequests();
    ASSERT_EQ(sent.size(), before + 2);
    // Both attempts carry one run id, so the service can take the second as a repeat of the first
    // and not as another Count.
    EXPECT_EQ(sent[before], sent[before + 1]);
    EXPECT_FALSE(controller_->busy());
}

TEST_F(MainCountControllerTest, StartingStockIsPreviewedImportedOnceAndThenRefusedAsAlreadyImported) {
    ASSERT_NO_FATAL_FAILURE(startCount());
    const std::vector<StartingStockInput> rows{gauzeRow("4"), gauzeRow("2")};
    controller_->setStartingStockRows(rows);

    // Listed rows keep the Count from being sealed, and nothing is sent.
    runTask(controller_->sealCount());
    // Rethrown so that the exception's type is checked and its rows() can be read, 2 for the two
    // listed rows. An exception of another type reaches the last handler, which records a test
    // failure with its text.
    try {
        std::rethrow_exception(controller_->failure());
    } catch (const StartingStockNotImported& refused) {
        EXPECT_EQ(refused.rows(), 2u);
    } catch (...) {
        ADD_FAILURE() << failureText();
    }
    EXPECT_TRUE(counts_->statusesOf("seal").empty());

    runTask(controller_->previewStartingStock(rows));
    ASSERT_EQ(failureText(), "none");
    ASSERT_TRUE(controller_->startingStockPreview());
    EXPECT_TRUE(controller_->startingStockProblems().empty());

    // The id is chosen here so that the fake service can be asked how many times this one import
    // was applied.
    const std::string importId = newId();
    runTask(controller_->importPreview(importId));
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(counts_->applications(importId), 1);
    EXPECT_EQ(controller_->importedRowCount(), 2u);
    // An import that succeeds leaves nothing to import again: the rows, the preview and the source
    // are all dropped.
    EXPECT_TRUE(controller_->startingStockRows().empty());
    EXPECT_FALSE(controller_->startingStockPreview());
    EXPECT_FALSE(controller_->startingStockSource());

    // The same rows again are each refused before the service is asked.
    const std::size_t previews = counts_->statusesOf("preview").size();
    runTask(controller_->previewStartingStock(rows));
    EXPECT_EQ(failureText(), "none");
    EXPECT_FALSE(controller_->startingStockPreview());
    // Problems number the rows from 1, and each row is reported, not just the first: the
    // quantities 4 and 2 were both imported above.
    EXPECT_EQ(controller_->startingStockProblems(),
              (std::vector<StartingStockProblem>{{1, "rows", "ALREADY_IMPORTED"}, {2, "rows", "ALREADY_IMPORTED"}}));
    EXPECT_EQ(counts_->statusesOf("preview").size(), previews);

    // Clearing drops the problems; a second clear has nothing to drop.
    int notified = 0;
    // Connected only after the import and the second preview, so their notifications are not
    // counted.
    QObject::connect(controller_.get(), &MainAuthController::changed, [&notified] { ++notified; });
    controller_->clearStartingStockPreview();
    controller_->clearStartingStockPreview();
    EXPECT_TRUE(controller_->startingStockProblems().empty());
    EXPECT_EQ(notified, 1);
}

TEST_F(MainCountControllerTest, AnImportAfterTheCountMovedSendsNothingAndKeepsTheRows) {
    ASSERT_NO_FATAL_FAILURE(startCount());
    controller_->setStartingStockRows({gauzeRow("4")});
    runTask(controller_->previewStartingStock(controller_->startingStockRows()));
    ASSERT_TRUE(controller_->startingStockPreview()) << failureText();

    // A recorded line moves the count on after the preview was made, which leaves that preview out
    // of date.
    recordLine(1);
    ASSERT_EQ(failureText(), "none");
    runTask(controller_->importPreview(newId()));
    EXPECT_EQ(failureText(), "Count changed after preview; preview the source again");
    EXPECT_TRUE(counts_->statusesOf("import").empty());
    // The row stays listed, so the source can be previewed again as the failure text asks.
    EXPECT_EQ(controller_->startingStockRows().size(), 1u);
}

TEST_F(MainCountControllerTest, EachLineKeepsItsLastKnownStateUntilRecoverySettlesIt) {
    ASSERT_NO_FATAL_FAILURE(startCount());
    // A 422 is a definite refusal, so the line is settled as REJECTED at once.
    counts_->refuseNext("line", 422);
    recordLine(1);
    EXPECT_EQ(editState(1), "REJECTED");

    // A 408 does not tell whether the edit was applied, so the line stays UNKNOWN, and it holds
    // back further lines until it is recovered.
    counts_->refuseNext("line", 408);
    recordLine(2);
    EXPECT_EQ(editState(2), "UNKNOWN");

    // Refused before it was kept: the runtime's refusal stands, with no state for the line.
    recordLine(3);
    EXPECT_EQ(failureText(), "Recover original uncertain Count edits before a new mutation");
    EXPECT_EQ(editState(3), "absent");

    runTask(controller_->recoverCountEdits());
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(editState(2), "CONFIRMED");
    EXPECT_EQ(editState(1), "REJECTED");
    // One application in all: recovering the uncertain line did not add it to the count a second
    // time.
    EXPECT_EQ(counts_->applications(entryId(2)), 1);
}

TEST_F(MainCountControllerTest, ARejectedSealIsSentAgainUnderANewRequest) {
    ASSERT_NO_FATAL_FAILURE(startCount());
    counts_->refuseNext("seal", 422);
    runTask(controller_->sealCount());
    EXPECT_NE(failureText(), "none");

    runTask(controller_->sealCount());
    EXPECT_EQ(failureText(), "none");
    EXPECT_EQ(controller_->snapshot()->count->status(), "PENDING_REVIEW");
    // Both seals reached the service: the first answered 422, the second 200.
    EXPECT_EQ(counts_->statusesOf("seal"), (std::vector<int>{422, 200}));
}

TEST_F(MainCountControllerTest, TheStartingStockCatalogueFollowsANewCheckpointAfterTheNotification) {
    ASSERT_NO_FATAL_FAILURE(signInSynced());
    runTask(controller_->loadStartingStock());
    ASSERT_TRUE(controller_->startingStockCatalogue()) << failureText();
    EXPECT_EQ(controller_->startingStockCatalogue()->products().size(), 1u);

    // The fixture reads this flag when it builds a checkpoint, so setting it after sign-in changes
    // what the next Full Sync brings.
    extraProduct_ = true;
    ASSERT_TRUE(runTask(controller_->synchronize(FullSyncReason::user))) << failureText();
    // The catalogue is read again after the synchronization has notified, possibly after
    // synchronize() has returned, so the second product is waited for and not checked at once.
    ASSERT_TRUE(waitUntil([this] { return controller_->startingStockCatalogue()->products().size() == 2; }));
}

}  // namespace
}  // namespace tovera::test
