// A Recall's explicit retry and the recovery of its saved technical actions through a real runtime,
// against the directive service over HTTP.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"
#include "support/fake_directive_service.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// One payload serves both kinds these tests add, so an EXPIRY_SWEEP made by known() carries these
// members too; here the kind alone tells it from a Recall.
Json recallPayload() {
    return Json{{"recall_id", testUuid(1901)},
                {"human_request_id", testUuid(1902)},
                {"manufacturing_batch_id", DirectiveTest::kBatch},
                {"reason", "Contaminated"},
                {"source_reference", nullptr}};
}

class RuntimeRecallRecoveryTest : public MainRuntimeTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the fakes below take their token from
        // activeLogin().
        MainRuntimeTest::SetUp();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        // Both lists are registered empty, which leaves the directives added by known() as the
        // required work.
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/"}) {
            branch_->requiredWork(list, {});
        }
        routes_ = std::make_unique<FakeDirectiveRoutes>(cloud_, service_, activeLogin().token());
    }

    void TearDown() override {
        // The runtime is closed while the fake routes still exist. A test that closed it itself
        // arrives here with runtime_ still set, so close() is then called a second time.
        if (runtime_) runTask(runtime_->close());
        routes_.reset();
        branch_.reset();
        MainRuntimeTest::TearDown();
    }

    // A directive the service holds in `state` at `attempt`, known to the Main as discovery left it.
    void known(const std::string& kind, const std::string& state, int attempt,
               const std::string& id = DirectiveTest::kDirective) {
        const Json directive =
            DirectiveTest::directiveObject(kind, recallPayload(), DirectiveTest::kUser, state, attempt, id);
        // The service and the Main's store are given the same object, so a later difference
        // between them comes from a call and not from the seed.
        service_.add(directive);
        runTask(RequiredWorkStore(*storage_).remember(
            RemoteRequiredWork::directive(WireJson::javascript(directive), scope(), true)));
    }

    // Gives the error text held by the returned result, or "none" when it holds no error.
    std::string retry(const std::string& id = DirectiveTest::kDirective) {
        return errorOf(runTask(runtime_->retryRecall(id)));
    }
    std::string recover(const std::string& id = DirectiveTest::kDirective) {
        return errorOf(runTask(runtime_->recoverRecallActions(id)));
    }

    FakeDirectiveService service_{scope(), kSession};
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeDirectiveRoutes> routes_;
};

TEST_F(RuntimeRecallRecoveryTest, ARetryWhoseAnswerWasLostIsSettledFromTheReportsWithoutASecondPost) {
    known("RECALL", "FAILED", 1);
    attachRuntime();
    // The post still takes effect and its answer is lost: retry() reports an error although the
    // service has moved the Recall from FAILED to PENDING.
    service_.loseAnswer = {"retry"};
    EXPECT_NE(retry(), "none");
    EXPECT_EQ(service_.state(DirectiveTest::kDirective), "PENDING");

    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(service_.count("retry"), 1);
    // Discovery now knows the second attempt, which is PENDING: nothing is left to retry.
    EXPECT_EQ(retry(), "Fresh FAILED Recall delivery required for explicit retry");
    EXPECT_EQ(recover(), "none");
    EXPECT_EQ(service_.count("retry"), 1);
}

TEST_F(RuntimeRecallRecoveryTest, ARecallTheMainDoesNotKnowOrHasNoSavedActionIsRefused) {
    const std::string expiry = testUuid(1903);
    known("RECALL", "PENDING", 1);
    // A known directive of another kind is refused with the same text as an unknown id, while a
    // known Recall that is PENDING gets a text of its own.
    known("EXPIRY_SWEEP", "FAILED", 1, expiry);
    attachRuntime();
    EXPECT_EQ(retry(testUuid(1904)), "Active known Main Recall required");
    EXPECT_EQ(retry(expiry), "Active known Main Recall required");
    EXPECT_EQ(retry(), "Fresh FAILED Recall delivery required for explicit retry");
    EXPECT_EQ(recover(), "No saved Main Recall technical action");
    EXPECT_EQ(service_.count("retry"), 0);
    runTask(runtime_->close());
    // Once closed, the runtime throws instead of returning a result with an error, so this call
    // goes through refusalOf and not recover().
    EXPECT_EQ(refusalOf<ToveraFailure>([&] { runTask(runtime_->recoverRecallActions(DirectiveTest::kDirective)); }),
              "Runtime closed");
}

}  // namespace
}  // namespace tovera::test
