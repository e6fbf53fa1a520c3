/*
 * Commits commands to the local outbox, drains them through RoutineUploader to a fake branch
 * service, and compares three views of the outcome: the progress a drain returns, the outbox and
 * receipt rows it leaves, and what the service was sent. The tests script the service's answer
 * before draining, because the upload happens inside the drain. Many of them drain a second time,
 * since what one drain stores decides whether the next sends, skips or stops.
 */
#include "main_runtime/sync/routine_uploader.h"

#include <gtest/gtest.h>

#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "main_runtime/sync/branch_service_fixture.h"
#include "main_runtime/write_path_fixture.h"

namespace tovera {
namespace {

using test::runTask;
using Delivery = test::FakeAnswer::Delivery;

class RoutineUploaderTest : public test::WritePathTest {
protected:
    // The base set-up comes first because the uploader is built on storage_, which is dereferenced
    // here.
    void SetUp() override {
        WritePathTest::SetUp();
        uploader_ = std::make_unique<RoutineUploader>(SyncStore(*storage_),
                                                      RoutineUploader::uploadWith(branch_.client, branch_.login));
    }

    // Commits `count` commands and answers their envelope ids in sequence order.
    std::vector<std::string> commitCommands(int count) {
        std::vector<std::string> ids;
        for (int n = 0; n < count; ++n) {
            // requests_ belongs to the fixture and not to the call, so a second batch in one test
            // goes on numbering where the first ended and no request number repeats.
            ids.push_back(commit(test::commandIntent("ORDER_STATE", "2", ++requests_)).envelope().id());
        }
        return ids;
    }

    UploadProgress drain(int limit = 100) { return runTask(uploader_->drain(limit)); }

    // The problem that ended an unknown drain.
    static ProblemDetails problemOf(const UploadProgress& progress) {
        // Call this only for progress that carries a problem: rethrowing a null exception_ptr is
        // undefined. An exception of another type passes through and fails the test.
        try {
            std::rethrow_exception(progress.problem);
        } catch (const ProblemFailure& failure) {
            return failure.problem();
        }
    }

    // The operation must have an outbox row, since the scalar result is dereferenced without a
    // test.
    std::string cloudState(const std::string& id) {
        return *scalar("SELECT cloud_state FROM local_outbox WHERE operation_id='" + id + "'");
    }

    test::SignedInBranchService branch_{scope()};
    test::FakeCloud& cloud_ = branch_.cloud;
    test::FakeBranchService& service_ = branch_.service;
    std::unique_ptr<RoutineUploader> uploader_;
    std::int64_t requests_ = 0;
};

TEST_F(RoutineUploaderTest, DrainsOldestFirstUpToItsLimitAndStoresEveryReceipt) {
    EXPECT_EQ(drain().state, UploadState::empty);
    // Ten commands are needed to bring in a two-digit sequence, on which numeric and textual order
    // differ.
    const std::vector<std::string> ids = commitCommands(10);

    const UploadProgress first = drain(2);
    EXPECT_EQ(first.state, UploadState::bounded);
    EXPECT_EQ(first.uploaded, 2);
    // A drain that stops at its limit names no operation; the drains below that stop because of
    // one envelope do.
    EXPECT_FALSE(first.operationId.has_value());
    // With ids[0] and ids[1] settled, the third envelope is the new head, so the next drain
    // resumes there without being told.
    EXPECT_EQ(runTask(SyncStore(*storage_).head())->envelope.id(), ids[2]);

    const UploadProgress rest = drain();
    EXPECT_EQ(rest.state, UploadState::empty);
    EXPECT_EQ(rest.uploaded, 8);
    // Sequence 9 goes before 10: the order is numeric, not textual.
    EXPECT_EQ(service_.applied(), ids);
    for (const std::string& id : ids) {
        EXPECT_EQ(cloudState(id), "APPLIED");
        EXPECT_EQ(runTask(SyncStore(*storage_).receipt(id))->status(), "APPLIED");
    }
    EXPECT_EQ(runTask(SyncStore(*storage_).pendingCount()), 0);
}

TEST_F(RoutineUploaderTest, ARejectedHeadStopsEveryDrainAndNothingPastItIsSent) {
    const std::vector<std::string> ids = commitCommands(3);
    service_.answerEnvelope(ids[1], "REJECTED", "PRICE_CHANGED");

    for (int drainNumber = 0; drainNumber < 2; ++drainNumber) {
        const UploadProgress progress = drain();
        EXPECT_EQ(progress.state, UploadState::rejected);
        // The first drain settles ids[0] and then meets the rejection. The second starts at the
        // rejected head and uploads nothing, yet reports the same operation and code.
        EXPECT_EQ(progress.uploaded, drainNumber == 0 ? 1 : 0);
        EXPECT_EQ(progress.operationId, ids[1]);
        EXPECT_EQ(progress.errorCode, "PRICE_CHANGED");
    }
    // Still one upload after two drains: the second rejection was reported without asking the
    // service again.
    EXPECT_EQ(service_.uploadsOf(ids[1]), 1);
    EXPECT_EQ(service_.uploadsOf(ids[2]), 0);
    EXPECT_EQ(cloudState(ids[1]), "REJECTED");
    // The rejected envelope still counts as pending, together with ids[2] waiting behind it.
    EXPECT_EQ(runTask(SyncStore(*storage_).pendingCount()), 2);
}

// Unlike PRICE_CHANGED above, this code does not settle the envelope for good, so a later drain
// can still get it applied.
TEST_F(RoutineUploaderTest, AnUnsupportedRejectionIsSentOncePerDrainUntilTheServiceTakesIt) {
    const std::vector<std::string> ids = commitCommands(2);
    service_.answerEnvelope(ids[0], "REJECTED", "UNSUPPORTED_OPERATION");

    for (int drainNumber = 1; drainNumber <= 2; ++drainNumber) {
        const UploadProgress progress = drain();
        EXPECT_EQ(progress.state, UploadState::rejected);
        EXPECT_EQ(progress.operationId, ids[0]);
        EXPECT_EQ(progress.errorCode, "UNSUPPORTED_OPERATION");
        // The count grows by exactly one per drain: the envelope is sent again each time, but not
        // repeated within a drain.
        EXPECT_EQ(service_.uploadsOf(ids[0]), drainNumber);
    }
    service_.answerEnvelope(ids[0], "APPLIED");
    const UploadProgress progress = drain();
    EXPECT_EQ(progress.state, UploadState::empty);
    // The envelope refused earlier now counts as uploaded, and ids[1] behind it follows in the
    // same drain.
    EXPECT_EQ(progress.uploaded, 2);
    EXPECT_EQ(cloudState(ids[0]), "APPLIED");
}

TEST_F(RoutineUploaderTest, AnUnsettledAnswerEndsTheDrainAndTheNextDrainSendsTheEnvelopeAgain) {
    const std::vector<std::string> ids = commitCommands(2);
    // The two answers are used in turn, one per send; the third send finds none left and is
    // applied.
    service_.answerEnvelope(ids[0], "RECEIVED");
    service_.answerEnvelope(ids[0], "RECONCILIATION_REQUIRED");

    for (const char* status : {"RECEIVED", "RECONCILIATION_REQUIRED"}) {
        const UploadProgress progress = drain();
        EXPECT_EQ(progress.state, UploadState::awaitingResolution) << status;
        EXPECT_EQ(progress.operationId, ids[0]) << status;
        // The unsettled receipt is stored although the outbox row stays PENDING, and that row
        // state is what makes the next drain send the envelope again.
        EXPECT_EQ(runTask(SyncStore(*storage_).receipt(ids[0]))->status(), status);
        EXPECT_EQ(cloudState(ids[0]), "PENDING");
    }
    EXPECT_EQ(drain().state, UploadState::empty);
    // One send for each unsettled answer and a third that was applied.
    EXPECT_EQ(service_.uploadsOf(ids[0]), 3);
    EXPECT_EQ(service_.applied(), ids);
}

TEST_F(RoutineUploaderTest, AnAnswerLostAfterTheServiceAppliedTheEnvelopeIsSettledByTheSameBytes) {
    const std::vector<std::string> ids = commitCommands(2);
    // The connection closes after the request has arrived, so the service has applied an envelope
    // that the Main can't know about.
    service_.deliverNext(test::FakeBranchService::kBundles, Delivery::closeAfterRequest);

    const UploadProgress lost = drain();
    EXPECT_EQ(lost.state, UploadState::unknown);
    EXPECT_EQ(lost.uploaded, 0);
    EXPECT_EQ(lost.operationId, ids[0]);
    // Status 0 means that no HTTP answer arrived; compare the 503 of a refused upload below.
    EXPECT_EQ(problemOf(lost).status(), 0);
    EXPECT_EQ(problemOf(lost).code(), "TRANSPORT_UNAVAILABLE");
    EXPECT_EQ(cloudState(ids[0]), "PENDING");
    EXPECT_EQ(service_.applied(), std::vector<std::string>{ids[0]});

    EXPECT_EQ(drain().state, UploadState::empty);
    EXPECT_EQ(service_.uploadsOf(ids[0]), 2);
    // The retry must repeat the stored envelope unchanged, so that the service can recognise the
    // operation.
    EXPECT_EQ(cloud_.request(0).body, cloud_.request(1).body);
    // Applied once on the service, whatever was sent again.
    EXPECT_EQ(service_.applied(), ids);
}

TEST_F(RoutineUploaderTest, ARefusedUploadEndsTheDrainUnknownWithTheProblem) {
    const std::vector<std::string> ids = commitCommands(1);
    service_.refuseNext(test::FakeBranchService::kBundles,
                        test::FakeAnswer::json(503, R"({"status":503,"code":"UPLOADS_PAUSED","detail":"Paused"})"));

    const UploadProgress progress = drain();
    EXPECT_EQ(progress.state, UploadState::unknown);
    EXPECT_EQ(progress.operationId, ids[0]);
    EXPECT_EQ(problemOf(progress).status(), 503);
    EXPECT_EQ(problemOf(progress).code(), "UPLOADS_PAUSED");
    // A problem answer is not a receipt, so nothing is stored for the operation.
    EXPECT_FALSE(runTask(SyncStore(*storage_).receipt(ids[0])).has_value());
}

TEST_F(RoutineUploaderTest, ACallDuringADrainGetsTheRunningDrainsResult) {
    commitCommands(3);
    service_.deliverNext(test::FakeBranchService::kBundles, Delivery::held);
    QCoro::Task<UploadProgress> first = uploader_->drain(1);
    // Waiting until the request is held makes sure the first drain is still running when the
    // second call comes.
    ASSERT_TRUE(test::waitUntil([&] { return cloud_.holding(); }));
    // The larger limit has no effect: this call takes the result of the running drain, which stops
    // after one envelope.
    QCoro::Task<UploadProgress> joined = uploader_->drain(1000);
    cloud_.releaseHeld();

    const UploadProgress running = runTask(std::move(first));
    const UploadProgress second = runTask(std::move(joined));
    EXPECT_EQ(running.state, UploadState::bounded);
    EXPECT_EQ(second.state, UploadState::bounded);
    EXPECT_EQ(second.uploaded, 1);
    EXPECT_EQ(cloud_.requests().size(), 1u);
    // The slot is free again once the drain ended.
    EXPECT_EQ(drain(1000).uploaded, 2);
}

TEST_F(RoutineUploaderTest, TheLimitLiesBetweenOneAndAThousand) {
    for (const int limit : {0, -1, 1001}) {
        try {
            drain(limit);
            // Reached only when the drain accepted a limit outside the range.
            ADD_FAILURE() << limit;
        } catch (const ArgumentError& failure) {
            EXPECT_EQ(failure.message(), "limit must lie in 1..1000");
        }
    }
    EXPECT_EQ(drain(1).state, UploadState::empty);
    EXPECT_EQ(drain(1000).state, UploadState::empty);
}

TEST_F(RoutineUploaderTest, AFailureReadingTheHeadReachesTheCaller) {
    const std::vector<std::string> ids = commitCommands(1);
    service_.answerEnvelope(ids[0], "RECEIVED");
    drain();
    // Makes the stored receipt name sequence 7, which is not that of the only command committed.
    exec("UPDATE local_cloud_receipts SET raw_json=json_set(raw_json,'$.local_sequence','7')");
    // Unlike a failed upload, which ends a drain as unknown, unreadable local data leaves the
    // drain as an exception.
    EXPECT_THROW(drain(), FormatException);
    // The count stays at the one earlier send, so the failure came before anything was uploaded.
    EXPECT_EQ(service_.uploadsOf(ids[0]), 1);
}

}  // namespace
}  // namespace tovera
