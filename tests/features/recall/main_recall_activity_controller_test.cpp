// The Main's recall activity controller over scripted reads and actions: one
// busy flag for loads and actions, what a failed read or action leaves.
#include <gtest/gtest.h>

#include "features/recall/main_recall_activity_fixture.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Runs for retry and for recover, since both must share the same busy flag.
TEST(MainRecallActivityControllerTest, AnActionPressedTwiceRunsOnceAndLoadsDuringItAreDropped) {
    for (const bool recover : {false, true}) {
        SCOPED_TRACE(recover ? "recover" : "retry");
        ScriptedRecalls script;
        script.records = {recallRecord("recall-1", "FAILED")};
        const auto controller = script.controller();
        runTask(controller->load());
        // The held action stops at the gate. Waiting until the gate exists makes sure that the
        // second press and the load below really meet an action in progress.
        script.holdActions = true;
        const auto press = [&] { return recover ? controller->recover("recall-1") : controller->retry("recall-1"); };
        QCoro::Task<void> first = press();
        ASSERT_TRUE(waitUntil([&] { return script.gate != nullptr; }));
        EXPECT_TRUE(controller->busy());
        runTask(press());
        runTask(controller->load());
        EXPECT_EQ(script.actions.size(), 1u) << "the second press is dropped, not queued";
        EXPECT_EQ(script.reads, 1) << "the snapshot's load meets busy";
        // The records change while the action is held, so PENDING can reach the controller only
        // through the read that follows the action.
        script.records = {recallRecord("recall-1", "PENDING")};
        script.release();
        runTask(std::move(first));
        EXPECT_EQ(script.actions, std::vector<std::string>{std::string(recover ? "recover" : "retry") + " recall-1"});
        EXPECT_EQ(script.reads, 2) << "the action's own reload";
        EXPECT_EQ(controller->records().front().serverState, "PENDING");
        EXPECT_FALSE(controller->busy());
        EXPECT_FALSE(controller->problem());
    }
}

// A failed action still reads the list again, which is why the second record shows up. The problem
// code is there once that reload is done, so the reload must not wipe it, whereas a separate load
// does clear it.
TEST(MainRecallActivityControllerTest, ARefusedActionReadsAgainThenLeavesTheOutcomeUnknown) {
    ScriptedRecalls script;
    script.records = {recallRecord("recall-1", "FAILED")};
    const auto controller = script.controller();
    runTask(controller->load());
    script.actionsFail = true;
    script.records = {recallRecord("recall-1", "FAILED"), recallRecord("recall-2", "PENDING")};
    runTask(controller->retry("recall-1"));
    EXPECT_EQ(script.reads, 2);
    EXPECT_EQ(controller->records().size(), 2u);
    EXPECT_EQ(controller->problem(), "RECOVERY_OUTCOME_UNKNOWN");
    EXPECT_FALSE(controller->busy());
    runTask(controller->load());
    EXPECT_FALSE(controller->problem()) << "a load starts afresh";
}

// A failed read reports its problem but does not empty the list, and the busy flag is released.
TEST(MainRecallActivityControllerTest, AFailedReadKeepsTheLastRecords) {
    ScriptedRecalls script;
    script.records = {recallRecord("recall-1", "PENDING")};
    const auto controller = script.controller();
    runTask(controller->load());
    script.readsFail = true;
    runTask(controller->load());
    EXPECT_EQ(controller->problem(), "EVIDENCE_UNAVAILABLE");
    ASSERT_EQ(controller->records().size(), 1u);
    EXPECT_FALSE(controller->busy());
}

TEST(MainRecallActivityControllerTest, NothingRunsForARuntimeThatIsNotCurrentOrAfterDisposal) {
    ScriptedRecalls script;
    script.records = {recallRecord("recall-1", "FAILED")};
    const auto controller = script.controller();
    // A runtime that is not current stops both calls before they reach the script, so neither a
    // read nor an action is counted.
    script.current = false;
    runTask(controller->load());
    runTask(controller->retry("recall-1"));
    EXPECT_EQ(script.reads, 0);
    EXPECT_TRUE(script.actions.empty());

    script.current = true;
    script.holdActions = true;
    QCoro::Task<void> acting = controller->recover("recall-1");
    ASSERT_TRUE(waitUntil([&] { return script.gate != nullptr; }));
    // The runtime changes while the action is in flight. The action may finish, but its reload is
    // skipped, the records stay empty as nothing was ever read, and busy must still be cleared.
    script.current = false;
    script.release();
    runTask(std::move(acting));
    EXPECT_EQ(script.reads, 0) << "no reload for another runtime";
    EXPECT_TRUE(controller->records().empty());
    EXPECT_FALSE(controller->busy());

    // The runtime is made current again so that disposal alone explains why the load does nothing.
    script.current = true;
    controller->dispose();
    runTask(controller->load());
    EXPECT_EQ(script.reads, 0);
}

}  // namespace
}  // namespace tovera::test
