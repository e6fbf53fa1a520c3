/*
 * Exercises the coordinator that answers refresh notices with a proof of how far the Main has got.
 * The ports built in SetUp() stand for the service: fetch lists notices_, complete records the
 * call in sent_ and replies from answers_, and synchronize returns report_. refresh() runs one
 * recovery; commitSale() raises the last local sequence, which lets a test tell a new proof from a
 * repeated one. The journal keeps notice, proof, refusal and result, and survives from one
 * refresh() to the next. The last test combines the coordinator with the order worker.
 */
#include <gtest/gtest.h>

#include <deque>

#include "main_runtime/call_center/call_center_fixture.h"
#include "main_runtime/call_center/call_center_pass.h"
#include "main_runtime/call_center/refresh_coordinator.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

const std::string kRefresh = countedId(0xd, 1);
const std::string kOtherRefresh = countedId(0xd, 2);

// Serves both as the notice handed to the coordinator and as the text expected back from the
// journal, so the two cannot drift apart.
Json noticeJson(const std::string& requestId) {
    return Json{{"request_id", requestId}, {"branch_id", sample::kBranchId}, {"sync_mode", "NORMAL"}};
}

// Only the reason varies. Status and code are the same for both refusals in the tests, so the
// coordinator has to look into details to tell them apart.
std::string refusalBody(const std::string& reason) {
    return WireJson::javascript(Json{{"status", 409}, {"code", "CONFLICT"}, {"details", {{"reason", reason}}}});
}

// A coordinator of the worker fixture's session whose notices and answers are
// the test's; one approved order gives the Main its first local sequence.
class RefreshCoordinatorTest : public CallCenterWorkerTest {
protected:
    // How the service answers one completion: the completion, or a refusal body, or a lost answer.
    struct Answer {
        // With no refusal and lost left false the answer is a completion, which is what a default
        // Answer means.
        std::optional<std::string> refusal;
        bool lost = false;
    };

    // The sale comes before the coordinator exists, so the first proof of a test carries sequence
    // 1.
    void SetUp() override {
        CallCenterWorkerTest::SetUp();
        commitSale(1);
        CallCenterRefreshCoordinator::Ports ports{
            .fetch = [this]() -> QCoro::Task<std::vector<CallCenterRefreshNotice>> {
                if (fetchFails_) throw StateError("Refreshes unreachable");
                std::vector<CallCenterRefreshNotice> notices;
                for (const std::string& id : notices_) notices.emplace_back(noticeJson(id), sample::kBranchId);
                co_return notices;
            },
            .complete = [this](CallCenterRefreshNotice notice,
                               CallCenterRefreshProof proof) -> QCoro::Task<CallCenterRefreshCompletion> {
                // Recorded before the reply is chosen, so calls that are refused or lost appear in
                // sent_ too.
                sent_.push_back(notice.requestId() + " " + proof.rawJson());
                // An exhausted queue means success, so a test lists just the replies that go
                // wrong, in the order of the calls.
                Answer answer = answers_.empty() ? Answer{} : answers_.front();
                if (!answers_.empty()) answers_.pop_front();
                // The call is already in sent_, which models a request that went out but whose
                // answer did not come back.
                if (answer.lost) throw StateError("Connection lost");
                if (answer.refusal) {
                    throw ProblemFailure(ProblemDetails::fromJson(409, Json::parse(*answer.refusal), *answer.refusal));
                }
                // Echoes the notice and the proof it was called with, so the completion agrees
                // with the attempt being answered.
                const Json completion{{"id", notice.requestId()},
                                      {"branch_id", sample::kBranchId},
                                      {"main_terminal_id", sample::kTerminalId},
                                      {"sync_mode", "NORMAL"},
                                      {"state", "COMPLETED"},
                                      {"last_committed_local_sequence", proof.lastCommittedLocalSequence.toWire()},
                                      {"last_applied_branch_revision", proof.lastAppliedBranchRevision.toWire()},
                                      {"completed_at", "2025-03-01T10:00:00Z"},
                                      {"inventory", Json::array()}};
                co_return CallCenterRefreshCompletion(WireJson::javascript(completion),
                                                      proof.lastAppliedBranchRevision,
                                                      proof.lastCommittedLocalSequence, sample::kTerminalId, notice);
            },
            .synchronize = [this]() -> QCoro::Task<RoutineReport> { co_return report_; },
            .verifyLease = [](SqliteConnection&) {}};
        refreshes_ = std::make_unique<CallCenterRefreshCoordinator>(*storage_, loginOf(sessionId_), std::move(ports));
    }

    // One more approved call-centre order, uploaded and applied.
    void commitSale(unsigned long long n) {
        // The ids are offset by n, so calls with different n give separate requests: n = 1 uses 41
        // and n = 2 uses 42.
        pending_ = {CallCenterOrderView(
            WireJson::javascript(callCenterView(countedId(0xc, 40 + n), countedId(0x7, 40 + n), {strips(1, "1")})),
            sample::kBranchId)};
        // A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_EQ(pass().decided.size(), 1u);
        settleUploads();
    }

    CallCenterRefreshPass refresh() { return runTask(refreshes_->recover()); }
    // Proofs are compared as exact text, so key order and the quoted numbers matter. The revision
    // stays "0" in these tests.
    std::string proofText(const std::string& sequence) {
        return "{\"last_committed_local_sequence\":\"" + sequence + "\",\"last_applied_branch_revision\":\"0\"}";
    }

    // Request ids the next fetch lists; a test clears or replaces them between recoveries.
    std::vector<std::string> notices_;
    std::deque<Answer> answers_;
    // One entry for each completion call: the request id, a space and the raw proof.
    std::vector<std::string> sent_;
    bool fetchFails_ = false;
    std::unique_ptr<CallCenterRefreshCoordinator> refreshes_;
};

// A bounded upload defers the refresh without leaving a trace in the journal, because a proof
// taken then would not cover all local work.
TEST_F(RefreshCoordinatorTest, ARefreshIsAnsweredOnlyOnceAllWorkIsAppliedAndNeverTwice) {
    notices_ = {kRefresh};
    report_.upload.state = UploadState::bounded;
    EXPECT_EQ(refresh().deferred, std::vector<std::string>{kRefresh});
    EXPECT_FALSE(journal("MAIN_CALL_CENTER_REFRESH", kRefresh)) << "nothing is journalled before sync settles";
    EXPECT_TRUE(sent_.empty());

    report_.upload.state = UploadState::empty;
    const CallCenterRefreshPass answered = refresh();
    EXPECT_EQ(answered.completed, std::vector<std::string>{kRefresh});
    EXPECT_TRUE(answered.failures.empty());
    const Json journalled = journal("MAIN_CALL_CENTER_REFRESH", kRefresh).value();
    EXPECT_EQ(journalled.at("session_id"), sessionId_);
    EXPECT_EQ(journalled.at("notice"), noticeJson(kRefresh));
    // Proofs, refusals and results are keyed by request id and attempt number. The one sale from
    // SetUp() explains sequence 1.
    EXPECT_EQ(journal("MAIN_CALL_CENTER_REFRESH_PROOF", kRefresh + "/1").value().at("proof"), proofText("1"));
    EXPECT_EQ(journal("MAIN_CALL_CENTER_REFRESH_RESULT", kRefresh + "/1").value().at("id"), kRefresh);

    const CallCenterRefreshPass again = refresh();
    EXPECT_TRUE(again.completed.empty());
    EXPECT_TRUE(again.deferred.empty());
    EXPECT_EQ(sent_.size(), 1u) << "a refresh listed again after its answer is not answered twice";
}

// Two refusals with the same status have different effects. The reconciliation reason closes
// attempt 1, so the next recovery opens attempt 2 with a fresh proof; the other reason is a plain
// failure and leaves attempt 1 open.
TEST_F(RefreshCoordinatorTest, AReconciliationRefusalIsKeptAndTheNextAttemptCarriesTheNewProof) {
    notices_ = {kRefresh, kOtherRefresh};
    // Replies are used in call order, so the first goes to kRefresh and the second to
    // kOtherRefresh.
    answers_ = {{.refusal = refusalBody("ROUTINE_SYNC_RECONCILIATION_REQUIRED")},
                {.refusal = refusalBody("SOMETHING_ELSE")}};
    const CallCenterRefreshPass refused = refresh();
    EXPECT_EQ(refused.deferred, std::vector<std::string>{kRefresh});
    EXPECT_EQ(ids(refused.failures),
              std::vector<std::string>{kOtherRefresh + ": ProblemFailure: HTTP 409 CONFLICT: Request failed (HTTP 409)"});
    EXPECT_EQ(journal("MAIN_CALL_CENTER_REFRESH_REFUSAL", kRefresh + "/1").value(),
              Json::parse(refusalBody("ROUTINE_SYNC_RECONCILIATION_REQUIRED")));
    EXPECT_FALSE(journal("MAIN_CALL_CENTER_REFRESH_REFUSAL", kOtherRefresh + "/1"));

    commitSale(2);
    // kOtherRefresh is no longer listed, so its completion below has to come from the journal.
    notices_ = {kRefresh};
    // The attempt refused otherwise stays unanswered and goes again first, with its first proof.
    const CallCenterRefreshPass answered = refresh();
    EXPECT_EQ(answered.completed, (std::vector<std::string>{kOtherRefresh, kRefresh}));
    EXPECT_TRUE(journal("MAIN_CALL_CENTER_REFRESH_RESULT", kOtherRefresh + "/1"));
    // The second sale raised the sequence from 1 to 2, and the new attempt shows it.
    EXPECT_EQ(journal("MAIN_CALL_CENTER_REFRESH_PROOF", kRefresh + "/2").value().at("proof"), proofText("2"));
    EXPECT_TRUE(journal("MAIN_CALL_CENTER_REFRESH_RESULT", kRefresh + "/2"));
    EXPECT_FALSE(journal("MAIN_CALL_CENTER_REFRESH_RESULT", kRefresh + "/1"));
}

// After a lost answer the service may or may not have acted, so the same proof must be repeated
// even though the Main has moved on.
TEST_F(RefreshCoordinatorTest, AnUnansweredAttemptIsSentAgainWithItsFirstProof) {
    notices_ = {kRefresh};
    answers_ = {{.lost = true}};
    EXPECT_EQ(ids(refresh().failures), std::vector<std::string>{kRefresh + ": StateError: Connection lost"});
    commitSale(2);
    // Without a notice the open attempt in the journal is the one source left for this refresh.
    notices_.clear();
    EXPECT_EQ(refresh().completed, std::vector<std::string>{kRefresh});
    // Both entries carry sequence 1 although a second sale was committed between them.
    EXPECT_EQ(sent_, (std::vector<std::string>{kRefresh + " " + proofText("1"), kRefresh + " " + proofText("1")}));
}

// The refresh recovery fails at fetch while an order waits. The order must still be approved, and
// the error is kept under the name of the recovery that failed.
TEST_F(RefreshCoordinatorTest, ThePassKeepsEachRecoverysFailureAndStillRunsTheOrders) {
    MainCallCenterPass callCenter(*refreshes_, *worker_);
    // Read before the first pass, to show that the activity starts empty and that the refresh and
    // order lists are filled by pass().
    const CallCenterActivity before = runTask(callCenter.status());
    EXPECT_FALSE(before.unresolved);
    EXPECT_TRUE(before.refreshed.empty() && before.orderDeferred.empty() && before.decisions.empty());

    fetchFails_ = true;
    pending_ = {CallCenterOrderView(
        WireJson::javascript(callCenterView(countedId(0xc, 60), countedId(0x7, 60), {boxes(1, "1")})),
        sample::kBranchId)};
    runTask(callCenter.pass());
    const CallCenterActivity after = runTask(callCenter.status());
    EXPECT_EQ(ids(after.errors), std::vector<std::string>{"refresh: StateError: Refreshes unreachable"});
    EXPECT_TRUE(after.refreshed.empty());
    EXPECT_EQ(after.decisions, (std::map<std::string, std::string>{{countedId(0xc, 60), "ORDER_APPROVAL"}}));
    EXPECT_FALSE(after.unresolved);
}

}  // namespace
}  // namespace tovera::test
