/*
 * Takes a paid return through prepare, authorize, claim and cancel while the service refuses,
 * loses its answers or runs ahead of the Main's clock. After each fault the tests check the stored
 * stage, since it decides what may follow: a repeat under the same identity, a recovery or nothing
 * more. An order carries one unresolved return at a time, so a test that goes on with the same
 * order first settles the return before.
 */
#include "main_runtime/returns/paid_return_workflow.h"

#include <gtest/gtest.h>

#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class PaidReturnWorkflowTest : public PaidReturnTest {
protected:
    PaidReturnWorkflow& workflow() { return runtime_->services().paidReturnWorkflow(); }
    MainPaidReturnService& service() { return runtime_->services().paidReturns(); }
    std::string idOf(const PaidReturnIntent& intent) { return intent.toJson().at("id"); }
    std::string failureOf(const std::function<void()>& step) { return refusalOf<ToveraFailure>(step); }
};

TEST_F(PaidReturnWorkflowTest, OnlyARefusedFirstPreparationIsFinal) {
    // With repeated set, a 503 comes before the listed status, so that status answers a second
    // request for the same intent.
    struct Case {
        const char* fault;
        int status;
        bool repeated;
        const char* stage;
    };
    // A 422 to the first request proves that the cloud holds nothing, so it is final. A 408 or 503
    // leaves that open, and so does a 422 after an earlier unanswered attempt, because the earlier
    // request may have been the one that was kept.
    const std::vector<Case> cases{
        {"422 to the first request", 422, false, "PREPARE_REJECTED"},
        {"408 to the first request", 408, false, "PREPARE_UNKNOWN"},
        {"503 to the first request", 503, false, "PREPARE_UNKNOWN"},
        {"422 to a repeated request", 422, true, "PREPARE_UNKNOWN"},
    };
    const std::string orderId = sellBoxes(1, "2");
    for (const Case& c : cases) {
        const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
        if (c.repeated) {
            returns_->refuseNext("prepare", 503);
            EXPECT_NE(failureOf([&] { runTask(workflow().prepare(intent)); }), "accepted");
        }
        returns_->refuseNext("prepare", c.status, "RETURN_REFUSED");
        EXPECT_NE(failureOf([&] { runTask(workflow().prepare(intent)); }), "accepted") << c.fault;
        EXPECT_EQ(stageOf(idOf(intent)), c.stage) << c.fault;
        if (std::string(c.stage) == "PREPARE_REJECTED") {
            // The count is taken before the retry to show that the refusal comes from the Main and
            // no request goes out.
            const int calls = returns_->callsOf("prepare");
            EXPECT_EQ(failureOf([&] { runTask(workflow().prepare(intent)); }),
                      "Rejected return intent requires an explicit corrected new identity");
            EXPECT_EQ(returns_->callsOf("prepare"), calls) << "a rejected intent is never sent again";
        } else {
            // The cloud never saw it: recovering it sends the preparation under the same identity.
            EXPECT_EQ(runTask(workflow().recover(idOf(intent))).state(), "PREPARED") << c.fault;
            // Cancelling releases the order for the next case; the rejected case needs no such
            // step.
            runTask(workflow().cancel(idOf(intent), testUuid(970)));
        }
    }
    EXPECT_FALSE(runTask(workflow().hasUnresolved()));
}

TEST_F(PaidReturnWorkflowTest, ALostAnswerIsSettledByAskingNeverByANewIdentity) {
    const std::string orderId = sellBoxes(1, "2");
    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    // The service does its work and only the answer is lost. So recover finds the preparation by
    // asking, and the count stays at one, unlike the refused requests above, where it had to send
    // again.
    returns_->loseNextAnswer("prepare");
    EXPECT_NE(failureOf([&] { runTask(workflow().prepare(intent)); }), "accepted");
    EXPECT_EQ(stageOf(idOf(intent)), "PREPARE_UNKNOWN");
    EXPECT_TRUE(runTask(workflow().hasUnresolved()));
    EXPECT_EQ(runTask(workflow().recover(idOf(intent))).state(), "PREPARED");
    EXPECT_EQ(returns_->callsOf("prepare"), 1) << "the cloud kept the first request";
    EXPECT_EQ(runTask(workflow().prepare(intent)).state(), "PREPARED") << "a recorded preparation is not asked again";
    EXPECT_EQ(returns_->callsOf("prepare"), 1);

    returns_->loseNextAnswer("authorize");
    EXPECT_NE(failureOf([&] { runTask(workflow().authorize(idOf(intent), testUuid(961))); }), "accepted");
    EXPECT_EQ(stageOf(idOf(intent)), "AUTHORIZE_UNKNOWN");
    // The repeat uses the same request id, 961, so the service can recognise it as the
    // authorization it already gave.
    runTask(workflow().authorize(idOf(intent), testUuid(961)));
    EXPECT_EQ(stageOf(idOf(intent)), "AUTHORIZED");
    // AUTHORIZE_UNKNOWN appears once per authorize call, for the answered one too, so the doubt is
    // on record before the answer is. PREPARE_UNKNOWN appears once because recover did not prepare
    // again.
    EXPECT_EQ(historyOf(idOf(intent)),
              (std::vector<std::string>{"INTENT_STORED", "PREPARE_UNKNOWN", "PREPARATION_RESPONSE", "AUTHORIZE_UNKNOWN",
                                        "AUTHORIZE_UNKNOWN", "AUTHORIZATION_RESPONSE"}));
    EXPECT_EQ(failureOf([&] {
                  Json changed = intent.toJson();
                  changed["business_date"] = "2025-02-28";
                  runTask(workflow().retain(PaidReturnIntent(changed)));
              }),
              "Return intent cannot change");
}

TEST_F(PaidReturnWorkflowTest, TheClaimWaitsForAClockALittleBehindAndRefusesOneFarBehindOrTooLate) {
    const std::string orderId = sellBoxes(1, "3");
    const std::string start = "2025-03-01T10:00:00Z";

    // The authorization is dated three seconds after the Main's clock, so the claim has to wait
    // for its own clock to catch up.
    returns_->issueAhead(std::chrono::seconds{3});
    const PaidReturnIntent waited = intentOf(draftOf(orderId, "1"));
    authorized(waited, 1);
    // Counted before execute starts, so that a higher number means the claim has set its timer.
    // Moving the time any earlier would miss the wait.
    const std::size_t timers = scheduler_.activeTimers();
    QCoro::Task<StoredLocalResult> executing = service().execute(idOf(waited), true);
    ASSERT_TRUE(waitUntil([&] { return scheduler_.activeTimers() > timers; }));
    // The clock is set before the timer fires, because the claim reads it again on waking and must
    // find the time of the authorization reached.
    clock_->set("2025-03-01T10:00:03Z");
    scheduler_.advance(std::chrono::seconds{3});
    runTask(std::move(executing));
    EXPECT_EQ(stageOf(idOf(waited)), "COMMITTED_PENDING_UPLOAD");
    returns_->apply(idOf(waited));
    runTask(workflow().recover(idOf(waited)));

    clock_->set(start);
    // Eleven seconds is too far to wait for: execute refuses at once. The return stays AUTHORIZED,
    // so it can be authorized again below.
    returns_->issueAhead(std::chrono::seconds{11});
    const PaidReturnIntent behind = intentOf(draftOf(orderId, "1"));
    authorized(behind, 2);
    EXPECT_EQ(refusalOf<PaidReturnClockBehind>([&] { runTask(service().execute(idOf(behind), true)); }),
              "Main clock behind the online return authorization");
    EXPECT_EQ(stageOf(idOf(behind)), "AUTHORIZED");

    returns_->issueAhead(std::chrono::seconds{0});
    runTask(workflow().authorize(idOf(behind), testUuid(963)));
    // A minute after the new authorization its start window is over. This refusal too comes before
    // the claim and leaves the stage as it was.
    clock_->set("2025-03-01T10:01:00Z");
    EXPECT_EQ(refusalOf<PaidReturnGoAheadExpired>([&] { runTask(service().execute(idOf(behind), true)); }),
              "Online return start window expired");
    EXPECT_EQ(stageOf(idOf(behind)), "AUTHORIZED");
}

TEST_F(PaidReturnWorkflowTest, AStartedReturnCancelsUntilItIsCommitted) {
    const std::string orderId = sellBoxes(1, "2");
    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    const std::string id = idOf(intent);
    const std::string request = authorized(intent);
    const std::string now = clock_->now().text();
    const std::string started = runTask(workflow().claim(id, request, now, [this] { return clock_->now().text(); }));
    EXPECT_EQ(runTask(workflow().claim(id, request, now, [this] { return clock_->now().text(); })), started)
        << "a repeated claim of the same attempt";
    // Another request id cannot take over a claimed return. The empty clock function shows that
    // the refusal comes before the time is read, since calling it would throw a different error.
    EXPECT_EQ(failureOf([&] { runTask(workflow().claim(id, testUuid(969), now, {})); }),
              "Return already claimed by another attempt");

    returns_->loseNextAnswer("cancel");
    EXPECT_NE(failureOf([&] { runTask(workflow().cancel(id, testUuid(971))); }), "accepted");
    EXPECT_EQ(stageOf(id), "CANCEL_UNKNOWN");
    // While the outcome of a cancellation is unknown, only its own request id, 971, may be sent
    // again; a new one is refused.
    EXPECT_EQ(failureOf([&] { runTask(workflow().cancel(id, testUuid(972))); }),
              "Original cancellation request must be recovered");
    EXPECT_EQ(runTask(workflow().cancel(id, testUuid(971))).state(), "CANCELLED");
    EXPECT_EQ(stageOf(id), "CANCELLED");
    EXPECT_EQ(failureOf([&] { runTask(service().execute(id, true)); }), "Original active authorization required");

    // The cancelled return leaves the order free for another. Once that one is committed its stock
    // and refund are recorded, and cancelling is no longer possible.
    const PaidReturnIntent next = intentOf(draftOf(orderId, "1"));
    authorized(next, 2);
    runTask(service().execute(idOf(next), true));
    EXPECT_EQ(failureOf([&] { runTask(workflow().cancel(idOf(next), testUuid(973))); }),
              "Committed paid return cannot be cancelled");
}

TEST_F(PaidReturnWorkflowTest, AnUnresolvedReturnBlocksSigningOutUntilItIsSettled) {
    const std::string orderId = sellBoxes(1, "2");
    const PaidReturnIntent intent = intentOf(draftOf(orderId, "1"));
    authorized(intent);
    // The return is only authorized, with nothing recorded yet, and that already blocks signing
    // out. Cancelling it is enough to settle it.
    EXPECT_EQ(refusalOf<StateError>([&] {
                  runTask(runtime_->services().controls().synchronize(FullSyncReason::logout, testUuid(975),
                                                                      std::nullopt));
              }),
              "Unresolved paid return blocks Count/new-day/logout; recover original outcome");
    runTask(workflow().cancel(idOf(intent), testUuid(976)));
    EXPECT_FALSE(runTask(workflow().hasUnresolved()));
}

}  // namespace
}  // namespace tovera::test
