/*
 * These tests drive the technical recovery actions of a recall directly: reporting an unknown
 * outcome, retrying, and recovering an action whose answer was lost. The service double counts the
 * posts and can lose an answer, while the saved history shows which actions were answered.
 * Together they show that an action is saved before its answer arrives, sent once, and later
 * completed from the service's reports. Saved actions also belong to a session, which the last
 * test checks with a second set of actions on the same storage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class RecallRecoveryActionsTest : public DirectiveOwnerTest {
protected:
    // A recall the service delivers at `attempt`, in `state`.
    RemoteRequiredWork delivered(int attempt, const std::string& state = "SENT") {
        service_.add(directiveObject("RECALL", recallPayload(), kUser, state, attempt));
        return rediscover();
    }
    // Each entry pairs an action's kind with whether its answer is known; a lost answer leaves
    // false until it is adopted.
    std::vector<RecallTechnicalEvidence> history() { return runTask(recovery_->history(kDirective)); }
    // isFenced reads inside a storage transaction, so the check runs as a job and hands its result
    // out by reference.
    bool fenced(const MainRecallRecoveryActions& actions, const RemoteRequiredWork& work) {
        bool result = false;
        inJob([&](StorageTransaction& transaction) { result = actions.isFenced(transaction, work); });
        return result;
    }
};

TEST_F(RecallRecoveryActionsTest, EachActionIsSentOnceAndAnUnansweredOneIsAdoptedFromTheReports) {
    const RemoteRequiredWork second = delivered(2);
    EXPECT_TRUE(runTask(recovery_->reportUnknown(second)));
    EXPECT_TRUE(fenced(*recovery_, second));
    EXPECT_EQ(runTask(recovery_->retry(rediscover())).attempt(), 3);
    // The work in hand still describes attempt 2, whose retry is already saved. The call returns
    // the same attempt 3 without a new post.
    EXPECT_EQ(runTask(recovery_->retry(second)).attempt(), 3);
    EXPECT_EQ(service_.count("retry"), 1);

    const RemoteRequiredWork third = rediscover();
    service_.loseAnswer = {"failures"};
    EXPECT_EQ(refusalOf([&] { runTask(recovery_->reportUnknown(third)); }), "StateError: Answer lost");
    EXPECT_EQ(history(), (std::vector<RecallTechnicalEvidence>{{"FAILURE", true}, {"RETRY", true}, {"FAILURE", false}}));
    // The report did reach the service, so it is found there and adopted. The count of 2 is one
    // report for attempt 2 and one for attempt 3.
    EXPECT_TRUE(runTask(recovery_->recoverPendingFailure(third)));
    EXPECT_EQ(service_.count("failures"), 2);
    EXPECT_EQ(history().back(), (RecallTechnicalEvidence{"FAILURE", true}));
    runTask(recovery_->recoverSaved(kDirective));
    EXPECT_EQ(service_.count("failures"), 2);
}

TEST_F(RecallRecoveryActionsTest, OnlyTheDeliveryInTheRightStateTakesAnAction) {
    const RemoteRequiredWork pending = delivered(1, "PENDING");
    EXPECT_EQ(refusalOf([&] { runTask(recovery_->retry(pending)); }),
              "StateError: Fresh FAILED Recall delivery required for explicit retry");
    // The service's delivery moves on while the work in hand was read earlier, so the two no
    // longer agree and the report is refused.
    service_.directive(kDirective)["delivery"]["retry_count"] = 2;
    EXPECT_EQ(refusalOf([&] { runTask(recovery_->reportUnknown(pending)); }),
              "StateError: Only an original pending Recall can record UNKNOWN");
    // Both refusals came before an action was saved, so there is nothing to recover and nothing
    // was posted.
    EXPECT_EQ(refusalOf([&] { runTask(recovery_->recoverSaved(kDirective)); }),
              "StateError: No saved Main Recall technical action");
    EXPECT_EQ(service_.count("failures") + service_.count("retry"), 0);
}

TEST_F(RecallRecoveryActionsTest, AnActionOfAnEarlierSessionStaysInTheHistoryButFencesNothingHere) {
    const RemoteRequiredWork work = delivered(1);
    // Same storage and service, but another session id. The fail call throws at once, so its
    // action is saved and stays unanswered. No retry is made through this object, so that call is
    // left empty.
    MainRecallRecoveryActions earlier(*storage_, testUuid(1801), [this] { return testUuid(6000 + ids_++); }, clock_,
                                      MainRecallRecoveryActions::Calls{
                                          .read = [this](std::string id) -> QCoro::Task<RetailDirectiveRecovery> {
                                              co_return service_.read(id);
                                          },
                                          .reports = [this](std::string id)
                                              -> QCoro::Task<std::vector<DirectiveReport>> {
                                              co_return service_.reports(id);
                                          },
                                          .fail = [](std::string, DirectiveFailureRequest)
                                              -> QCoro::Task<DirectiveDeliveryRecord> { throw StateError("Answer lost"); },
                                          .retry = {}});
    EXPECT_EQ(refusalOf([&] { runTask(earlier.reportUnknown(work)); }), "StateError: Answer lost");
    // The check does not answer false for another session's action: it throws, and so does
    // recovery. The history still lists the entry as unanswered.
    EXPECT_EQ(refusalOf([&] { fenced(*recovery_, work); }), "StateError: Original Main Recall technical action required");
    EXPECT_EQ(refusalOf([&] { runTask(recovery_->recoverSaved(kDirective)); }),
              "StateError: Original Main Recall technical action required");
    EXPECT_EQ(history(), (std::vector<RecallTechnicalEvidence>{{"FAILURE", false}}));
}

}  // namespace
}  // namespace tovera::test
