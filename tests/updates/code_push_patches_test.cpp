/*
 * Scripts an updater's answers and checks what CodePushPatches makes of them: when it downloads,
 * what it returns, and that failures reach the caller. The last test swaps the scripted updater
 * for NoPatchUpdater, which has no patches to offer.
 */
#include <gtest/gtest.h>

#include "support/run_task.h"
#include "updates/code_push_patches.h"
#include "updates/update_fakes.h"

namespace tovera {
namespace {

TEST(CodePushPatches, DownloadsOnlyAnOutdatedPatchAndReportsAWaitingOne) {
    struct Case {
        std::vector<PatchStatus> statuses;
        bool downloaded;
        int updates;
    };
    // The fake hands out its statuses in order, so the second one is what is read after the
    // download. With outdated then restartRequired, one update runs and the result is true. With
    // outdated twice, the update still runs once, but no patch waits for a restart, so the result
    // is false.
    const Case cases[] = {
        {{PatchStatus::upToDate}, false, 0},
        {{PatchStatus::unavailable}, false, 0},
        {{PatchStatus::restartRequired}, true, 0},
        {{PatchStatus::outdated, PatchStatus::restartRequired}, true, 1},
        {{PatchStatus::outdated, PatchStatus::outdated}, false, 1},
        {{PatchStatus::outdated, PatchStatus::upToDate}, false, 1},
    };
    for (const Case& c : cases) {
        test::FakePatchUpdater updater;
        updater.works = true;
        updater.statuses = c.statuses;
        CodePushPatches patches(updater);
        EXPECT_EQ(test::runTask(patches.downloadNewPatch()), c.downloaded);
        EXPECT_EQ(updater.updates, c.updates);
    }
}

TEST(CodePushPatches, AFailingUpdaterPassesItsFailureOn) {
    test::FakePatchUpdater updater;
    updater.statuses = {PatchStatus::outdated};
    updater.updateFails = true;
    CodePushPatches patches(updater);
    EXPECT_THROW(test::runTask(patches.downloadNewPatch()), StateError);
}

TEST(CodePushPatches, ACompiledBuildHasNoPatches) {
    NoPatchUpdater updater;
    CodePushPatches patches(updater);
    EXPECT_FALSE(patches.available());
    EXPECT_EQ(test::runTask(patches.currentPatch()), std::nullopt);
    EXPECT_FALSE(test::runTask(patches.downloadNewPatch()));
    EXPECT_THROW(test::runTask(updater.update()), UnsupportedError);
}

}  // namespace
}  // namespace tovera
