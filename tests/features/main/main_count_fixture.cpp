/*
 * Puts a new branch and a fake count service on top of the session fixture and drives the
 * controller to the state a Count test starts from. SetUp registers the checkpoint content, a test
 * then calls signInSynced() or startCount(), and TearDown closes the controller before the count
 * service goes. countId() and rowVersion() read the active count from the snapshot, so they need a
 * started Count.
 */
#include "features/main/main_count_fixture.h"

#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/new_branch_checkpoint.h"
#include "support/run_task.h"

namespace tovera::test {

void MainCountTest::SetUp() {
    MainSessionTest::SetUp();
    // A new branch: its Main finishes its first setup with the first Full Sync.
    login_->requireBootstrap();
    // The fixture's flags and further datasets are read each time this callback runs, so a test
    // can change them between two Full Syncs.
    fullSync_->checkpointContent([this](CheckpointPages& pages) {
        pages = newBranchCheckpoint(scope_, pages, branch_->revision(),
                                    {.extraProduct = extraProduct_, .boxedProducts = boxedProducts_,
                                     .recordedDay = recordedDay_, .more = moreDatasets_});
    });
    counts_ = std::make_unique<FakeCountService>(cloud_, scope_, FakeMainLogin::kToken);
}

void MainCountTest::TearDown() {
    // Closed here, ahead of the base's own close, so that the count service is not destroyed under
    // a running controller.
    if (controller_) runTask(controller_->close());
    counts_.reset();
    MainSessionTest::TearDown();
}

// A fatal assertion returns only from this helper; a test that must stop too wraps the call in
// ASSERT_NO_FATAL_FAILURE.
void MainCountTest::signInSynced() {
    signIn(*controller_);
    ASSERT_TRUE(controller_->runtime()) << failureText();
    ASSERT_TRUE(runTask(controller_->synchronize(FullSyncReason::user))) << failureText();
}

void MainCountTest::startCount(const std::string& type) {
    signInSynced();
    runTask(controller_->beginCount(type));
    ASSERT_EQ(failureText(), "none");
    ASSERT_TRUE(controller_->snapshot()->count) << "the count the Full Sync started";
}

std::string MainCountTest::countId() const { return controller_->snapshot()->count->id(); }

std::string MainCountTest::rowVersion() const { return controller_->snapshot()->count->rowVersion().toWire(); }

std::string MainCountTest::failureText() const {
    const std::exception_ptr failure = controller_->failure();
    if (!failure) return "none";
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure&) {
        return failureSummary(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

int MainCountTest::requestsTo(const std::string& fragment) const {
    int found = 0;
    for (std::size_t n = 0; n < cloud_.requests().size(); ++n) {
        if (cloud_.request(n).path().find(fragment) != std::string::npos) ++found;
    }
    return found;
}

StartingStockInput gauzeRow(const std::string& boxes) {
    return {.productName = "Gauze", .quantity = boxes, .unitCost = "2", .boxSellingPrice = "3"};
}

}  // namespace tovera::test
