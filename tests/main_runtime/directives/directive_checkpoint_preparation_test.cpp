/*
 * Checks when DirectiveCheckpointPreparation accepts a checkpoint, giving it stub coroutines in
 * place of real syncing. The obtain step hands out a newly sealed manifest per call, while both
 * revision steps report the one number a test picks, so the tests steer freshness by setting that
 * number against the manifest's 900. The counters then show how often the preparation obtained and
 * pulled before it settled or refused.
 */
#include <gtest/gtest.h>

#include "main_runtime/directives/directive_checkpoint.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class DirectiveCheckpointPreparationTest : public DirectiveOwnerTest {
protected:
    // A preparation whose checkpoints are of `runId` at branch revision 900, over a feed at `applied`.
    DirectiveCheckpointPreparation preparation(std::string runId, std::int64_t applied) {
        return DirectiveCheckpointPreparation(
            *storage_,
            DirectiveCheckpointPreparation::Steps{
                .obtain = [this, runId](FullSyncEntry) -> QCoro::Task<InstalledCheckpoint> {
                    // Counting comes before the id is formed, so the first checkpoint is
                    // testUuid(2101), the second testUuid(2102), and a test can tell from the id
                    // which attempt was returned.
                    ++obtained_;
                    const Json manifest = sealedManifest(scope(), testUuid(2100 + obtained_), runId, kSession, 1, "0");
                    co_return InstalledCheckpoint{CheckpointManifest::decode(WireJson::javascript(manifest)),
                                                  ProtocolInstant::parse("2025-03-01T11:00:00Z")};
                },
                .incoming = [this](FullSyncRun) -> QCoro::Task<void> {
                    ++pulls_;
                    co_return;
                },
                .appliedRevision = [applied]() -> QCoro::Task<ProtocolInt64> {
                    co_return ProtocolInt64::parse(std::to_string(applied));
                },
                .acknowledgedRevision = [applied]() -> QCoro::Task<ProtocolInt64> {
                    co_return ProtocolInt64::parse(std::to_string(applied));
                }});
    }

    int obtained_ = 0;
    int pulls_ = 0;
};

TEST_F(DirectiveCheckpointPreparationTest, ACheckpointAsFreshAsTheMainIsTakenAtOnce) {
    DirectiveCheckpointPreparation fresh = preparation(kDirectiveRun, 900);
    const InstalledCheckpoint checkpoint = runTask(fresh.fresh(permit()));
    EXPECT_EQ(checkpoint.manifest.checkpointId(), testUuid(2101));
    EXPECT_EQ(obtained_, 1);
    EXPECT_EQ(pulls_, 1);
}

TEST_F(DirectiveCheckpointPreparationTest, ALaggingCheckpointIsDroppedAtMostFourTimes) {
    // The feed stands at 901 and each manifest at 900, so no attempt can catch up and the retry
    // bound is what ends the call.
    DirectiveCheckpointPreparation lagging = preparation(kDirectiveRun, 901);
    EXPECT_EQ(refusalOf([&] { runTask(lagging.fresh(permit())); }),
              "StateError: Fresh directive checkpoint remains bounded");
    EXPECT_EQ(obtained_, 4);
    // The revision is fresh enough here, so the refusal can only come from the run id, which is
    // not kDirectiveRun.
    DirectiveCheckpointPreparation foreign = preparation(testUuid(2199), 900);
    EXPECT_EQ(refusalOf([&] { runTask(foreign.fresh(permit())); }), "StateError: Foreign directive checkpoint proof");
    EXPECT_EQ(refusalOf([&] { runTask(foreign.fresh(permit(2))); }), "BranchBusinessBlocked: BranchBusinessBlocked");
}

}  // namespace
}  // namespace tovera::test
