// The Main's call-centre activity controller over scripted reads: one load at
// a time with one follow-up, the order of the records, the status counts and
// what a failed or late load leaves.
#include <gtest/gtest.h>

#include "features/call_center/main_call_center_activity_fixture.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Reduces the records to their order numbers in the order the controller gives them, so one
// comparison checks both which orders are listed and how they are sorted.
std::vector<std::string> numbersOf(const MainCallCenterActivityController& controller) {
    std::vector<std::string> numbers;
    for (const CallCenterOrderRecord& record : controller.records()) numbers.push_back(record.orderNumber);
    return numbers;
}

// Six calls come to two reads here: the first load is held in its read, and the five made
// meanwhile share a single follow-up. A sync asked for by any one of the five must carry over to
// that follow-up.
TEST(MainCallCenterActivityControllerTest, CallsDuringALoadCauseExactlyOneMoreLoadWhichSyncsIfAnyAsked) {
    for (const bool anySync : {false, true}) {
        SCOPED_TRACE(anySync ? "one asks for a sync" : "none asks for a sync");
        ScriptedCallCenter script;
        script.hold = true;
        const auto controller = script.controller();
        QCoro::Task<void> first = controller->load();
        // The first read has to be parked before the other calls are made, or they would not fall
        // inside a running load. The assertion also guards release(), which needs a held read to
        // let go.
        ASSERT_TRUE(waitUntil([&] { return script.held.size() == 1; }));
        std::vector<QCoro::Task<void>> more;
        // Only the third of the five asks for the sync, so keeping just the first or just the
        // latest request's flag would lose it and the pass count would stay 0.
        for (int call = 0; call < 5; ++call) more.push_back(controller->load(anySync && call == 2));
        EXPECT_TRUE(controller->loading());
        // Lowered before the release because each read checks the flag when it starts: the
        // follow-up read would otherwise be parked as well, and the tasks run below would never
        // finish.
        script.hold = false;
        script.release();
        runTask(std::move(first));
        for (QCoro::Task<void>& each : more) runTask(std::move(each));
        EXPECT_EQ(script.reads, 2);
        EXPECT_EQ(script.passes, anySync ? 1 : 0);
        EXPECT_FALSE(controller->loading());
        runTask(controller->load());
        EXPECT_EQ(script.reads, 3) << "a load after the follow-up is a load of its own";
    }
}

TEST(MainCallCenterActivityControllerTest, RecordsListByOrderNumberDescendingAsPlainText) {
    ScriptedCallCenter script;
    // Given out of order and with numbers of different lengths. Compared as text, "B-999" comes
    // before "B-1000" because '9' is greater than '1' at the first differing character, though 999
    // is the smaller number.
    script.orders = {callCenterOrder("B-0009"), callCenterOrder("B-999"), callCenterOrder("B-0010"),
                     callCenterOrder("B-1000")};
    // The deferred refresh must not show up among the orders waiting for a sync; only the two
    // deferred orders do. The error keys are expected in text order, "order-3" before "orders",
    // since '-' sorts before 's'.
    script.status = CallCenterActivity{.unresolved = true,
                                       .refreshDeferred = {"refresh-1"},
                                       .orderDeferred = {"order-1", "order-2"},
                                       .errors = {{"orders", nullptr}, {"order-3", nullptr}}};
    const auto controller = script.controller();
    runTask(controller->load());
    EXPECT_EQ(numbersOf(*controller), (std::vector<std::string>{"B-999", "B-1000", "B-0010", "B-0009"}));
    EXPECT_TRUE(controller->unresolved());
    EXPECT_EQ(controller->waitingForSync(), (std::vector<std::string>{"order-1", "order-2"}));
    EXPECT_EQ(controller->failedLastTry(), (std::vector<std::string>{"order-3", "orders"}));
    EXPECT_FALSE(controller->problem());

    // A load that finds no status at all must clear what the previous one left: the waiting flag
    // and both lists go back to empty.
    script.status.reset();
    runTask(controller->load());
    EXPECT_FALSE(controller->unresolved());
    EXPECT_TRUE(controller->waitingForSync().empty());
    EXPECT_TRUE(controller->failedLastTry().empty());
}

TEST(MainCallCenterActivityControllerTest, AFailedLoadEmptiesTheListAndCountsButKeepsTheWaitingState) {
    ScriptedCallCenter script;
    script.orders = {callCenterOrder("B-0001")};
    script.status = CallCenterActivity{.unresolved = true, .orderDeferred = {"order-1"}, .errors = {{"refresh", nullptr}}};
    const auto controller = script.controller();
    runTask(controller->load());
    // The order read now throws, while the scripted status still holds its deferred order and its
    // error. The empty lists below therefore come from the failure and not from a changed status.
    script.failing = true;
    runTask(controller->load());
    EXPECT_EQ(controller->problem(), "ACTIVITY_UNAVAILABLE");
    EXPECT_TRUE(controller->records().empty());
    EXPECT_TRUE(controller->waitingForSync().empty());
    EXPECT_TRUE(controller->failedLastTry().empty());
    // The flag keeps the value of the last good load: a failed read tells nothing about whether an
    // order still waits.
    EXPECT_TRUE(controller->unresolved());
    EXPECT_FALSE(controller->loading());

    script.failing = false;
    runTask(controller->load());
    EXPECT_FALSE(controller->problem()) << "the next load clears it";
    EXPECT_EQ(controller->records().size(), 1u);
}

TEST(MainCallCenterActivityControllerTest, ALoadThatEndsAfterTheRuntimeChangedLeavesThePageAsItWas) {
    ScriptedCallCenter script;
    script.orders = {callCenterOrder("B-0001")};
    const auto controller = script.controller();
    runTask(controller->load());
    // Both the orders and the status differ from the first load, so anything the late load wrote
    // to the page would show in the checks below.
    script.orders = {callCenterOrder("B-0002"), callCenterOrder("B-0003")};
    script.status = CallCenterActivity{.unresolved = true};
    script.hold = true;
    QCoro::Task<void> late = controller->load();
    ASSERT_TRUE(waitUntil([&] { return script.held.size() == 1; }));
    // Changed while the read is still held, so the load starts under a current runtime and ends
    // under one that is not. The read itself succeeds; its result has to be dropped.
    script.current = false;
    script.release();
    runTask(std::move(late));
    EXPECT_EQ(numbersOf(*controller), std::vector<std::string>{"B-0001"});
    EXPECT_FALSE(controller->unresolved());
    EXPECT_FALSE(controller->loading());
    runTask(controller->load());
    EXPECT_EQ(script.reads, 2) << "no load starts for a runtime that is not current";

    // The runtime is current again, so disposal alone must stop this load. Disposal also empties
    // the list, which still held B-0001 until here.
    script.current = true;
    controller->dispose();
    runTask(controller->load());
    EXPECT_EQ(script.reads, 2);
    EXPECT_TRUE(controller->records().empty());
}

}  // namespace
}  // namespace tovera::test
