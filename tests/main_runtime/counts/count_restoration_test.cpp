#include "main_runtime/counts/count_restoration.h"

#include <gtest/gtest.h>

#include "main_runtime/sample_commands.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write_path_fixture.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCheckpoint = testUuid(695000);
const std::string kCount = testUuid(695001);

// The steps before the evidence: what makes restore do nothing, and what makes it fail.
class CountOpeningRestorerTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        installCheckpoint(kCheckpoint, "{}");
        fullSyncs_ = std::make_unique<FullSyncStore>(*storage_);
        restorer_ = std::make_unique<CountOpeningRestorer>(*storage_, *fullSyncs_, testUuid(901));
        addReplicaRow(kCheckpoint, "inventory.branch_day_controls",
                      {{"id", testUuid(695002)}, {"state", "OPEN"}, {"active_stock_count_id", nullptr}});
    }

    void countRow(const std::string& type) {
        addReplicaRow(kCheckpoint, "inventory.stock_counts",
                      {{"id", kCount}, {"count_type", type}, {"status", "CONFIRMED"}});
    }

    void completedAttempt(int run) {
        const std::string runId = testUuid(696000 + run);
        exec("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage) VALUES('" + runId + "','{}',1,'DONE')");
        exec("INSERT INTO local_full_sync_attempts(run_id,attempt,complete_json,checkpoint_id) VALUES('" + runId +
             "',1,'{}','" + kCheckpoint + "')");
    }

    std::string outcome() {
        try {
            return runTask(restorer_->restore()) ? "settled" : "nothing";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    std::unique_ptr<FullSyncStore> fullSyncs_;
    std::unique_ptr<CountOpeningRestorer> restorer_;
};

TEST_F(CountOpeningRestorerTest, DoesNothingWithoutAFinishedInitialCountAndNeedsOneCompletion) {
    countRow("INITIAL");
    completedAttempt(1);
    completedAttempt(2);
    EXPECT_EQ(outcome(), "nothing");  // no COUNT gate

    exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
    EXPECT_EQ(outcome(), "Count restoration checkpoint has no unique completion");

    exec("DELETE FROM local_replica_rows WHERE kind='inventory.stock_counts'");
    countRow("FULL");
    EXPECT_EQ(outcome(), "nothing");
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates WHERE name='COUNT'"), 1);
}

}  // namespace
}  // namespace tovera
