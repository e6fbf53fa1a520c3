// Shift counts through a Main runtime against the branch service: the count
// uploads at once, its echo comes back on the feed to its owner, and the
// shift-close gate reads the server's counts after uploading what waits.

#include <gtest/gtest.h>

#include <algorithm>

#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/runtime/runtime_shift_count_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/problem_details.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

constexpr char kMorning[] = "2025-03-01/06:00-10:00";

// Flattens the result variant to one string, so that a test compares outcome and revision
// together, as in "Saved 4". A refusal gives its own reason, and whatever is left reads "Offline".
std::string stateOf(const CountSaveResult& result) {
    if (const auto* saved = std::get_if<CountSaveResult::Saved>(&result.value)) {
        return "Saved " + std::to_string(saved->count.revision);
    }
    if (const auto* waiting = std::get_if<CountSaveResult::Unconfirmed>(&result.value)) {
        return "Unconfirmed " + std::to_string(waiting->count.revision);
    }
    if (const auto* refused = std::get_if<CountSaveResult::NotAllowed>(&result.value)) return refused->reason;
    return "Offline";
}

class RuntimeShiftCountsTest : public RuntimeShiftCountTest {
protected:
    std::string save(MainShiftCounts& counts, const std::string& typed) {
        return stateOf(runTask(counts.save(closingShift("06:00", "10:00", 1587000), typed)));
    }
    // Counts upload requests that reached the cloud, refused ones included, so an unchanged number
    // proves that no attempt was made.
    std::size_t uploads() const {
        return static_cast<std::size_t>(std::count_if(cloud_.requests().begin(), cloud_.requests().end(),
                                                      [](const RecordedRequest& request) {
                                                          return request.path() == FakeBranchService::kBundles;
                                                      }));
    }
};

TEST_F(RuntimeShiftCountsTest, ACountUploadsAtOnceAndItsEchoIsTakenOnTheFeed) {
    MainRuntime& runtime = attachRuntime();
    // The server already holds revision 3 while this Main has no count of its own, so the next
    // save can reach 4 only by reading the server's counts first.
    counts_->hold(kMorning, 3, "15000.00", "15870.00");
    const std::unique_ptr<MainShiftCounts> counts = shiftCounts(runtime);
    EXPECT_EQ(save(*counts, "15,870.00"), "Saved 4");
    ASSERT_NE(counts_->held(kMorning), nullptr);
    EXPECT_EQ((*counts_->held(kMorning))["revision"], 4);
    // The typed thousands separator is gone from the amount that was sent.
    EXPECT_EQ((*counts_->held(kMorning))["counted_cash"], "15870.00");
    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    // The second save goes on from revision 4, whose echo was taken by the refresh, and makes a
    // second operation instead of replacing the first.
    EXPECT_EQ(save(*counts, "15,871"), "Saved 5");
    EXPECT_EQ(branch_->applied().size(), 2u);
}

TEST_F(RuntimeShiftCountsTest, AnEchoThatDiffersRollsThePageBack) {
    MainRuntime& runtime = attachRuntime();
    // The service applies the count as sent but echoes revision 7 in place of 1, so only the feed
    // disagrees with the Main.
    branch_->echoWith([this](const OperationEnvelope& envelope) {
        std::vector<Json> changes = counts_->changes(envelope);
        for (Json& change : changes) change["payload"]["revision"] = 7;
        return changes;
    });
    const std::unique_ptr<MainShiftCounts> counts = shiftCounts(runtime);
    // The save still succeeds, because the difference shows only when the refresh reads the echo.
    EXPECT_EQ(save(*counts, "100"), "Saved 1");
    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "Shift count echo differs from what Main sent");
    // The refused page is not acknowledged, so the Main stays behind the service's revision.
    EXPECT_LT(branch_->acknowledged(), branch_->revision());
}

TEST_F(RuntimeShiftCountsTest, WithoutTheServersCountsNothingIsSavedAndPausedUploadsAreNotTried) {
    MainRuntime& runtime = attachRuntime();
    const std::unique_ptr<MainShiftCounts> counts = shiftCounts(runtime);
    counts_->refuseNextList(FakeAnswer::problem(503, "SERVICE_UNAVAILABLE", "Try later"));
    EXPECT_EQ(save(*counts, "100"), kServerCountsUnread);
    // An empty outbox shows that the save stopped before storing anything, so no envelope waits
    // for a count the user was told was not saved.
    EXPECT_EQ(runTask(runtime.services().storage().read(
                  [](StorageTransaction& transaction) { return transaction.outbox().size(); })),
              0u);

    // Refused while paused: the count waits, and the next routine pass learns of the pause.
    branch_->pauseUploads(true);
    // The failed save used up no revision, so this count is the first.
    EXPECT_EQ(save(*counts, "90"), "Unconfirmed 1");
    // The outcome of this pass is not checked; it is run so that sync health learns of the pause,
    // which the next line requires.
    runTask(runtime.refresh());
    ASSERT_TRUE(runtime.services().syncHealth().uploadsPaused());
    const std::size_t tried = uploads();
    // With nothing on the server, the revision goes on from the count waiting locally, from 1 to
    // 2.
    EXPECT_EQ(save(*counts, "100"), "Unconfirmed 2");
    EXPECT_EQ(uploads(), tried) << "no upload is tried while uploads are paused";

    // The gate uploads what waits before it reads the server's counts.
    branch_->pauseUploads(false);
    const MainPharmacyClock clock = runTask(runtime.services().pharmacyClock());
    // False means no shift is left to close. The check has to upload both waiting counts first,
    // and the server then ends on the later one, revision 2.
    EXPECT_FALSE(runTask(runtime.services().shiftCloseGate().check("2025-03-01", clock)));
    EXPECT_EQ(branch_->applied().size(), 2u);
    EXPECT_EQ((*counts_->held(kMorning))["revision"], 2);
    // When the server's counts cannot be read, the check must fail instead of answering from local
    // data. Comparing with "accepted" leaves the wording of the failure open.
    counts_->refuseNextList(FakeAnswer::problem(503, "SERVICE_UNAVAILABLE", "Try later"));
    EXPECT_NE(refusalOf<ProblemFailure>(
                  [&] { runTask(runtime.services().shiftCloseGate().check("2025-03-01", clock)); }),
              "accepted");
}

}  // namespace
}  // namespace tovera::test
