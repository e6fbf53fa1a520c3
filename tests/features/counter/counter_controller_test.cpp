/*
 * Drives CounterController against a scripted backend and checks the journal it keeps around a
 * user step. A step is saved as pending, executed, and saved again with its result; the saved
 * copies and the counts of calls show how far it got. The backend's hooks make a call fail or
 * answer, and its gates hold a call open so that a test can act while a step waits. Hooks and
 * gates have to be set before the call they are meant for. The refresh stream is a second source
 * of work, whose events start quiet reads beside the user's steps.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "features/counter/counter_controller.h"
#include "features/counter/scripted_counter_backend.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "transport/lan_failures.h"

namespace tovera::test {
namespace {

// Gives "none" for a null pointer, which std::rethrow_exception must not be handed, so tests can
// compare the text with or without an error. Something thrown that is not a std::exception passes
// on to the caller.
std::string errorText(const std::exception_ptr& error) {
    if (!error) return "none";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// The refresh stream of a test: `fire` sends one event.
class RefreshEvents : public QObject {
    Q_OBJECT

public:
    // Connects the callback and hands back the connection. The callback runs directly inside
    // fire(), so a read that an event starts has already been asked for when fire() returns.
    CounterController::RefreshStream stream() {
        return [this](std::function<void()> onEvent) { return connect(this, &RefreshEvents::fired, onEvent); };
    }
    void fire() { emit fired(); }

signals:
    void fired();
};

class CounterControllerTest : public ::testing::Test {
protected:
    // Made on first use, so a test can script the backend beforehand and gets a new controller
    // over the same backend after deleteController(). The ids run on across both: the first ends
    // in 000000000001, and the last group keeps its 12 digits up to the ninth.
    CounterController& controller() {
        if (!controller_) {
            controller_ = std::make_unique<CounterController>(
                backend, [this] { return "00000000-0000-4000-8000-" + std::string(11, '0') + std::to_string(++ids_); },
                events.stream());
        }
        return *controller_;
    }
    // Runs the step to its end, so it does not suit a step held by a gate; tests that need a
    // waiting step keep the task instead.
    void perform(std::string kind) { runTask(controller().perform({.kind = std::move(kind)})); }
    // As its owner does when its page goes; the next controller() is a new one.
    void deleteController() { controller_.reset(); }

    ScriptedCounterBackend backend;
    RefreshEvents events;

private:
    // Declared after backend and events, so it is destroyed before the two objects it was built
    // on.
    std::unique_ptr<CounterController> controller_;
    int ids_ = 0;
};

TEST_F(CounterControllerTest, JournalsTheActionAsPendingBeforeItRunsAndItsResultAfter) {
    // The hook throws nothing here: it looks at the journal from inside the execution, which then
    // goes on to succeed.
    backend.executeFails = [this] {
        // The journal is stored before anything runs.
        ASSERT_EQ(backend.saved.size(), 1u);
        EXPECT_EQ(backend.saved[0].at("pending").at("kind"), "OPEN");
        EXPECT_TRUE(backend.saved[0].at("history").empty());
        EXPECT_EQ(backend.saved[0].at("version"), 1);
    };
    perform("OPEN");
    ASSERT_EQ(backend.saved.size(), 2u);
    const Json& after = backend.saved[1];
    EXPECT_TRUE(after.at("pending").is_null());
    EXPECT_EQ(after.at("order_id"), "order-new");
    EXPECT_EQ(after.at("history").back().at("result"), (Json{{"version", "1"}}));
    EXPECT_EQ(controller().orderId(), "order-new");
    EXPECT_FALSE(controller().pending());
    ASSERT_TRUE(controller().view());
    EXPECT_EQ(controller().view()->order->orderId(), "order-new");
    EXPECT_EQ(errorText(controller().error()), "none");
}

// A lost connection, a timeout, a 401 or a 503 leaves the outcome open, so the action stays
// pending and nothing is asked. The 409 and the StateError make the controller ask once whether
// the action was committed: "no" closes it as refused, "yes" keeps it pending.
TEST_F(CounterControllerTest, SettlesAFailedExecutionAsTheFailureTells) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        bool committed;
        int asks;
        bool pending;
    };
    const std::vector<Case> cases{
        {"401", [] { throw MainLanRefused(401, "UNAUTHORIZED", ""); }, false, 0, true},
        {"503", [] { throw MainLanRefused(503, "DOWN", ""); }, false, 0, true},
        {"disconnected", [] { throw MainLanDisconnected("reset"); }, false, 0, true},
        {"timed out", [] { throw CounterTimedOut("timed out"); }, false, 0, true},
        {"409 not committed", [] { throw MainLanRefused(409, "STALE", ""); }, false, 1, false},
        {"409 committed", [] { throw MainLanRefused(409, "STALE", ""); }, true, 1, true},
        {"Main refusal", [] { throw StateError("Known local order required"); }, false, 1, false},
    };
    for (const Case& row : cases) {
        // Each case has its own backend and controller, since an action left pending by one case
        // would stop the step of the next.
        ScriptedCounterBackend scripted;
        scripted.executeFails = row.failure;
        scripted.committedAnswer = [&row] { return row.committed; };
        RefreshEvents refreshes;
        CounterController counter(scripted, [] { return std::string("00000000-0000-4000-8000-000000000001"); },
                                  refreshes.stream());
        runTask(counter.perform({.kind = "EDIT"}));
        EXPECT_EQ(scripted.committedAsked, row.asks) << row.name;
        EXPECT_EQ(counter.pending().has_value(), row.pending) << row.name;
        // The failure is told in each case, even where the action itself has been settled.
        EXPECT_NE(errorText(counter.error()), "none") << row.name;
        const Json& journal = scripted.saved.back();
        if (row.pending) {
            EXPECT_EQ(journal.at("pending").at("id"), "00000000-0000-4000-8000-000000000001") << row.name;
        } else {
            EXPECT_TRUE(journal.at("pending").is_null()) << row.name;
            EXPECT_EQ(journal.at("history").back().at("state"), "REFUSED_BEFORE_COMMIT") << row.name;
        }
    }
}

TEST_F(CounterControllerTest, AFailingCommittedQuestionLeavesTheActionPendingAndIsLogged) {
    FailureLogCapture log;
    // The execution is refused, and then the question whether it was committed fails as well.
    // Without an answer the action cannot be closed as refused.
    backend.executeFails = [] { throw StateError("refused"); };
    backend.committedAnswer = []() -> bool { throw MainLanDisconnected("gone"); };
    perform("APPROVE");
    EXPECT_TRUE(controller().pending());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.counter_controller");
}

TEST_F(CounterControllerTest, AnEditWithoutOrderTypeTakesTheShownOrdersTypeOrPickUp) {
    // No order is shown yet, so the type falls back to PICK_UP.
    perform("EDIT");
    EXPECT_EQ(backend.prepared.back().orderType, "PICK_UP");
    CounterView delivery;
    delivery.order = CounterOrder(Json{{"order_id", "o"}, {"order_type", "DELIVERY"}});
    backend.nextView = delivery;
    // The type is taken from the view the controller holds, so the delivery order counts only
    // after this refresh.
    runTask(controller().refresh());
    perform("EDIT");
    EXPECT_EQ(backend.prepared.back().orderType, "DELIVERY");
    perform("APPROVE");
    EXPECT_FALSE(backend.prepared.back().orderType);
}

TEST_F(CounterControllerTest, LoadNeverRunsThePendingActionAndRecoverRunsItUnderItsOwnId) {
    const Json action{{"id", "11111111-0000-4000-8000-000000000001"}, {"kind", "PAY"}, {"order_id", "o1"}};
    // A stored journal with a payment still pending, as a counter that stopped in the middle of
    // the step leaves it.
    backend.storedUi = Json{{"version", 1}, {"order_id", "o1"}, {"pending", action}, {"history", Json::array()}};
    runTask(controller().load());
    EXPECT_TRUE(backend.executed.empty());
    EXPECT_EQ(controller().orderId(), "o1");
    ASSERT_TRUE(controller().pending());

    // Dropped before it is prepared, because the pending payment has to be settled before another
    // action begins.
    perform("CLOSE");
    EXPECT_TRUE(backend.prepared.empty());

    runTask(controller().recover());
    // The stored id is sent and not a new one, which lets a backend tell a repeat from a second
    // payment.
    EXPECT_EQ(backend.executed, (std::vector<std::string>{"11111111-0000-4000-8000-000000000001"}));
    EXPECT_FALSE(controller().pending());
}

TEST_F(CounterControllerTest, AJournalOfAnotherVersionIsRefusedAndLeavesTheViewUnread) {
    backend.storedUi = Json{{"version", 2}, {"order_id", "o1"}, {"pending", nullptr}, {"history", Json::array()}};
    runTask(controller().load());
    EXPECT_EQ(errorText(controller().error()), "Unsupported counter recovery");
    // The refusal comes before the view is read, and nothing is saved, so the journal of the other
    // version is not overwritten.
    EXPECT_EQ(backend.reads, 0);
    EXPECT_FALSE(controller().view());
    EXPECT_TRUE(backend.saved.empty());
}

TEST_F(CounterControllerTest, DiscardsOnlyAnActionTheBackendConfirmsNeverCommitted) {
    backend.executeFails = [] { throw MainLanDisconnected("reset"); };
    perform("OPEN");
    ASSERT_TRUE(controller().pending());

    // A committed action still has a result to recover, so discarding it fails and it stays
    // pending.
    backend.committedAnswer = [] { return true; };
    runTask(controller().discardUncommitted());
    EXPECT_EQ(errorText(controller().error()), "Committed action must recover its original result");
    EXPECT_TRUE(controller().pending());

    backend.committedAnswer = [] { return false; };
    runTask(controller().discardUncommitted());
    EXPECT_FALSE(controller().pending());
    EXPECT_EQ(backend.saved.back().at("history").back().at("state"), "CANCELLED_BEFORE_COMMIT");
}

TEST_F(CounterControllerTest, ASuccessWhoseJournalCannotBeSavedGoesBackToPending) {
    FailureLogCapture log;
    // Saving starts to fail from inside the execution: the save of the pending action has already
    // gone through, and the one that would store the result fails.
    backend.executeFails = [this] { backend.saveFails = [] { throw StateError("disk full"); }; };
    perform("OPEN");
    EXPECT_EQ(errorText(controller().error()), "disk full");
    ASSERT_TRUE(controller().pending());
    // The history has no entry for a success that could not be stored, yet the new order's id is
    // kept.
    EXPECT_TRUE(controller().history().empty());
    EXPECT_EQ(controller().orderId(), "order-new");
    EXPECT_EQ(log.entries().at(0).channel, "tovera.counter_controller");

    backend.executeFails = nullptr;
    backend.saveFails = nullptr;
    runTask(controller().recover());
    EXPECT_FALSE(controller().pending());
    EXPECT_EQ(backend.executed.size(), 2u);
    // Recovery executes the action a second time under the id of the first.
    EXPECT_EQ(backend.executed[0], backend.executed[1]);
}

TEST_F(CounterControllerTest, KeepsTheNewestHistoryEntriesOnly) {
    Json history = Json::array();
    // These 205 entries and the OPEN make 206. The oldest six, ids 0 to 5, fall off, which leaves
    // 6 to 204 and the OPEN, 200 entries.
    for (int entry = 0; entry < 205; ++entry) {
        history.push_back(Json{{"action", {{"id", std::to_string(entry)}}}, {"state", "REFUSED_BEFORE_COMMIT"}});
    }
    backend.storedUi = Json{{"version", 1}, {"order_id", nullptr}, {"pending", nullptr}, {"history", history}};
    runTask(controller().load());
    perform("OPEN");
    const Json& saved = backend.saved.back().at("history");
    ASSERT_EQ(saved.size(), CounterController::kHistoryKept);
    EXPECT_EQ(saved.front().at("action").at("id"), "6");
    EXPECT_EQ(saved.back().at("action").at("kind"), "OPEN");
    EXPECT_EQ(controller().history().size(), CounterController::kHistoryKept);
}

TEST_F(CounterControllerTest, TrimsAndCutsSearchesAndAsksNothingForOneCharacter) {
    // One character is left after trimming, so the backend is not asked.
    EXPECT_TRUE(runTask(controller().searchCatalogue("  a  ")).empty());
    EXPECT_TRUE(backend.searches.empty());
    // Trimming comes before cutting: with the space still in front, the first 100 characters would
    // hold only 99 of the x.
    runTask(controller().searchCatalogue(" " + std::string(150, 'x') + " "));
    runTask(controller().searchCatalogue("ab"));
    EXPECT_EQ(backend.searches, (std::vector<std::string>{std::string(100, 'x'), "ab"}));
}

TEST_F(CounterControllerTest, AQuietRefreshIsDroppedOnceTheOrderChangedAndAppliedOtherwise) {
    runTask(controller().refresh());
    const auto first = controller().view();

    // Holds the quiet read that the event starts, which is the second read after the refresh
    // above.
    backend.readGate.emplace();
    events.fire();
    ASSERT_EQ(backend.reads, 2);
    // The user switches orders while the quiet read waits.
    CallGate quiet = *backend.readGate;
    backend.readGate.reset();
    runTask(controller().selectOrder("o2"));
    const auto switched = controller().view();
    quiet.open();
    // The three are the first refresh, the switch and the late quiet read, whose result is dropped
    // because the order changed after it was asked for.
    ASSERT_TRUE(waitUntil([&] { return backend.readsDone == 3; }));
    EXPECT_EQ(controller().view(), switched);

    events.fire();
    // Views are compared by pointer, so a read that was applied shows even if its content were the
    // same.
    ASSERT_TRUE(waitUntil([&] { return controller().view() != switched; }));
    EXPECT_EQ(controller().view()->order->orderId(), "o2");
    EXPECT_NE(first, switched);
}

TEST_F(CounterControllerTest, SaysWhenTheLastCallStillUsingTheBackendHasEnded) {
    runTask(controller().refresh());
    EXPECT_TRUE(controller().idle());

    // A quiet read and a search wait in the backend when the counter is left.
    backend.readGate.emplace();
    backend.searchHits = [](const std::string&) { return std::vector<CatalogueHit>{}; };
    backend.searchGates.resize(1);
    events.fire();
    auto search = controller().searchCatalogue("pa");
    // Disposing does not end the calls already waiting in the backend, so the controller is not
    // idle until both have come back.
    controller().dispose();
    ASSERT_FALSE(controller().idle());
    int told = 0;
    controller().whenIdle([&told] { ++told; });

    backend.readGate->open();
    ASSERT_TRUE(waitUntil([&] { return backend.readsDone == 2; }));
    EXPECT_EQ(told, 0) << "the search still runs";
    backend.searchGates.front().open();
    runTask(std::move(search));
    // Told once, when the last of the two calls ended, and not once for each.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(controller().idle());
}

TEST_F(CounterControllerTest, DropsAUserStepWhileAnotherRunsAndHearsNothingOnceDisposed) {
    // The refresh waits at the gate and keeps the controller busy. The OPEN is dropped, not
    // queued: nothing is prepared for it even after the refresh has ended.
    backend.readGate.emplace();
    auto running = controller().refresh();
    EXPECT_TRUE(controller().busy());
    runTask(controller().perform({.kind = "OPEN"}));
    EXPECT_TRUE(backend.prepared.empty());
    backend.readGate->open();
    runTask(std::move(running));
    EXPECT_FALSE(controller().busy());

    backend.readGate.reset();
    controller().dispose();
    const int reads = backend.reads;
    events.fire();
    // Gives work the event may have posted a chance to run before the reads are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.reads, reads);
    perform("OPEN");
    EXPECT_TRUE(backend.prepared.empty());
}

// The owner may delete the controller while a user step waits on the backend:
// the step ends there, touching nothing of the controller and asking nothing more.
TEST_F(CounterControllerTest, AStepWhoseControllerWasDeletedWhileItWaitedEndsThere) {
    struct Case {
        const char* name;
        // A pointer to a member, so one loop can shut either of the backend's gates.
        std::optional<CallGate> ScriptedCounterBackend::*gate;
        std::function<bool(const ScriptedCounterBackend&)> waiting;
    };
    const std::vector<Case> cases{
        {"in the execution", &ScriptedCounterBackend::executeGate,
         [](const ScriptedCounterBackend& asked) { return asked.executed.size() == 1; }},
        {"in the view read after it", &ScriptedCounterBackend::readGate,
         [](const ScriptedCounterBackend& asked) { return asked.reads == 1; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both cases use the same backend, so its records are emptied before each.
        backend.executed.clear();
        backend.saved.clear();
        backend.reads = 0;
        (backend.*each.gate).emplace();
        // The coroutine runs at once up to the gate and then returns its task, which is finished
        // further down.
        QCoro::Task<void> step = controller().perform({.kind = "OPEN"});
        ASSERT_TRUE(each.waiting(backend));
        // Counted while the step waits. In the execution case it is 1, the save of the pending
        // action.
        const std::size_t saved = backend.saved.size();
        // Deleted before the gate opens, so the step wakes with no controller behind it. It must
        // still come to an end, or runTask() would go on waiting for it.
        deleteController();
        (backend.*each.gate)->open();
        runTask(std::move(step));
        EXPECT_EQ(backend.saved.size(), saved) << "the journal of a deleted controller was written";
        // With the gate on the read, one read had been asked for before the deletion. In the
        // execution case the step must not get as far as reading.
        EXPECT_EQ(backend.reads, each.gate == &ScriptedCounterBackend::readGate ? 1 : 0);
        (backend.*each.gate).reset();
    }
}

}  // namespace
}  // namespace tovera::test

#include "counter_controller_test.moc"
